import enum
import inspect

import pytest

from orvane_ext_plexora.core import ndimage_choices as nc

MODULE = "orvane_ext_plexora.core.ndimage_choices"
ORDER_FUNCS = ["zoom", "rotate", "affine_transform", "map_coordinates", "spline_filter", "shift",
               "geometric_transform"]
MODE_FUNCS = ["zoom", "rotate", "affine_transform", "shift", "gaussian_filter", "uniform_filter",
              "median_filter", "maximum_filter", "minimum_filter", "rank_filter",
              "percentile_filter", "convolve", "correlate", "gaussian_laplace", "laplace", "sobel",
              "prewitt"]


def test_export_list_docs_and_home_module():
    assert nc.__all__ == ["InterpolationOrder", "BoundaryMode", "OutputType",
                          "SCIPY_NDIMAGE_ENUM_PARAMETER_MAP", "get_scipy_ndimage_enum_annotation",
                          "has_scipy_ndimage_enum_annotation"]
    assert nc.__doc__.startswith("Enum parameter mappings for scipy.ndimage functions.")
    for cls in (nc.InterpolationOrder, nc.BoundaryMode, nc.OutputType):
        assert cls.__module__ == MODULE
    assert nc.InterpolationOrder.__doc__ == "Interpolation order for scipy.ndimage transformation functions."
    assert nc.BoundaryMode.__doc__ == "Boundary/padding modes for scipy.ndimage functions."
    assert nc.OutputType.__doc__ == "Common output data types."


def test_enum_kinds_members_and_values():
    assert issubclass(nc.InterpolationOrder, enum.IntEnum)
    assert issubclass(nc.BoundaryMode, enum.Enum) and not issubclass(nc.BoundaryMode, int)
    assert nc.InterpolationOrder(3) is nc.InterpolationOrder.CUBIC and nc.InterpolationOrder.CUBIC == 3
    assert [m.name for m in nc.BoundaryMode] == ["REFLECT", "CONSTANT", "NEAREST", "MIRROR", "WRAP"]
    assert nc.BoundaryMode("wrap") is nc.BoundaryMode.WRAP
    assert nc.BoundaryMode.WRAP != "wrap" and nc.BoundaryMode.WRAP.value == "wrap"
    assert [m.value for m in nc.OutputType] == ["float32", "float64", "int32", "int64", "uint8", "uint16"]
    assert nc.InterpolationOrder.NEAREST != nc.BoundaryMode.NEAREST


def test_map_rows_in_order_and_no_row_to_output_type():
    rows = list(nc.SCIPY_NDIMAGE_ENUM_PARAMETER_MAP.items())
    assert len(rows) == 24
    assert rows == [((f, "order"), nc.InterpolationOrder) for f in ORDER_FUNCS] + \
                   [((f, "mode"), nc.BoundaryMode) for f in MODE_FUNCS]
    assert nc.OutputType not in nc.SCIPY_NDIMAGE_ENUM_PARAMETER_MAP.values()


@pytest.mark.parametrize("func, param, expected", [
    ("zoom", "order", "InterpolationOrder"),
    ("zoom", "mode", "BoundaryMode"),
    ("map_coordinates", "mode", None),
    ("spline_filter", "mode", None),
    ("geometric_transform", "mode", None),
    ("gaussian_filter", "order", None),
    ("scipy.ndimage.zoom", "order", None),
    ("Zoom", "order", None),
    ("zoom", "output", None),
])
def test_lookups(func, param, expected):
    found = nc.get_scipy_ndimage_enum_annotation(func, param)
    assert (found.__name__ if found else None) == expected
    assert nc.has_scipy_ndimage_enum_annotation(func, param) is (expected is not None)


def test_mode_values_are_accepted_by_scipy():
    from scipy import ndimage
    import numpy as np
    for mode in nc.BoundaryMode:
        ndimage.gaussian_filter(np.ones((4, 4)), 1.0, mode=mode.value)


def test_signatures_and_type_errors():
    for fn, result in ((nc.get_scipy_ndimage_enum_annotation, "Optional[type]"),
                       (nc.has_scipy_ndimage_enum_annotation, "bool")):
        assert fn.__annotations__ == {"func_name": "str", "param_name": "str", "return": result}
        assert list(inspect.signature(fn).parameters) == ["func_name", "param_name"]
    assert nc.has_scipy_ndimage_enum_annotation.__doc__.rstrip().endswith("True if mapping exists")
    with pytest.raises(TypeError, match="func_name"):
        nc.get_scipy_ndimage_enum_annotation(None, "order")
    with pytest.raises(TypeError):
        nc.get_scipy_ndimage_enum_annotation("zoom")
