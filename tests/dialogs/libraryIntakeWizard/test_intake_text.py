"""Python face of the add-package wizard module: pattern lines, identifier suggestions and the
cleaning of installer output."""

import pytest

from orvane_ext_plexora import libraryIntakeWizard as wizard


@pytest.mark.parametrize(
    "text, patterns",
    [
        ("", []),
        (".*", [".*"]),
        ("  ^np\\.  \n\n# a comment\n  #also\n.*test.*\r\nx\ry\x0bz\x1cw\u2028v", ["^np\\.", ".*test.*", "x", "y", "z", "w", "v"]),
        ("dup\ndup", ["dup", "dup"]),
        ("\x1f padded \x1f", ["padded"]),
    ],
)
def test_patterns_from_text(text, patterns):
    assert wizard._patterns_from_text(text) == patterns


@pytest.mark.parametrize(
    "name, suggestion",
    [
        ("numpy", "numpy.functions"),
        ("SimpleITK", "simpleitk.functions"),
        ("PIL.Image", "pil.image"),
        ("  scipy.ndimage  ", "scipy.ndimage"),
        ("skimage.filters.rank", "skimage.filters.rank"),
        ("my-pkg", "my-pkg.functions"),
        ("pkg.", "pkg."),
        ("", ""),
        ("   ", ""),
        ("\u0130mage", "\u0130mage".lower() + ".functions"),
    ],
)
def test_suggest_identifier_base(name, suggestion):
    assert wizard._suggest_identifier_base(name) == suggestion


def test_decode_process_bytes_is_strict_utf8_else_lossy():
    assert wizard._decode_process_bytes(b"") == ""
    assert wizard._decode_process_bytes("gr\u00fc\u00df".encode()) == "gr\u00fc\u00df"
    lossy = wizard._decode_process_bytes(b"ok \xff end")
    assert lossy.startswith("ok ") and lossy.endswith(" end") and "\ufffd" in lossy


@pytest.mark.parametrize(
    "raw, clean",
    [
        ("", ""),
        ("abc\r\ndef\rghi\n", "abc\ndef\nghi\n"),
        ("\x1b[32mgreen\x1b[0m\tkept", "green\tkept"),
        ("\x1b]0;title\x07after", "after"),
        ("\x1b]8;;link\x1b\\text", "text"),
        ("\x1bMup\x0eshift\x0f", "upshift"),
        ("a\x00b\x08c\x7fd", "abcd"),
        ("one\n\n\n\n\ntwo", "one\n\ntwo"),
        ("\x1b[3", "[3"),  # an escape cut off at a chunk end loses only its ESC
    ],
)
def test_sanitize_install_log(raw, clean):
    assert wizard._sanitize_install_log(raw) == clean
