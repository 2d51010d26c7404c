from orvane_ext_plexora.core import json_coloring


def test_palettes():
    palettes = json_coloring._PALETTES
    assert palettes == {
        "dark": {"default": "#D4D4D4", "key": "#9CDCFE", "string": "#CE9178",
                 "number": "#B5CEA8", "literal": "#569CD6", "punctuation": "#D4D4D4"},
        "light": {"default": "#1E1E1E", "key": "#0451A5", "string": "#A31515",
                  "number": "#098658", "literal": "#0000FF", "punctuation": "#1E1E1E"},
    }
    assert list(palettes["dark"]) == ["default", "key", "string", "number", "literal", "punctuation"]
