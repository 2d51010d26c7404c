import collections
import enum
import inspect
import logging
import os
import subprocess
import sys
import textwrap

import pytest

from orvane_ext_plexora.core import choice_registry as reg
from orvane_ext_plexora.core import ndimage_choices, opencv_choices, pillow_choices


class Probe(enum.Enum):
    ONE = 1


@pytest.fixture
def registry_snapshot():
    """Restores the registry's prefixes, order and maps after a test that changes them."""
    saved = dict(reg._ENUM_REGISTRY)
    yield reg._ENUM_REGISTRY
    reg._ENUM_REGISTRY.clear()
    reg._ENUM_REGISTRY.update(saved)


def run_fresh(code):
    """Runs code in a fresh interpreter with debug logging to stdout; returns its output lines."""
    script = "import logging, sys\nlogging.basicConfig(level=logging.DEBUG, stream=sys.stdout, format='%(message)s')\n"
    result = subprocess.run([sys.executable, "-c", script + textwrap.dedent(code)],
                            capture_output=True, text=True, env=dict(os.environ), check=True)
    return result.stdout.splitlines()


def test_import_registers_the_three_tables_in_order():
    lines = run_fresh("""
        from orvane_ext_plexora.core import choice_registry as reg
        print(list(reg._ENUM_REGISTRY))
    """)
    assert lines == ["Registered 20 enum mappings for cv2",
                     "Registered 8 enum mappings for PIL",
                     "Registered 24 enum mappings for scipy.ndimage",
                     "['cv2', 'PIL', 'scipy.ndimage']"]


def test_a_missing_table_leaves_the_other_two_registered():
    lines = run_fresh("""
        sys.modules["orvane_ext_plexora.core.pillow_choices"] = None
        from orvane_ext_plexora.core import choice_registry as reg
        print(list(reg._ENUM_REGISTRY))
    """)
    assert lines[0] == "Registered 20 enum mappings for cv2"
    assert lines[1].startswith("Could not import PIL enum mappings: ")
    assert "pillow_choices" in lines[1]
    assert lines[2:] == ["Registered 24 enum mappings for scipy.ndimage", "['cv2', 'scipy.ndimage']"]


def test_the_maps_come_from_the_tables_not_from_their_attribute_names():
    lines = run_fresh("""
        from orvane_ext_plexora.core import opencv_choices
        cv2_map = opencv_choices.CV2_ENUM_PARAMETER_MAP
        del opencv_choices.CV2_ENUM_PARAMETER_MAP
        from orvane_ext_plexora.core import choice_registry as reg
        print(list(reg._ENUM_REGISTRY), reg._ENUM_REGISTRY["cv2"] is cv2_map)
    """)
    assert lines[-1] == "['cv2', 'PIL', 'scipy.ndimage'] True"


def test_the_registry_holds_the_tables_own_maps():
    assert list(reg._ENUM_REGISTRY) == ["cv2", "PIL", "scipy.ndimage"]
    assert reg._ENUM_REGISTRY["cv2"] is opencv_choices.CV2_ENUM_PARAMETER_MAP
    assert reg._ENUM_REGISTRY["PIL"] is pillow_choices.PIL_ENUM_PARAMETER_MAP
    assert reg._ENUM_REGISTRY["scipy.ndimage"] is ndimage_choices.SCIPY_NDIMAGE_ENUM_PARAMETER_MAP


def test_module_face():
    assert reg.__all__ == ["register_enum_mappings", "get_enum_annotation", "has_enum_annotation"]
    assert reg.__doc__.startswith("Registry for enum parameter mappings across different packages.")
    assert reg._initialize_registry.__doc__ == "Initialize the enum registry with all available package mappings."
    assert reg.register_enum_mappings.__annotations__ == {
        "package_prefix": "str", "mappings": "Dict[Tuple[str, str], Type[enum.Enum]]"}
    assert reg.get_enum_annotation.__annotations__ == {
        "module_path": "str", "func_name": "str", "param_name": "str", "return": "Optional[Type[enum.Enum]]"}
    assert reg.has_enum_annotation.__annotations__["return"] == "bool"
    assert list(inspect.signature(reg.get_enum_annotation).parameters) == ["module_path", "func_name", "param_name"]
    assert reg.get_enum_annotation.__doc__.startswith("Get enum type annotation for a function parameter.")
    assert reg.register_enum_mappings.__doc__.startswith("Register enum parameter mappings for a package.")
    assert reg.has_enum_annotation.__doc__.startswith("Check if a function parameter has an enum mapping.")


@pytest.mark.parametrize("module_path, func, param, expected", [
    ("cv2", "cvtColor", "code", opencv_choices.ColorConversionCodes),
    ("cv2", "threshold", "type", opencv_choices.ThresholdTypes),
    ("cv2", "threshold", "type_param", opencv_choices.ThresholdTypes),
    ("cv2", "imread", "flags_param", None),
    ("cv2.cuda", "resize", "interpolation", opencv_choices.InterpolationFlags),
    ("cv2x", "resize", "interpolation", None),
    ("PIL.Image", "resize", "resample", pillow_choices.ResampleFilters),
    ("PIL", "resize", "resample", pillow_choices.ResampleFilters),
    ("scipy.ndimage", "zoom", "order", ndimage_choices.InterpolationOrder),
    ("scipy", "zoom", "order", None),
    ("numpy", "resize", "interpolation", None),
    ("cv2", "Resize", "interpolation", None),
])
def test_lookups_by_module_path(module_path, func, param, expected):
    assert reg.get_enum_annotation(module_path, func, param) is expected
    assert reg.has_enum_annotation(module_path=module_path, func_name=func, param_name=param) is (expected is not None)


@pytest.mark.parametrize("stored, asked, found", [
    ("lambda_param", "lambda", True),
    ("lambda", "lambda_param", True),
    ("class", "class_param", True),
    ("flags", "flags_param", False),
    ("", "_param", False),
    ("_param", "_param", True),
    ("match_param", "match", False),
])
def test_keyword_safe_name_variants(registry_snapshot, stored, asked, found):
    reg.register_enum_mappings("testpkg", {("fn", stored): Probe})
    assert (reg.get_enum_annotation("testpkg", "fn", asked) is Probe) is found


def test_plain_name_is_tried_before_its_variant(registry_snapshot):
    class Other(enum.Enum):
        TWO = 2

    reg.register_enum_mappings("testpkg", {("fn", "type_param"): Other, ("fn", "type"): Probe})
    assert reg.get_enum_annotation("testpkg", "fn", "type") is Probe
    assert reg.get_enum_annotation("testpkg", "fn", "type_param") is Other


def test_earliest_matching_prefix_wins_not_the_longest(registry_snapshot):
    class Inner(enum.Enum):
        TWO = 2

    reg.register_enum_mappings("outer", {("fn", "p"): Probe})
    reg.register_enum_mappings("outer.inner", {("fn", "p"): Inner})
    assert reg.get_enum_annotation("outer.inner.deep", "fn", "p") is Probe
    assert reg.get_enum_annotation("outer.inner", "fn", "p") is Inner  # the exact prefix first


def test_a_matching_prefix_without_the_pair_does_not_end_the_scan(registry_snapshot):
    reg.register_enum_mappings("lib", {("other", "p"): Probe})
    reg.register_enum_mappings("lib.sub", {("fn", "p"): Probe})
    assert reg.get_enum_annotation("lib.sub.mod", "fn", "p") is Probe


def test_empty_entries_count_as_missing(registry_snapshot):
    reg.register_enum_mappings("testpkg", {("fn", "type"): None, ("fn", "type_param"): Probe})
    assert reg.get_enum_annotation("testpkg", "fn", "type") is Probe


def test_later_changes_of_a_registered_map_are_seen(registry_snapshot):
    table = opencv_choices.CV2_ENUM_PARAMETER_MAP
    table[("probe", "p")] = Probe
    try:
        assert reg.get_enum_annotation("cv2", "probe", "p") is Probe
    finally:
        del table[("probe", "p")]
    assert reg.get_enum_annotation("cv2", "probe", "p") is None


def test_replacing_a_map_keeps_its_place_and_logs_its_count(registry_snapshot, caplog):
    caplog.set_level(logging.DEBUG)
    reg.register_enum_mappings("cv2", {})
    assert caplog.messages == ["Registered 0 enum mappings for cv2"]
    assert list(reg._ENUM_REGISTRY) == ["cv2", "PIL", "scipy.ndimage"]
    assert reg.get_enum_annotation("cv2", "cvtColor", "code") is None


@pytest.mark.parametrize("mappings", [[("a", "b")], collections.OrderedDict(), None, {"a": 1}.items()])
def test_mappings_must_be_a_plain_dict(registry_snapshot, caplog, mappings):
    caplog.set_level(logging.DEBUG)
    with pytest.raises(TypeError, match="mappings"):
        reg.register_enum_mappings("testpkg", mappings)
    assert "testpkg" not in reg._ENUM_REGISTRY
    assert caplog.messages == []


@pytest.mark.parametrize("args, name", [
    ((None, "resize", "interpolation"), "module_path"),
    (("cv2", 3, "interpolation"), "func_name"),
    (("cv2", "resize", b"x"), "param_name"),
])
def test_non_text_arguments_raise_type_errors_naming_them(args, name):
    with pytest.raises(TypeError, match=name):
        reg.get_enum_annotation(*args)
    with pytest.raises(TypeError, match=name):
        reg.has_enum_annotation(*args)


def test_non_text_prefix_and_wrong_call_shapes():
    with pytest.raises(TypeError, match="package_prefix"):
        reg.register_enum_mappings(None, {})
    with pytest.raises(TypeError):
        reg.get_enum_annotation("cv2", "resize")
    with pytest.raises(TypeError):
        reg.get_enum_annotation("cv2", "resize", "interpolation", module="x")
