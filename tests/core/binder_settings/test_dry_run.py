import os

import pytest


def run(settings, **kwargs):
    args = dict(package_name="json", identifier_base="json.functions")
    args.update(kwargs)
    return settings.test_package_wrap(**args)


def test_report_of_a_package_that_does_not_import(settings, fake_binder):
    report = run(settings, package_name="no_such_package_xyz")
    assert list(report) == ["ok", "import_ok", "discovered", "created", "failed", "failures", "message"]
    assert (report["ok"], report["import_ok"], report["discovered"], report["created"], report["failed"]) == \
        (False, False, 0, 0, 0)
    assert report["message"].startswith("Failed to import 'no_such_package_xyz': ")
    [failure] = report["failures"]
    assert failure["name"] == "no_such_package_xyz" and failure["error"].startswith("Traceback")
    assert fake_binder.instances == []


def test_no_match_is_not_ok(settings, fake_binder):
    report = run(settings, include_patterns=["nothing"])
    assert (report["ok"], report["import_ok"], report["discovered"], report["failures"]) == (False, True, 0, [])
    assert report["message"] == ("Import succeeded but no functions matched the include/exclude patterns "
                                 "(max_functions=1000).")


def test_limit_is_truncated(settings, fake_binder):
    fake_binder.functions = {}
    report = run(settings, max_functions=2.9)
    assert fake_binder.instances[0].kwargs["max_functions"] == 2
    assert report["message"].endswith("(max_functions=2).")


@pytest.mark.parametrize("limit", [float("inf"), float("-inf"), float("nan")])
def test_a_limit_without_an_integer_value_is_reported(settings, fake_binder, limit):
    report = run(settings, max_functions=limit)
    assert (report["ok"], report["import_ok"], report["discovered"], report["created"]) == (False, True, 0, 0)
    assert report["message"] == f"Wrapper test failed: max_functions must be a finite number, not {limit!r}"
    [failure] = report["failures"]
    assert failure["name"] == "json" and "max_functions must be a finite number" in failure["error"]
    assert fake_binder.instances == []


def test_empty_pattern_lists_mean_defaults(settings, fake_binder):
    given = ["dump.*"]
    run(settings, include_patterns=[], exclude_patterns=[])
    run(settings, include_patterns=given, exclude_patterns=given)
    first, second = (b.kwargs for b in fake_binder.instances)
    assert (first["include_patterns"], first["exclude_patterns"]) == ([".*"], [])
    assert second["include_patterns"] is given and second["exclude_patterns"] is given


def test_listing_only(settings, fake_binder):
    fake_binder.functions = {f"f{i}": None for i in range(12)}
    report = run(settings, create_nodes=0)
    assert (report["ok"], report["discovered"], report["created"], report["failed"]) == (True, 12, 0, 0)
    assert report["message"] == "Discovered 12 function(s)."


def test_class_generation_counts(settings, fake_binder):
    fake_binder.functions = {"a": object, "b": KeyError("no such thing"), "c": None, "d": int}
    report = run(settings)
    assert (report["ok"], report["discovered"], report["created"], report["failed"]) == (False, 4, 2, 2)
    assert report["message"] == "Discovered 4, created 2, failed 2."
    assert report["failures"] == [{"name": "b", "error": "KeyError: 'no such thing'"},
                                  {"name": "c", "error": "get_placeholder_class() returned None"}]
    binder = fake_binder.instances[0]
    assert binder.cleared == 1


def test_all_created_is_ok(settings, fake_binder):
    fake_binder.functions = {"a": object}
    report = run(settings)
    assert report["ok"] is True and report["message"] == "Discovered 1, created 1, failed 0."


def test_temporary_folder_is_removed(settings, fake_binder):
    run(settings)
    run(settings)
    folders = [b.kwargs["cache_dir"] for b in fake_binder.instances]
    assert folders[0] != folders[1]
    assert all(os.path.basename(f).startswith("plexora_wrap_test_") for f in folders)
    assert not any(os.path.exists(f) for f in folders)


def test_given_cache_folder_is_used_and_kept(settings, fake_binder, tmp_path):
    run(settings, cache_dir=str(tmp_path))
    assert fake_binder.instances[0].kwargs["cache_dir"] == str(tmp_path) and tmp_path.exists()


def test_binder_failure_is_reported(settings, fake_binder):
    fake_binder.fail_with = ValueError("bad regex")
    report = run(settings)
    assert (report["ok"], report["import_ok"]) == (False, True)
    assert report["message"] == "Wrapper test failed: bad regex"
    assert report["failures"][0]["name"] == "json" and "ValueError: bad regex" in report["failures"][0]["error"]


def test_missing_binder_module_is_reported(settings, no_binder):
    report = run(settings)
    assert (report["ok"], report["import_ok"]) == (False, True)
    assert report["message"].startswith("Wrapper test failed: ")


@pytest.mark.parametrize("kwargs, name", [
    ({"identifier_base": None}, "identifier_base"),
    ({"package_name": 3}, "package_name"),
    ({"include_patterns": (".*",)}, "include_patterns"),
    ({"exclude_patterns": "x"}, "exclude_patterns"),
    ({"max_functions": "3"}, "max_functions"),
    ({"max_functions": None}, "max_functions"),
    ({"cache_dir": 5}, "cache_dir"),
])
def test_argument_types(settings, fake_binder, kwargs, name):
    with pytest.raises(TypeError, match=name):
        run(settings, **kwargs)
    assert fake_binder.instances == []


@pytest.mark.parametrize("limit, held", [(2 ** 70, 2 ** 63 - 1), (-2 ** 70, -2 ** 63)])
def test_a_limit_beyond_64_bits_is_held_at_the_end_of_the_range(settings, fake_binder, limit, held):
    report = run(settings, max_functions=limit)
    assert fake_binder.instances[0].kwargs["max_functions"] == held
    assert report["message"] == ("Import succeeded but no functions matched the include/exclude patterns "
                                 f"(max_functions={limit}).")


def test_a_package_name_with_a_lone_surrogate_is_reported(settings, fake_binder):
    name = "no_such\ud800package"
    report = run(settings, package_name=name)
    assert (report["ok"], report["import_ok"]) == (False, False)
    assert report["message"].startswith(f"Failed to import '{name}': ")
    [failure] = report["failures"]
    assert failure["name"] == name and failure["error"].startswith("Traceback")
