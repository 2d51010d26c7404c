import enum
import inspect

import pytest

from orvane_ext_plexora.core import pillow_choices as pc

MODULE = "orvane_ext_plexora.core.pillow_choices"
CLASSES = ["ResampleFilters", "FlipMode", "ImageMode", "DitherMode", "QuantizeMethod"]


def test_export_list_docs_and_home_module():
    assert pc.__all__ == CLASSES + ["PIL_ENUM_PARAMETER_MAP", "get_pil_enum_annotation",
                                    "has_pil_enum_annotation"]
    assert pc.__doc__.startswith("Enum parameter mappings for PIL/Pillow functions.")
    docs = {name: getattr(pc, name).__doc__ for name in CLASSES}
    assert docs == {
        "ResampleFilters": "PIL resampling filters for image resizing and transformation.",
        "FlipMode": "Image flip/transpose modes.",
        "ImageMode": "PIL image modes.",
        "DitherMode": "Dithering modes for quantization.",
        "QuantizeMethod": "Quantization methods.",
    }
    for name in CLASSES:
        assert getattr(pc, name).__module__ == MODULE


def test_members_order_and_values():
    assert [m.name for m in pc.ResampleFilters] == ["NEAREST", "BOX", "BILINEAR", "HAMMING", "BICUBIC", "LANCZOS"]
    assert pc.ResampleFilters(1) is pc.ResampleFilters.LANCZOS and pc.ResampleFilters.BICUBIC == 3
    assert [m.name for m in pc.ImageMode] == ["RGB", "RGBA", "L", "LA", "P", "CMYK", "YCbCr", "LAB", "HSV", "I", "F"]
    assert all(m.name == m.value for m in pc.ImageMode)
    assert issubclass(pc.ImageMode, enum.Enum) and not issubclass(pc.ImageMode, int)
    for name in ("ResampleFilters", "FlipMode", "DitherMode", "QuantizeMethod"):
        assert issubclass(getattr(pc, name), enum.IntEnum)
    assert len(pc.DitherMode) == 2 and pc.DitherMode(3) is pc.DitherMode.FLOYDSTEINBERG


def test_conversion_errors_of_the_enumeration_facility():
    with pytest.raises(ValueError):
        pc.DitherMode(1)
    with pytest.raises(ValueError):
        pc.DitherMode(2)
    assert pc.ImageMode("YCbCr") is pc.ImageMode.YCbCr and pc.ImageMode.YCbCr != "YCbCr"
    with pytest.raises(ValueError):
        pc.ImageMode("ycbcr")


def test_integer_values_are_the_pillow_constants():
    from PIL import Image
    groups = {pc.ResampleFilters: Image.Resampling, pc.FlipMode: Image.Transpose,
              pc.DitherMode: Image.Dither, pc.QuantizeMethod: Image.Quantize}
    for ours, theirs in groups.items():
        for member in ours:
            assert theirs[member.name].value == member.value, member.name


def test_map_rows_in_order():
    assert [(key, cls.__name__) for key, cls in pc.PIL_ENUM_PARAMETER_MAP.items()] == [
        (("resize", "resample"), "ResampleFilters"),
        (("thumbnail", "resample"), "ResampleFilters"),
        (("transform", "resample"), "ResampleFilters"),
        (("rotate", "resample"), "ResampleFilters"),
        (("transpose", "method"), "FlipMode"),
        (("convert", "mode"), "ImageMode"),
        (("quantize", "dither"), "DitherMode"),
        (("quantize", "method"), "QuantizeMethod"),
    ]


@pytest.mark.parametrize("func, param, expected", [
    ("resize", "resample", "ResampleFilters"),
    ("transpose", "method", "FlipMode"),
    ("quantize", "method", "QuantizeMethod"),
    ("quantize", "dither", "DitherMode"),
    ("convert", "mode", "ImageMode"),
    ("resize", "method", None),
    ("rotate", "mode", None),
    ("convert", "dither", None),
    ("Image.resize", "resample", None),
    ("Resize", "resample", None),
])
def test_lookups(func, param, expected):
    found = pc.get_pil_enum_annotation(func, param)
    assert (found.__name__ if found else None) == expected
    assert pc.has_pil_enum_annotation(func, param) is (expected is not None)


def test_signatures_and_type_errors():
    assert inspect.signature(pc.get_pil_enum_annotation).return_annotation == "Optional[type]"
    assert pc.get_pil_enum_annotation.__doc__.startswith("Get the enum type for a PIL function parameter.")
    with pytest.raises(TypeError, match="param_name"):
        pc.get_pil_enum_annotation("resize", None)
    with pytest.raises(TypeError):
        pc.has_pil_enum_annotation("resize")
