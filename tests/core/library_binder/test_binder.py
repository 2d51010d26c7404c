"""The library binder on a small package made by the test: arguments, initialisation, class lists,
the thread rule, the metadata cache round trip and the preset factories."""
import glob
import importlib
import json
import os
import sys
import threading

import pytest


def make(lb, name, cache_dir, **kwargs):
    return lb.LibraryBinder(name, "fake.functions", cache_dir=cache_dir, **kwargs)


def in_thread(fn):
    out = {}
    worker = threading.Thread(target=lambda: out.setdefault("value", fn()))
    worker.start()
    worker.join()
    return out["value"]


@pytest.mark.parametrize("given, expected", [(None, "auto.{}"), ("", "auto.{}"), ("my.base", "my.base")])
def test_identifier_base(lb, fake_package, cache_dir, given, expected):
    name, _ = fake_package
    assert lb.LibraryBinder(name, given, cache_dir=cache_dir).identifier_base == expected.format(name)


@pytest.mark.parametrize("kwargs, error", [
    (dict(package_name=3), TypeError),
    (dict(include_patterns=("a",)), TypeError),
    (dict(exclude_patterns="a"), TypeError),
    (dict(max_functions="5"), TypeError),
    (dict(max_functions=None), TypeError),
    (dict(identifier_base="bad base"), ValueError),
    (dict(identifier_base='x"\nimport os'), ValueError),
    (dict(include_patterns=["("]), Exception),
])
def test_constructor_refuses_bad_arguments(lb, cache_dir, kwargs, error):
    args = dict(package_name="json", cache_dir=cache_dir)
    args.update(kwargs)
    with pytest.raises(error):
        lb.LibraryBinder(**args)


def test_constructor_truncates_the_limit_and_creates_the_cache_folder(lb, tmp_path):
    folder = tmp_path / "a" / "b"
    binder = lb.LibraryBinder("json", max_functions=2.9, cache_dir=str(folder))
    assert binder.max_functions == 2 and folder.is_dir()
    assert binder.inspector.max_functions == 2


def test_initialize_lists_once(lb, fake_package, cache_dir):
    name, _ = fake_package
    binder = make(lb, name, cache_dir)
    assert binder.get_function_metadata("add") is None
    assert binder.initialize() == [] and binder._initialized
    assert list(binder._lazy_wrappers) == ["Tools.double", "add", "generic", "scale"]
    wrappers = dict(binder._lazy_wrappers)
    assert binder.initialize() == []
    assert all(binder._lazy_wrappers[k] is v for k, v in wrappers.items())
    assert binder.get_function_metadata("add").func_obj is sys.modules[name].add
    with pytest.raises(TypeError, match="func_name"):
        binder.get_function_metadata(1)


def test_main_thread_gets_classes_and_the_kept_list_does_not_grow(lb, fake_package, cache_dir):
    name, folder = fake_package
    module = importlib.import_module(name)
    setattr(module, "bad-name", lambda: None)  # its class cannot be made: left out silently
    binder = make(lb, name, cache_dir)
    first = binder.get_node_classes()
    assert [c.NODE_NAME for c in first] == ["Tools.double", "add", "generic", "scale"]
    assert list(binder._placeholder_classes) == first
    second = binder.get_node_classes()
    assert all(a is not b for a, b in zip(first, second))
    assert list(binder._placeholder_classes) == second
    assert first[1].function_body(1) == 3


def test_other_threads_get_factories_for_their_own_function(lb, fake_package, cache_dir):
    name, _ = fake_package
    binder = make(lb, name, cache_dir)
    factories = in_thread(binder.get_node_classes)
    assert len(factories) == 4 and all(callable(f) and not isinstance(f, type) for f in factories)
    assert list(binder._placeholder_classes) == []
    names = [f().NODE_NAME for f in reversed(factories)]
    assert names == ["scale", "generic", "add", "Tools.double"]


def test_worker_and_main_thread_share_one_initialisation(lb, fake_package, cache_dir, logs):
    name, _ = fake_package
    binder = make(lb, name, cache_dir)
    results = []
    workers = [threading.Thread(target=lambda: results.append(binder.get_node_classes())) for _ in range(3)]
    for w in workers:
        w.start()
    classes = binder.get_node_classes()
    for w in workers:
        w.join()
    assert len(classes) == 4 and all(len(r) == 4 for r in results)
    assert logs.messages("INFO").count("Cache miss for " + name + ", inspecting package...") == 1


def test_create_node_class(lb, fake_package, cache_dir):
    name, _ = fake_package
    module = importlib.import_module(name)
    binder = make(lb, name, cache_dir)
    cls = binder.create_node_class({"name": "add", "func_obj": module.add})
    assert cls.__identifier__ == "fake.functions.add" and cls.function_body(1, b=1) == 2
    assert binder.create_node_class(lb.FunctionMetadata("add", name, module.add)).NODE_NAME == "add"
    assert binder.create_node_class(42) is None
    assert binder.create_node_class({"name": "bad-name"}) is None
    assert binder._lazy_wrappers == {} and list(binder._placeholder_classes) == []


def test_listing_operations_leave_the_binder_alone(lb, fake_package, cache_dir):
    name, _ = fake_package
    binder = make(lb, name, cache_dir)
    listing = binder.discover_functions()
    nodes = binder.get_lazy_node_dict()
    assert list(nodes) == list(listing)
    assert nodes["add"]["metadata"] is listing["add"] and nodes["add"]["display_name"] == "add"
    assert not binder._initialized and os.listdir(cache_dir) == []


def cache_files(folder):
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(folder, "*.json")))


def test_cache_round_trip_per_package_and_version(lb, fake_package, cache_dir, logs):
    name, folder = fake_package
    binder = make(lb, name, cache_dir)
    binder.initialize()
    [written] = cache_files(cache_dir)
    assert written == os.path.basename(binder._get_cache_path())
    content = json.loads(open(binder._get_cache_path()).read())
    assert list(content) == ["package_name", "identifier_base", "wrapper_version", "timestamp", "functions"]
    assert list(content["functions"]) == ["Tools.double", "add", "generic", "scale"]

    again = make(lb, name, cache_dir)
    again.initialize()
    assert "Using cached wrapper data for " + name in logs.messages("INFO")
    restored = again.get_function_metadata("Tools.double")
    assert restored.func_obj is sys.modules[name].Tools.double
    assert [c.NODE_NAME for c in again.get_node_classes()] == ["Tools.double", "add", "generic", "scale"]

    old_path = binder._get_cache_path()
    sys.modules[name].__version__ = "2.0"
    newer = make(lb, name, cache_dir)
    assert newer._get_cache_path() != old_path
    newer.initialize()
    assert len(cache_files(cache_dir)) == 2


def test_force_refresh_lists_the_package_anew(lb, fake_package, cache_dir):
    name, _ = fake_package
    make(lb, name, cache_dir).initialize()
    binder = make(lb, name, cache_dir)
    binder.get_node_classes()
    placeholders = binder._placeholder_classes
    sys.modules[name].added = lambda z: z
    binder.force_refresh()
    assert "added" in binder._lazy_wrappers and binder._placeholder_classes is placeholders
    assert list(binder._placeholder_classes) == []
    content = json.loads(open(binder._get_cache_path()).read())
    assert "added" in content["functions"]


def test_clear_cache(lb, fake_package, cache_dir):
    name, _ = fake_package
    binder = make(lb, name, cache_dir)
    assert binder.clear_cache() is False
    binder.initialize()
    assert binder.clear_cache() is True and cache_files(cache_dir) == []


def test_a_package_that_cannot_be_imported_gives_no_classes(lb, cache_dir, logs):
    binder = lb.LibraryBinder("no_such_package_xyz", cache_dir=cache_dir)
    assert binder.get_node_classes() == [] and binder._initialized
    assert cache_files(cache_dir) == []


def test_cv2_preset_extends_the_callers_list(lb, cache_dir):
    given = ["mine"]
    binder = lb.create_cv2_wrapper(exclude_patterns=given, cache_dir=cache_dir)
    assert given == ["mine", ".*__.*", "cuda.*", "ocl.*"] and binder.exclude_patterns is given
    assert (binder.package_name, binder.identifier_base) == ("cv2", "cv2.functions")
    assert lb.create_cv2_wrapper(cache_dir=cache_dir).exclude_patterns == [".*__.*", "cuda.*", "ocl.*"]


def test_numpy_and_pil_presets(lb, cache_dir):
    binder = lb.create_numpy_wrapper(cache_dir=cache_dir)
    assert binder.max_functions == 500 and len(binder.include_patterns) == 5
    mine = lb.create_numpy_wrapper(include_patterns=["dot"], cache_dir=cache_dir)
    assert mine.include_patterns == ["dot"] and mine.max_functions == 500
    pil = lb.create_pil_image_wrapper(cache_dir=cache_dir)
    assert (pil.package_name, pil.identifier_base) == ("PIL.Image", "pil.image")


@pytest.mark.parametrize("call", [
    lambda lb: lb.create_numpy_wrapper(max_functions=1),
    lambda lb: lb.create_cv2_wrapper(package_name="x"),
    lambda lb: lb.create_pil_image_wrapper(identifier_base="x"),
    lambda lb: lb.create_pil_image_wrapper("x"),
])
def test_presets_refuse_what_they_set(lb, call):
    with pytest.raises(TypeError):
        call(lb)
