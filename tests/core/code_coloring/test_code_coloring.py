from orvane_ext_plexora.core import code_coloring


def test_palettes_hold_eleven_roles_in_order_with_upper_case_colours():
    roles = ["default", "keyword", "control", "builtin", "string", "number", "comment",
             "decorator", "self", "class", "function"]
    palettes = code_coloring._PALETTES
    assert list(palettes) == ["dark", "light"]
    for palette in palettes.values():
        assert list(palette) == roles
        for colour in palette.values():
            assert colour.startswith("#") and len(colour) == 7 and colour == colour.upper()
    assert palettes["dark"]["default"] == "#D4D4D4"
    assert palettes["light"]["default"] == "#1E1E1E"
    assert palettes["dark"]["keyword"] == "#569CD6"
    assert palettes["light"]["control"] == "#AF00DB"


def test_builtin_decorator_and_function_share_one_colour_per_palette():
    for palette, colour in (("dark", "#DCDCAA"), ("light", "#795E26")):
        p = code_coloring._PALETTES[palette]
        assert p["builtin"] == p["decorator"] == p["function"] == colour


def test_word_sets():
    import keyword

    control = code_coloring._CONTROL_KEYWORDS
    literal = code_coloring._LITERAL_KEYWORDS
    builtins = code_coloring._BUILTINS
    assert isinstance(control, frozenset) and isinstance(builtins, frozenset)
    assert (len(control), len(literal), len(builtins)) == (32, 3, 63)
    assert literal == {"True", "False", "None"}
    # Together they are exactly the reserved words of the running 3.11 interpreter.
    assert control | literal == set(keyword.kwlist)
    assert {"match", "case", "_"}.isdisjoint(control)
    assert {"print", "property", "type", "zip", "memoryview"} <= builtins
    assert {"ascii", "exec", "compile"}.isdisjoint(builtins)
