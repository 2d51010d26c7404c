"""Hostile wrapper settings and metadata caches: catastrophic patterns, oversized caches and
limits out of range. Every case came out of fuzzing."""
import json
import os

import pytest

# Names long enough that a backtracking engine needs astronomically many steps on the patterns
# below; a bounded engine answers at once.
LONG_NAMES = '''
def aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa_(x):
    return x

def bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb_(x):
    return x
'''


@pytest.fixture
def long_named_package(fake_package):
    name, folder = fake_package
    with open(folder / "__init__.py", "a") as source:
        source.write(LONG_NAMES)
    return name


def listing(lb, name, include=None, exclude=None):
    return sorted(lb.PackageFunctionInspector(name, include, exclude).inspect_package())


@pytest.mark.parametrize("include, exclude, expected", [
    # Python's engine stalls for hours here; no name holds a Q, so nothing is listed.
    ([".*" * 18 + "Q"], None, []),
    # A name that needs more work than the bound is not included; the other include patterns
    # still count.
    (["(a|aa)+$", "add"], None, ["add"]),
    # An exclude pattern that needs too much work for a name excludes that name (never lets it
    # through unchecked); the names it can decide stay.
    (None, ["(b|bb)+$"], ["Tools.double", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa_", "add",
                          "generic", "scale"]),
])
def test_catastrophic_patterns_are_bounded(lb, long_named_package, include, exclude, expected):
    assert listing(lb, long_named_package, include, exclude) == expected


def test_a_pattern_that_hits_the_bound_is_reported_once(lb, long_named_package, logs):
    listing(lb, long_named_package, None, ["(b|bb)+$"])
    reports = [m for m in logs.messages("WARNING") if "needs too much work" in m]
    assert reports == [f"Pattern '(b|bb)+$' in exclude_patterns of {long_named_package} needs too much work "
                       "to match some names: they are excluded"]


def test_ordinary_patterns_match_from_the_start_as_python_does(lb, fake_package):
    name, _ = fake_package
    assert listing(lb, name, ["s", r"g\w+c$"]) == ["generic", "scale"]
    assert listing(lb, name, ["(?i)ADD", "Tools\\.d"]) == ["Tools.double", "add"]


def test_a_cache_is_held_to_the_function_limit(lb, fake_package, cache_dir, logs):
    name, _ = fake_package
    binder = lb.LibraryBinder(name, max_functions=1000, cache_dir=cache_dir)
    functions = {f"f{i}": {"name": f"f{i}", "module_path": name} for i in range(20005)}
    os.makedirs(cache_dir, exist_ok=True)
    with open(binder._get_cache_path(), "w") as cache:
        json.dump({"package_name": name, "functions": functions}, cache)
    binder.initialize()
    assert len(binder._lazy_wrappers) == 1000
    assert list(binder._lazy_wrappers)[-1] == "f999"
    assert f"Reached max_functions limit (1000) for {name}" in logs.messages("WARNING")


@pytest.mark.parametrize("limit, words", [
    (2 ** 70, "max_functions is out of range: 1180591620717411303424"),
    (1e30, "max_functions is out of range: 1e+30"),
    (float("nan"), "max_functions must be a finite number, not nan"),
    (float("inf"), "max_functions must be a finite number, not inf"),
])
def test_limits_beyond_64_bits_are_refused_naming_the_setting(lb, cache_dir, limit, words):
    with pytest.raises(ValueError, match=words.replace("+", r"\+")):
        lb.LibraryBinder("json", max_functions=limit, cache_dir=cache_dir)
    with pytest.raises(ValueError, match=words.replace("+", r"\+")):
        lb.PackageFunctionInspector("json", max_functions=limit)


def test_settings_with_a_huge_limit_skip_the_package_with_a_clear_message(tmp_path, logs):
    from orvane_ext_plexora.core import binder_settings
    config = tmp_path / "binder_settings.json"
    config.write_text(json.dumps({"json": {"package_name": "json", "identifier_base": "json.functions",
                                           "enabled": True, "max_functions": 1e30}}))
    manager = binder_settings.AutoWrapperManager(str(config), str(tmp_path / "cache"))
    assert manager.get_all_node_classes() == []
    errors = logs.messages("ERROR")
    assert any("json" in m and "max_functions is out of range" in m for m in errors), errors
    assert not any("Unable to cast" in m for m in logs.messages())


@pytest.mark.parametrize("kwargs, words", [
    (dict(package_name="fuz\ud800zpkg", identifier_base="fuzz.functions"), "package_name is not valid Unicode"),
    (dict(include_patterns=[".x\udfffy*"]), "include_patterns holds a pattern that is not valid Unicode"),
    (dict(exclude_patterns=["\ud800"]), "exclude_patterns holds a pattern that is not valid Unicode"),
])
def test_settings_texts_with_a_lone_surrogate_are_refused_naming_the_setting(lb, cache_dir, kwargs, words):
    args = dict(package_name="json", cache_dir=cache_dir)
    args.update(kwargs)
    with pytest.raises(ValueError, match=words):
        lb.LibraryBinder(**args)


def test_cache_entries_with_a_lone_surrogate_are_skipped_with_a_readable_warning(lb, fake_package, cache_dir, logs):
    name, _ = fake_package
    binder = lb.LibraryBinder(name, cache_dir=cache_dir)
    os.makedirs(cache_dir, exist_ok=True)
    functions = {"add": {"name": "add", "module_path": name}, "odd\ud800": {"name": "\ud800", "module_path": name}}
    with open(binder._get_cache_path(), "w") as cache:
        json.dump({"package_name": name, "functions": functions}, cache)
    binder.initialize()
    assert list(binder._lazy_wrappers) == ["add", "odd\ud800"]
    assert binder._lazy_wrappers["odd\ud800"].metadata.func_obj is None
    assert "Could not restore function object for \\ud800" in logs.messages("WARNING")
    assert not any("Unable to cast" in m for m in logs.messages())
