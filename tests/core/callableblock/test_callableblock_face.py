"""The Python face of the function node module."""

import enum

import pytest

from orvane_ext_plexora.core import callableblock


def gaussian_blur(image, sigma=1.0):
    return image


def test_create_from_function_names_the_node_type():
    info = callableblock.create_from_function(gaussian_blur)
    assert info["class_name"] == "Gaussian_blurNode"
    assert info["__identifier__"] == "nodes.custom.func.gaussian_blur"
    assert info["NODE_NAME"] == "Gaussian Blur"
    assert info["type_"] == "nodes.custom.func.gaussian_blur.Gaussian_blurNode"
    assert info["function_body"] is gaussian_blur
    empty = callableblock.create_from_function(gaussian_blur, node_name="", identifier="")
    assert empty["NODE_NAME"] == "Gaussian Blur"
    assert empty["__identifier__"] == "nodes.custom.func.gaussian_blur"


@pytest.mark.parametrize("kwargs", [{"node_name": 3}, {"identifier": b"x"}])
def test_create_from_function_refuses_non_text_names(kwargs):
    with pytest.raises(TypeError):
        callableblock.create_from_function(gaussian_blur, **kwargs)


@pytest.mark.parametrize(
    "name, key",
    [("My Var", "My_Var"), ("2nd value", "v_2nd_value"), ("class", "class_var"), ("__x__", "x"),
     ("", "var"), ("for", "for_var"), ("x-ray 2", "x_ray_2"), ("3", "v_3")],
)
def test_sanitize_kwarg_key(name, key):
    assert callableblock._sanitize_kwarg_key(name) == key


def test_module_helpers():
    class Color(enum.Enum):
        RED = 1
        GREEN = 2

    assert callableblock._widget_name_for_input_port("switch") == "input_switch"
    assert callableblock._widget_name_for_input_port("sigma") == "sigma"
    assert callableblock._is_enum_type(Color)
    assert not callableblock._is_enum_type(Color.RED)
    assert not callableblock._is_enum_type(int)
    assert callableblock._get_enum_values(Color) == ["RED", "GREEN"]
    assert callableblock._port_row_height() == 22
    assert callableblock._UNPAIRED_NODE_WIDGETS == frozenset({"control_panel", "toggle_params_btn", "button_row"})
    assert callableblock._SKIP_ALIGNMENT_NODE_TYPES == frozenset(
        {"basic.print.Print", "basic.imagedisplay.ImageDisplay"})
    assert callableblock._STALE_ICON_PATH.endswith("stale_icon.svg")


@pytest.mark.parametrize("error, outcome", [(TypeError, False), (RuntimeError, RuntimeError)])
def test_a_subclass_check_that_raises_is_no_answer_left_with_an_error_set(monkeypatch, error, outcome):
    class Checking(type):
        def __subclasscheck__(cls, other):
            raise error("no subclass check")

    class Base(metaclass=Checking):
        pass

    monkeypatch.setattr(enum, "Enum", Base)
    if outcome is False:
        assert callableblock._is_enum_type(int) is False
    else:
        with pytest.raises(outcome, match="no subclass check"):
            callableblock._is_enum_type(int)
    monkeypatch.undo()
    assert callableblock._is_enum_type(int) is False
