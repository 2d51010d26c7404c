"""Python face of the badge module: badge files beside the module, and no-view calls."""

import os

import pytest

from orvane_ext_plexora.core import badge_icons


def test_badge_files_sit_beside_the_module():
    folder = os.path.dirname(os.path.abspath(badge_icons.__file__))
    assert badge_icons._CURRENT_DIR == folder
    for name, attr in [("error_icon.svg", "ICON_ERROR"), ("valid_icon.svg", "ICON_VALID"),
                       ("stale_icon.svg", "ICON_STALE"), ("info_icon.svg", "ICON_INFO")]:
        path = getattr(badge_icons, attr)
        assert path == os.path.join(folder, name)
        assert os.path.isfile(path)
    assert badge_icons.ICON_LOGICAL_SIZE == 18.0


@pytest.mark.parametrize("call", [
    lambda: badge_icons.set_status_vector_icon(None, badge_icons.ICON_ERROR),
    lambda: badge_icons.ensure_status_vector_icon(None),
    lambda: badge_icons.get_status_vector_icon(None),
    lambda: badge_icons.get_info_vector_icon(None),
    lambda: badge_icons.attach_info_vector_icon(None),
    lambda: badge_icons.hide_status_vector_icon(None),
    lambda: badge_icons.hide_pixmap_status_icon(None),
    lambda: badge_icons.position_top_left_icon(None, None),
    lambda: badge_icons.position_top_right_icon(None, object()),
])
def test_no_node_view_does_nothing(call):
    assert call() is None


def test_other_objects_are_refused():
    with pytest.raises(TypeError):
        badge_icons.attach_info_vector_icon(object())
