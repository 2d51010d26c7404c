import json
import os
import pathlib

import pytest

BUILTIN_KEYS = ["cv2", "PIL.Image", "numpy", "scipy.ndimage"]


def write(path, data):
    path.write_text(json.dumps(data) if not isinstance(data, str) else data)
    return str(path)


def entry(package, **extra):
    return {"package_name": package, "identifier_base": package.lower() + ".functions", **extra}


@pytest.mark.parametrize("path", [None, "", "/does/not/exist.json"])
def test_without_a_file_the_builtins_stand_in(settings, fake_binder, path):
    manager = settings.AutoWrapperManager(path)
    assert list(manager.configs) == BUILTIN_KEYS
    assert manager.get_enabled_packages() == []
    assert manager.get_all_node_classes() == []
    assert manager.config_path == path


def test_default_cache_folder(settings):
    assert settings.AutoWrapperManager().cache_dir == os.path.join(os.path.expanduser("~"), ".orvane",
                                                                   "plexora_cache")


def test_unreadable_top_level(settings, tmp_path, root_log, capsys):
    path = write(tmp_path / "s.json", [1, 2])
    manager = settings.AutoWrapperManager(path)
    assert list(manager.configs) == BUILTIN_KEYS
    [(level, message)] = root_log()
    assert level == "ERROR" and message.startswith(f"Error loading config from {path}: ")
    assert "TypeError: the settings file does not hold a JSON object" in capsys.readouterr().err


@pytest.mark.parametrize("text, words", [
    ("{not json", "it is damaged or truncated at line 1, column 2: Expecting property name enclosed in double quotes"),
    ('{"cv2": {"max_functions": ' + "9" * 5000 + "}}",
     "it holds an integer of 5000 digits, more than the 4300 digits a number may have"),
    (b"\xff{}", "it is not UTF-8 text: an invalid byte at position 0 (binary or another encoding)"),
], ids=["not json", "5,000-digit integer", "not text"])
def test_an_unreadable_file_is_reported_naming_it_and_what_is_wrong(settings, tmp_path, root_log, text, words):
    path = tmp_path / "s.json"
    path.write_bytes(text if isinstance(text, bytes) else text.encode())
    manager = settings.AutoWrapperManager(str(path))
    assert list(manager.configs) == BUILTIN_KEYS
    assert root_log()[0][1] == f"Error loading config from {path}: {words}"


def test_bad_entries_are_skipped_one_by_one(settings, tmp_path, root_log):
    path = write(tmp_path / "s.json", {
        "broken": {"package_name": "x"},
        "extra": {**entry("y"), "colour": "red"},
        "_comment": entry("hidden"),
        "notamapping": [1],
        "good": entry("numpy", enabled=False),
    })
    manager = settings.AutoWrapperManager(path)
    assert list(manager.configs) == ["good"]
    warnings = [m for level, m in root_log("WARNING")]
    assert [m.split(":")[0] for m in warnings] == [f"Could not load config for '{key}' from {path}"
                                                   for key in ("broken", "extra", "notamapping")]


@pytest.mark.parametrize("limit", ["Infinity", "-Infinity", "NaN"])
def test_a_limit_that_is_no_number_of_functions_is_refused_naming_the_file_and_the_field(settings, tmp_path,
                                                                                          root_log, limit):
    path = tmp_path / "s.json"
    path.write_text(json.dumps({"good": entry("numpy")}).replace("}}", f', "max_functions": {limit}}}}}'))
    manager = settings.AutoWrapperManager(str(path))
    assert "good" not in manager.configs
    [warning] = [m for level, m in root_log("WARNING")]
    assert warning.startswith(f"Could not load config for 'good' from {path}: its max_functions is ")
    assert warning.endswith("but it must be a whole number of functions (such as 1000)")


def test_load_replaces_in_place_and_keeps_others(settings, tmp_path):
    manager = settings.AutoWrapperManager()
    manager.load_config(write(tmp_path / "s.json", {"numpy": entry("numpy", enabled=True), "new": entry("new")}))
    assert list(manager.configs) == BUILTIN_KEYS + ["new"]
    assert manager.get_enabled_packages() == ["numpy", "new"]
    assert manager.configs["cv2"].enabled is False


@pytest.mark.parametrize("enabled, counted", [
    (True, True), (1, True), ("yes", True), ([0], True),
    (False, False), (0, False), (None, False), ("", False), ([], False),
    ("false", False), ("False", False),
])
def test_enabled_by_truth_value_with_false_text_disabled(settings, tmp_path, enabled, counted):
    manager = settings.AutoWrapperManager(write(tmp_path / "s.json", {"k": entry("p", enabled=enabled)}))
    assert manager.get_enabled_packages() == (["k"] if counted else [])
    assert len(manager.get_enabled_configs()) == (1 if counted else 0)


def test_save_matches_json_dumps(settings, tmp_path):
    manager = settings.AutoWrapperManager()
    manager.add_package(settings.PackageWrapperConfig("m\u00fcnchen", "mu", category="\u00d6l \U0001F600"))
    target = tmp_path / "deeper" / "folder" / "s.json"
    manager.save_config(str(target))
    expected = json.dumps({k: c.to_dict() for k, c in manager.configs.items()}, indent=2)
    assert target.read_bytes() == expected.encode("ascii")
    assert "\\u00fc" in expected and not expected.endswith("\n")
    reread = settings.AutoWrapperManager(str(target))
    assert list(reread.configs) == list(manager.configs)
    assert all(reread.configs[k] == manager.configs[k] for k in manager.configs)


def test_empty_manager_writes_an_empty_object(settings, tmp_path):
    path = write(tmp_path / "s.json", {})
    manager = settings.AutoWrapperManager(path)
    assert list(manager.configs) == []
    manager.save_config()
    assert (tmp_path / "s.json").read_text() == "{}"


def test_save_without_a_path(settings, tmp_path, root_log):
    settings.AutoWrapperManager().save_config()
    assert root_log() == [("WARNING", "No config path specified")]
    assert list(tmp_path.iterdir()) == []


def test_failed_save_keeps_the_old_file(settings, tmp_path, root_log):
    path = write(tmp_path / "s.json", {"k": entry("p")})
    before = (tmp_path / "s.json").read_bytes()
    manager = settings.AutoWrapperManager(path)
    manager.configs["k"].category = {1, 2}  # not JSON
    manager.save_config()
    assert (tmp_path / "s.json").read_bytes() == before
    [(level, message)] = root_log()
    assert level == "ERROR" and message.startswith(f"Error saving config to {path}: ")


@pytest.mark.parametrize("setting, pattern, problem", [
    ("exclude_patterns", "a{70000}", "Pattern 'a{70000}' cannot be matched as Python's re matches it: "
                                     "the bounded engine cannot hold it (number too big in {} quantifier)"),
    ("include_patterns", "(", "Invalid pattern '(': missing ), unterminated subpattern at position 0"),
])
def test_a_pattern_the_wrapper_cannot_match_as_python_does_is_not_saved(settings, tmp_path, root_log,
                                                                        setting, pattern, problem):
    path = write(tmp_path / "s.json", {"k": entry("p")})
    before = (tmp_path / "s.json").read_bytes()
    manager = settings.AutoWrapperManager(path)
    setattr(manager.configs["k"], setting, ["ok", pattern])
    manager.save_config()
    assert (tmp_path / "s.json").read_bytes() == before
    assert root_log() == [("ERROR", f"Error saving config to {path}: {setting} of 'k': {problem}")]
    # Patterns that other engines write differently mean to the wrapper what they mean to Python.
    setattr(manager.configs["k"], setting, ["(?a)\\w+", "\\N{LATIN SMALL LETTER A}", "a{,3}b"])
    manager.save_config()
    assert settings.AutoWrapperManager(path).configs["k"] == manager.configs["k"]


def test_save_into_an_unwritable_target_is_logged(settings, tmp_path, root_log):
    (tmp_path / "dir.json").mkdir()
    settings.AutoWrapperManager().save_config(str(tmp_path / "dir.json"))
    assert root_log()[0][1].startswith("Error saving config to")


@pytest.mark.parametrize("call", [
    lambda m: m.load_config(1), lambda m: m.get_config(None), lambda m: m.set_enabled(b"k", True),
    lambda m: m.enable_package(1), lambda m: m.disable_package(1), lambda m: m.create_wrapper(None),
    lambda m: m.add_config(3, None), lambda m: m.save_config(5), lambda m: m.clear_cache(5),
])
def test_argument_types(settings, call):
    with pytest.raises(TypeError):
        call(settings.AutoWrapperManager())


def test_constructor_argument_types(settings):
    with pytest.raises(TypeError, match="config_path"):
        settings.AutoWrapperManager(5)
    with pytest.raises(TypeError, match="cache_dir"):
        settings.AutoWrapperManager(None, 5)


def test_entry_editing(settings):
    manager = settings.AutoWrapperManager()
    manager.set_enabled("cv2", "yes")
    manager.enable_package("numpy")
    manager.set_enabled("absent", True)
    manager.enable_package("absent")
    assert manager.configs["cv2"].enabled is True
    assert manager.get_enabled_packages() == ["cv2", "numpy"]
    manager.disable_package("cv2")
    assert manager.get_config("cv2").enabled is False and manager.get_config("absent") is None
    record = settings.PackageWrapperConfig("numpy", "np2")
    manager.add_config("anything", record)
    assert list(manager.configs) == BUILTIN_KEYS and manager.configs["numpy"] is record


def test_create_wrapper_is_memoised(settings, tmp_path, fake_binder, root_log):
    path = write(tmp_path / "s.json", {"images": entry("PIL.Image", enabled=True, max_functions=3)})
    manager = settings.AutoWrapperManager(path, str(tmp_path / "cache"))
    binder = manager.create_wrapper("images")
    assert binder.kwargs == {"package_name": "PIL.Image", "identifier_base": "pil.image.functions",
                             "include_patterns": [".*"], "exclude_patterns": [], "max_functions": 3,
                             "cache_dir": str(tmp_path / "cache")}
    manager.disable_package("images")
    assert manager.create_wrapper("images") is binder
    assert manager.get_enabled_packages() == []
    assert manager.create_wrapper("cv2") is None and manager.create_wrapper("absent") is None
    assert root_log() == []


def test_failing_binder_is_logged_and_retried(settings, fake_binder, root_log):
    manager = settings.AutoWrapperManager()
    manager.enable_package("cv2")
    fake_binder.fail_with = ValueError("bad pattern")
    assert manager.create_wrapper("cv2") is None
    assert root_log() == [("ERROR", "Error creating wrapper for cv2: bad pattern")]
    fake_binder.fail_with = None
    assert manager.create_wrapper("cv2") is not None


def test_missing_binder_module_fails_softly(settings, no_binder, root_log):
    manager = settings.AutoWrapperManager()
    manager.enable_package("cv2")
    assert manager.create_wrapper("cv2") is None
    assert manager.get_all_node_classes() == []
    assert [m.split(":")[0] for _, m in root_log()] == ["Error creating wrapper for cv2"] * 2
    assert manager.create_wrapper_from_config(manager.configs["cv2"]) is None
    assert root_log()[-1][1].startswith("Error creating wrapper from config: ")


def test_create_from_config_is_not_memoised(settings, fake_binder):
    manager = settings.AutoWrapperManager()
    config = settings.PackageWrapperConfig("x", "x.f", enabled=False)
    first = manager.create_wrapper_from_config(config)
    assert first is not None and manager.create_wrapper_from_config(config) is not first
    assert dict(manager.wrappers) == {}


def test_all_node_classes_skip_a_failing_package(settings, tmp_path, fake_binder, root_log):
    manager = settings.AutoWrapperManager(write(tmp_path / "s.json", {"a": entry("a"), "b": entry("b")}))
    manager.create_wrapper("a").node_classes_error = RuntimeError("boom")
    assert manager.get_all_node_classes() == ["b.A", "b.B"]
    assert root_log() == [("ERROR", "Error loading nodes from a: boom")]


def cache_name(package, digit="a"):
    return package.replace(".", "_") + "_" + digit * 32 + ".json"


def test_clear_all_removes_only_cache_files(settings, tmp_path, root_log):
    names = [cache_name("cv2"), cache_name("PIL.Image", "b"), cache_name("numpy", "0")]
    for name in names + ["notes.txt", "settings.json"]:
        (tmp_path / name).write_text("{}")
    (tmp_path / "sub").mkdir()
    (tmp_path / "sub" / cache_name("x")).write_text("{}")
    manager = settings.AutoWrapperManager(None, str(tmp_path))
    manager.clear_cache("")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["notes.txt", "settings.json", "sub"]
    assert (tmp_path / "sub" / cache_name("x")).exists()
    assert root_log() == [("INFO", "Cleared all wrapper caches (3 files)")]


def test_clear_all_on_a_missing_folder_does_nothing(settings, tmp_path, root_log):
    settings.AutoWrapperManager(None, str(tmp_path / "missing")).clear_cache()
    assert root_log() == []


def test_clear_one_cache(settings, tmp_path, fake_binder, root_log):
    manager = settings.AutoWrapperManager(None, str(tmp_path))
    manager.clear_cache("cv2")  # no binder built yet
    manager.enable_package("cv2")
    binder = manager.create_wrapper("cv2")
    own = tmp_path / os.path.basename(binder._get_cache_path())
    own.write_text("{}")
    manager.clear_cache("cv2")
    assert not own.exists()
    assert root_log() == [("INFO", "Cleared cache for cv2")]


def test_clear_one_cache_stays_inside_the_folder(settings, tmp_path, fake_binder, root_log):
    (tmp_path / "cache").mkdir()
    manager = settings.AutoWrapperManager(None, str(tmp_path / "cache"))
    manager.enable_package("cv2")
    binder = manager.create_wrapper("cv2")
    binder.cache_dir = str(tmp_path / "cache" / "..")
    outside = pathlib.Path(binder._get_cache_path())
    outside.write_text("{}")
    manager.clear_cache("cv2")
    assert outside.exists()
    assert root_log()[0][1].startswith("Error clearing cache for cv2: ")


def test_shipped_settings_file_holds_the_builtin_entries(settings, tmp_path):
    import orvane_ext_plexora

    shipped = os.path.join(os.path.dirname(orvane_ext_plexora.__file__), "config", "binder_settings.json")
    from_file = settings.AutoWrapperManager(shipped)
    builtin = settings.AutoWrapperManager()
    assert list(from_file.configs) == list(builtin.configs)
    assert all(from_file.configs[k] == builtin.configs[k] for k in builtin.configs)
    builtin.save_config(str(tmp_path / "s.json"))
    assert (tmp_path / "s.json").read_bytes() == open(shipped, "rb").read()


def test_a_key_with_a_lone_surrogate_is_logged_and_cleared_without_an_error(settings, tmp_path, fake_binder,
                                                                            root_log):
    key = "json\udc80"
    manager = settings.AutoWrapperManager(None, str(tmp_path))
    manager.add_config(key, settings.PackageWrapperConfig(key, "json.functions"))
    assert manager.create_wrapper(key) is None  # the binder refuses the name
    [(level, message)] = root_log()
    assert level == "ERROR" and message.startswith("Error creating wrapper for " + key + ": "), message
    manager.clear_cache(key)
    assert len(root_log()) == 1
