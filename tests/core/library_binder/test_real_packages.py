"""A handful of real library functions wrapped into node classes and run through their
`function_body`, as a node would run them."""
import enum
import inspect

import numpy as np
import pytest


def classes_by_name(binder):
    return {cls.NODE_NAME: cls for cls in binder.get_node_classes()}


def test_cv2_functions_with_enumeration_annotations(lb, cache_dir):
    import cv2
    binder = lb.create_cv2_wrapper(include_patterns=["GaussianBlur$", "imread$"], cache_dir=cache_dir)
    classes = classes_by_name(binder)
    assert sorted(classes) == ["GaussianBlur", "imread"]
    blur = classes["GaussianBlur"]
    assert blur.__name__ == "cv2_functions_GaussianBlurNode"
    params = inspect.signature(blur.function_body).parameters
    assert list(params) == ["src", "ksize", "sigmaX", "dst", "sigmaY", "borderType"]
    assert params["dst"].default is None
    border = params["borderType"].annotation
    assert isinstance(border, type) and issubclass(border, enum.Enum)
    image = np.zeros((9, 9), np.uint8)
    image[4, 4] = 255
    blurred = blur.function_body(image, (3, 3), 0)
    assert blurred.shape == (9, 9) and blurred[4, 4] < 255 and blurred[3, 4] > 0
    assert binder.get_function_metadata("imread").func_obj._plx_safe_imread is True


def test_cv2_listing_survives_the_cache_with_its_annotations(lb, cache_dir):
    import cv2
    first = lb.create_cv2_wrapper(include_patterns=["GaussianBlur$"], cache_dir=cache_dir)
    first.initialize()
    again = lb.create_cv2_wrapper(include_patterns=["GaussianBlur$"], cache_dir=cache_dir)
    again.initialize()
    assert again.get_function_metadata("GaussianBlur").annotations == \
        first.get_function_metadata("GaussianBlur").annotations


@pytest.mark.parametrize("name, args, expected", [
    ("dumps", ({"a": [1, 2]},), '{"a": [1, 2]}'),
    ("loads", ('{"a": [1, 2]}',), {"a": [1, 2]}),
])
def test_json_functions_with_a_keyword_only_cls_are_real_nodes(lb, cache_dir, name, args, expected):
    # json's `cls` is keyword-only: a receiver name only in first place goes by position.
    binder = lb.LibraryBinder("json", "json.functions", include_patterns=["dumps?$", "loads?$"], cache_dir=cache_dir)
    classes = classes_by_name(binder)
    assert sorted(classes) == ["dump", "dumps", "load", "loads"]
    assert not any(cls.__name__.endswith("FallbackNode") for cls in classes.values())
    node = classes[name]
    assert "cls_arg" in inspect.signature(node.function_body).parameters
    assert node.function_body(*args) == expected
    assert node.function_body(*args, cls_arg=None) == expected


def test_a_receiver_in_first_place_still_goes_by_position(lb, cache_dir):
    def first(self, x=1):
        return (self, x)

    def later(x, self):  # passed by position, self would follow a keyword argument
        return (x, self)

    for func, expected in ((first, ("r", 5)), (later, ("r", 5))):
        meta = lb.FunctionMetadata(func.__name__, "pkg", func, None, inspect.signature(func), False, None)
        cls = lb.LazyNodeWrapper(meta, "pkg.functions").get_placeholder_class()
        assert not cls.__name__.endswith("FallbackNode")
        assert cls.function_body("r", 5) == expected


def test_cv2_functions_without_parameters_and_static_methods_read_their_call_line(lb, cache_dir):
    import cv2
    binder = lb.create_cv2_wrapper(include_patterns=["getTickCount$", "VideoWriter\\.fourcc$", "ORB\\.create$"],
                                   cache_dir=cache_dir)
    classes = classes_by_name(binder)
    assert sorted(classes) == ["ORB.create", "VideoWriter.fourcc", "getTickCount"]
    assert not any(cls.info_text.startswith("\u26a0") for cls in classes.values())
    # "getTickCount() -> retval": a node without inputs.
    assert str(inspect.signature(classes["getTickCount"].function_body)) == "()"
    assert isinstance(classes["getTickCount"].function_body(), int)
    # "fourcc(c1, c2, c3, c4) -> retval", documented under the method's own name.
    fourcc = classes["VideoWriter.fourcc"].function_body
    assert list(inspect.signature(fourcc).parameters) == ["c1", "c2", "c3", "c4"]
    assert fourcc("M", "J", "P", "G") == cv2.VideoWriter.fourcc("M", "J", "P", "G")
    # "create([, nfeatures[, ...]]) -> retval": every parameter optional, left out while empty.
    create = classes["ORB.create"].function_body
    params = inspect.signature(create).parameters
    assert list(params)[:2] == ["nfeatures", "scaleFactor"] and all(p.default is None for p in params.values())
    assert create().getMaxFeatures() == cv2.ORB.create().getMaxFeatures()
    assert create(nfeatures=7).getMaxFeatures() == 7


def test_numpy_ufunc_from_its_documentation(lb, cache_dir):
    binder = lb.LibraryBinder("numpy", "numpy.functions", include_patterns=["add$", "clip$"], cache_dir=cache_dir)
    classes = classes_by_name(binder)
    add = classes["add"]
    text = str(inspect.signature(add.function_body))
    assert text.startswith("(x1, x2, out=None") and "signature" not in text and "extobj" not in text
    assert add.function_body(np.array([1, 2]), 3).tolist() == [4, 5]
    assert classes["clip"].function_body(np.array([1, 5, 9]), 2, 6).tolist() == [2, 5, 6]


def test_scipy_ndimage_gaussian_filter(lb, cache_dir):
    import scipy.ndimage
    binder = lb.LibraryBinder("scipy.ndimage", "scipy.ndimage", include_patterns=["gaussian_filter$"],
                              cache_dir=cache_dir)
    [cls] = binder.get_node_classes()
    params = inspect.signature(cls.function_body).parameters
    assert list(params)[:5] == ["input", "sigma", "order", "output", "mode"] and params["mode"].default == "reflect"
    assert issubclass(params["mode"].annotation, enum.Enum)
    out = cls.function_body(np.eye(5), 1.0)
    assert out.shape == (5, 5) and out[0, 4] > 0


def test_pil_image_new(lb, cache_dir):
    import PIL.Image
    binder = lb.create_pil_image_wrapper(include_patterns=["new$"], cache_dir=cache_dir)
    [cls] = binder.get_node_classes()
    assert cls.__identifier__ == "pil.image.new"
    assert str(inspect.signature(cls.function_body)) == "(mode, size, color=0)"
    assert cls.function_body("L", (4, 3)).size == (4, 3)


# A value for each required parameter of the numpy functions the shipped settings wrap (and for
# where's x and y), so that each call is one the library can compute.
NUMPY_SAMPLES = {
    "x": np.array([1.0, 4.0]), "x1": np.array([1.0, 4.0]), "x2": np.array([2.0, 0.5]),
    "a": np.array([[1.0, 2.0], [3.0, 4.0]]), "b": np.array([[1.0, 0.0], [0.0, 2.0]]),
    "a1": np.array([1, 2]), "a2": np.array([1, 2]), "seq": [np.zeros(2), np.ones(2)],
    "arrays": [np.zeros(2), np.ones(2)], "condition": np.array([True, False]), "shape": (2, 3),
    "object": [[1, 2], [3, 4]], "prototype": np.zeros(3), "fill_value": 5, "N": 3, "n": 3,
    "ary": np.arange(6), "indices_or_sections": 3, "newshape": (4,), "arr": np.arange(3), "axis": 0,
    "start": 0, "stop": 2, "t": float, "typechars": "fd",
}
NUMPY_EXTRA = {"where": {"x": np.array([1, 2]), "y": np.array([7, 8])}}
# Functions that write documentation into the library: their calls are only bound, never made.
NUMPY_DOC_WRITERS = {"add_docstring", "add_newdoc", "add_newdoc_ufunc"}


def test_each_shipped_numpy_node_passes_its_arguments_as_the_library_accepts_them(lb, cache_dir):
    import json
    import pathlib

    import orvane_ext_plexora
    settings = json.loads((pathlib.Path(orvane_ext_plexora.__file__).parent / "config" / "binder_settings.json")
                          .read_text())["numpy"]
    binder = lb.LibraryBinder("numpy", settings["identifier_base"], settings["include_patterns"] + ["where$"],
                              settings["exclude_patterns"], settings["max_functions"], cache_dir)
    classes = classes_by_name(binder)
    assert {"concatenate", "where", "add", "sqrt", "matmul", "dot", "zeros", "mean"} <= set(classes)
    refused = []
    for name, cls in sorted(classes.items()):
        if cls.info_text.startswith("\u26a0") or name in NUMPY_DOC_WRITERS:
            continue
        meta = binder.get_function_metadata(name)
        real = meta.func_obj
        calls = []
        meta.func_obj = lambda *args, **kwargs: calls.append((args, kwargs))
        try:
            params = inspect.signature(cls.function_body).parameters
            given = {p: NUMPY_SAMPLES[p] for p, parameter in params.items() if parameter.default is parameter.empty}
            cls.function_body(**given, **NUMPY_EXTRA.get(name, {}))
        finally:
            meta.func_obj = real
        [(args, kwargs)] = calls
        try:
            real(*args, **kwargs)
        except Exception as error:  # noqa: BLE001 - each refusal is reported with the call
            refused.append(f"{name}({len(args)} positional, {sorted(kwargs)}): {type(error).__name__}: {error}")
    assert refused == []
    # The two documented forms the node once misread compute what the plain calls compute.
    parts = [np.zeros((1, 2)), np.ones((1, 2))]
    assert np.array_equal(classes["concatenate"].function_body(parts, axis=1), np.concatenate(parts, axis=1))
    condition = np.array([True, False])
    assert np.array_equal(classes["where"].function_body(condition, np.array([1, 2]), np.array([7, 8])), [1, 8])
    assert np.array_equal(classes["where"].function_body(condition)[0], np.where(condition)[0])
