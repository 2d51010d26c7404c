"""An include or exclude pattern means what Python's `re` means, although the wrapper matches it
with a bounded engine of its own: written differently by the two syntaxes or not, each pattern
selects exactly the names `re.match` selects. A pattern the bounded engine cannot hold is refused
by name, and one already in a settings file counts the safe way."""
import re

import pytest

NAMES = ["resize", "Resize", "abc", "a", "aab", "aaab", "b", "aaaab", "foo_bar9", "FOO", "x_1", "é1",
         "x\u0661", "K", "k", "\u212a", "\u0131", "i", "I", "s", "\u017f", "S", "a\nb", "ab\n", "",
         "\u03a3\u03c3\u03c2", "\U00010400", "\U00010428", "\u01c5", "gauss\x1c", "Tools.double"]

PATTERNS = [
    r"(?a)\w+$",                      # ASCII word characters only
    r"\w+$",                          # Python's Unicode word characters
    r"\N{LATIN SMALL LETTER A}b",     # a character by its name
    r"a{,3}b",                        # no lower bound: zero to three
    r"a{1, 3}b",                      # not a quantifier: literal text
    r"(?i)resize", r"(?i)[k]", r"(?i)i", r"(?i)[a-z]+$", r"(?i)[^b-k]", r"(?i)\w\W?",
    r"(?i)[\U00010400-\U0001044f]", r"(?i)\u01c4",
    r"\d", r"[^\W\d]+\b", r"\bfoo\B", r".*\Z", r"a$", r"(?m)a$", r"(?s).b", r"a.b", r"\s|.*\s",
    r"(a)\1?", r"(?P<x>a)(?(x)a|b)", r"(?<=a)b|ab", r"[[:alpha:]]", r"(?>a+)b", r"a*?b",
    r"(?x) f o o # a comment", r"Tools\.d", r".*__.*", r"cuda.*",
]


@pytest.mark.parametrize("pattern", PATTERNS)
def test_a_pattern_selects_what_re_match_selects(lb, pattern):
    inspector = lb.PackageFunctionInspector("json", [pattern], None)
    lb.check_pattern(pattern)
    chosen = [name for name in NAMES if inspector._should_include(name)]
    assert chosen == [name for name in NAMES if re.match(pattern, name)]


@pytest.mark.parametrize("pattern, words", [
    ("a{70000}", "number too big"),
    (r"(?i)(a)\1", "case-insensitive back reference"),
])
def test_a_pattern_the_bounded_engine_cannot_hold_is_refused_by_name(lb, pattern, words):
    with pytest.raises(ValueError) as refused:
        lb.check_pattern(pattern)
    assert str(refused.value).startswith(f"Pattern {pattern!r} cannot be matched as Python's re matches it: ")
    assert words in str(refused.value)


def test_a_pattern_python_refuses_raises_its_error(lb):
    with pytest.raises(re.error):
        lb.check_pattern("(")
    with pytest.raises(TypeError):
        lb.check_pattern(b"a")


def test_an_unusable_pattern_from_a_settings_file_counts_the_safe_way(lb, fake_package, logs):
    name, _ = fake_package
    listing = lambda include, exclude: sorted(lb.PackageFunctionInspector(name, include, exclude).inspect_package())
    # An exclude pattern that cannot be matched as Python would excludes every function ...
    assert listing(None, ["a{70000}"]) == []
    # ... an include pattern includes none; the others still count.
    assert listing(["a{70000}", "add"], None) == ["add"]
    warnings = [m for m in logs.messages("WARNING") if "a{70000}" in m]
    assert warnings[0].startswith(f"Pattern 'a{{70000}}' in exclude_patterns of {name} cannot be matched as "
                                  "Python's re matches it (")
    assert warnings[0].endswith("): it excludes every function until it is changed")
    assert warnings[1].endswith("): it includes no function until it is changed")
