import enum
import importlib
import inspect
import pickle

import pytest

from orvane_ext_plexora.core import opencv_choices as oc

MODULE = "orvane_ext_plexora.core.opencv_choices"
CLASSES = ["ImreadModes", "ImwriteFlags", "ColorConversionCodes", "InterpolationFlags",
           "ThresholdTypes", "AdaptiveThresholdTypes", "MorphTypes", "MorphShapes", "BorderTypes"]

ROWS = [
    (("imread", "flags"), "ImreadModes"),
    (("cvtColor", "code"), "ColorConversionCodes"),
    (("resize", "interpolation"), "InterpolationFlags"),
    (("warpAffine", "flags"), "InterpolationFlags"),
    (("warpPerspective", "flags"), "InterpolationFlags"),
    (("remap", "interpolation"), "InterpolationFlags"),
    (("threshold", "type"), "ThresholdTypes"),
    (("threshold", "type_param"), "ThresholdTypes"),
    (("adaptiveThreshold", "adaptiveMethod"), "AdaptiveThresholdTypes"),
    (("morphologyEx", "op"), "MorphTypes"),
    (("getStructuringElement", "shape"), "MorphShapes"),
] + [((name, "borderType"), "BorderTypes") for name in (
    "erode", "dilate", "blur", "GaussianBlur", "bilateralFilter", "filter2D", "Sobel", "Scharr",
    "Laplacian")]


def test_export_list_and_module_doc():
    assert oc.__all__ == CLASSES + ["CV2_ENUM_PARAMETER_MAP", "get_cv2_enum_annotation",
                                    "has_cv2_enum_annotation"]
    assert oc.__doc__.startswith("OpenCV Enum Parameter Mapping")


@pytest.mark.parametrize("name", CLASSES)
def test_classes_are_int_enums_restorable_by_module_and_name(name):
    cls = getattr(oc, name)
    assert issubclass(cls, enum.IntEnum) and issubclass(cls, enum.Enum)
    assert cls.__module__ == MODULE and cls.__qualname__ == name
    assert getattr(importlib.import_module(cls.__module__), cls.__name__) is cls
    member = next(iter(cls))
    assert pickle.loads(pickle.dumps(member)) is member


def test_class_docs():
    assert oc.ImreadModes.__doc__ == "OpenCV image reading modes"
    assert oc.BorderTypes.__doc__ == "OpenCV border extrapolation methods"
    assert oc.AdaptiveThresholdTypes.__doc__ == "OpenCV adaptive threshold methods"


def test_member_counts_and_order():
    sizes = {name: len(list(getattr(oc, name))) for name in CLASSES}
    assert sizes == {"ImreadModes": 13, "ImwriteFlags": 10, "ColorConversionCodes": 10,
                     "InterpolationFlags": 7, "ThresholdTypes": 7, "AdaptiveThresholdTypes": 2,
                     "MorphTypes": 7, "MorphShapes": 3, "BorderTypes": 7}
    assert [m.name for m in oc.ColorConversionCodes] == [
        "COLOR_BGR2BGRA", "COLOR_BGR2GRAY", "COLOR_BGR2RGB", "COLOR_BGRA2BGR", "COLOR_BGRA2GRAY",
        "COLOR_BGRA2RGB", "COLOR_GRAY2BGR", "COLOR_GRAY2BGRA", "COLOR_RGB2GRAY", "COLOR_RGBA2GRAY"]
    assert [m.name for m in oc.BorderTypes][-2:] == ["BORDER_TRANSPARENT", "BORDER_ISOLATED"]
    # INTER_MAX only bounds the interpolation codes; OpenCV refuses it as an interpolation.
    assert list(oc.InterpolationFlags)[-1].name == "INTER_NEAREST_EXACT"
    assert "INTER_MAX" not in oc.InterpolationFlags.__members__


def test_aliases_look_up_to_the_earlier_member():
    assert oc.ColorConversionCodes["COLOR_RGB2BGR"] is oc.ColorConversionCodes.COLOR_BGR2RGB
    assert oc.ColorConversionCodes["COLOR_RGBA2BGR"] is oc.ColorConversionCodes.COLOR_BGRA2RGB
    assert oc.BorderTypes["BORDER_DEFAULT"] is oc.BorderTypes.BORDER_REFLECT_101
    assert oc.BorderTypes["BORDER_DEFAULT"] == 4


def test_values_are_the_library_constants():
    assert oc.ImreadModes.IMREAD_UNCHANGED == -1 and list(oc.ImreadModes)[0].name == "IMREAD_UNCHANGED"
    assert oc.ColorConversionCodes(10) is oc.ColorConversionCodes.COLOR_BGRA2GRAY
    assert oc.ColorConversionCodes(11) is oc.ColorConversionCodes.COLOR_RGBA2GRAY
    assert oc.ColorConversionCodes(7) is oc.ColorConversionCodes.COLOR_RGB2GRAY
    import cv2
    for name in CLASSES:
        for member in getattr(oc, name).__members__.values():
            assert getattr(cv2, member.name) == member.value, member.name


def test_map_rows_in_order():
    assert len(oc.CV2_ENUM_PARAMETER_MAP) == 20
    assert [(key, cls.__name__) for key, cls in oc.CV2_ENUM_PARAMETER_MAP.items()] == ROWS


def test_parameters_that_take_no_single_member_have_no_row():
    assert oc.get_cv2_enum_annotation("imwrite", "params") is None
    assert oc.get_cv2_enum_annotation("Canny", "L2gradient") is None


def test_adaptive_method_choices_are_accepted_by_opencv():
    import cv2
    import numpy as np
    image = np.zeros((8, 8), np.uint8)
    for method in oc.get_cv2_enum_annotation("adaptiveThreshold", "adaptiveMethod"):
        cv2.adaptiveThreshold(image, 255, method, cv2.THRESH_BINARY, 3, 0)


@pytest.mark.parametrize("func, param, expected", [
    ("imread", "flags", "ImreadModes"),
    ("threshold", "type", "ThresholdTypes"),
    ("threshold", "type_param", "ThresholdTypes"),
    ("GaussianBlur", "borderType", "BorderTypes"),
    ("imread", "flag", None),
    ("cv2.imread", "flags", None),
    ("Imread", "flags", None),
    ("warpAffine", "borderType", None),
])
def test_lookups_are_exact(func, param, expected):
    found = oc.get_cv2_enum_annotation(func, param)
    assert (found.__name__ if found else None) == expected
    assert oc.has_cv2_enum_annotation(func_name=func, param_name=param) is (expected is not None)


def test_lookup_signatures_annotations_and_docs():
    for fn, result in ((oc.get_cv2_enum_annotation, "Optional[type]"), (oc.has_cv2_enum_annotation, "bool")):
        assert list(inspect.signature(fn).parameters) == ["func_name", "param_name"]
        assert fn.__annotations__ == {"func_name": "str", "param_name": "str", "return": result}
        assert fn.__module__ == MODULE
    assert oc.get_cv2_enum_annotation.__doc__.startswith("Get the enum type for a cv2 function parameter.")
    assert "Name of the cv2 function (e.g., 'imread')" in oc.get_cv2_enum_annotation.__doc__
    assert oc.has_cv2_enum_annotation.__doc__.startswith("Check if a cv2 function parameter has an enum mapping.")


def test_bad_calls_raise_type_errors():
    with pytest.raises(TypeError, match="func_name"):
        oc.get_cv2_enum_annotation(None, "flags")
    with pytest.raises(TypeError, match="param_name"):
        oc.has_cv2_enum_annotation("imread", 1)
    with pytest.raises(TypeError):
        oc.get_cv2_enum_annotation("imread")
    with pytest.raises(TypeError):
        oc.get_cv2_enum_annotation("imread", "flags", "x")
    with pytest.raises(TypeError):
        oc.get_cv2_enum_annotation(function="imread", param_name="flags")
