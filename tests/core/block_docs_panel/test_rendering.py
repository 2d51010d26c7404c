"""The rich-text renderers: code lines, inline code, error messages, docstrings and signatures."""

import pytest

from orvane_ext_plexora.core import block_docs_panel as bdp

D = bdp._HL_DARK
L = bdp._HL_LIGHT


def span(colour, text, extra=""):
    return '<span style="color:{};{}">{}</span>'.format(colour, extra, text)


CODE_BOX = ('<div style="background:{}; border-radius:4px; padding:4px 8px; margin:6px 0; '
            'font-family:Consolas, monospace; font-size:12px; line-height:1.45;">').format(D["code_bg"])


def test_code_line_tokens():
    assert bdp._code_line_to_html('x = foo(1, "a") # hi') == (
        'x = foo(<span style="color:#B5CEA8;">1</span>, <span style="color:#CE9178;">&quot;a&quot;</span>) '
        '<span style="color:#6A9955;font-style:italic;"># hi</span>')
    kw = lambda t: span(D["kw"], t, "font-weight:600;")
    assert bdp._code_line_to_html("def f(a, b=0x1F): return len(a) + 1.5e3") == (
        kw("def") + " f(a, b=" + span(D["number"], "0x1F") + "): " + kw("return") + " "
        + span(D["builtin"], "len") + "(a) + " + span(D["number"], "1.5e3"))


@pytest.mark.parametrize("line, expected", [
    ("", ""),
    ("x1 = .5", "x1 = .5"),
    ("'abc", "&#x27;abc"),
    ("lens printer", "lens printer"),
    ("a < b & c", "a &lt; b &amp; c"),
])
def test_code_lines_without_tokens(line, expected):
    assert bdp._code_line_to_html(line) == expected


def test_strings_keep_escaped_and_foreign_quotes_and_follow_the_theme():
    assert bdp._code_line_to_html(r'"a\"b\'c"') == span(D["string"], "&quot;a\\&quot;b\\&#x27;c&quot;")
    assert bdp._code_line_to_html("True", "light") == span(L["kw"], "True", "font-weight:600;")


def chip(text, c=D):
    return ('<code style="font-family:Consolas, monospace; font-size:11px; background:{}; border-radius:3px; '
            'padding:0 3px; color:{};">{}</code>').format(c["inline_code_bg"], c["string"], text)


@pytest.mark.parametrize("text, expected", [
    ("", ""),
    ("use `a<b` now", "use " + chip("a&lt;b") + " now"),
    ("``word``", "`" + chip("word") + "`"),
    ("one ` tick", "one ` tick"),
    ("empty `` pair", "empty `` pair"),
])
def test_inline_code(text, expected):
    assert bdp._inline_code_to_html(text) == expected


@pytest.mark.parametrize("line", [">>> f(1)", "   ... x", "if x", "try:", "x = f(y)", "passes the image on",
                                  "elsewhere", "breakpoint"])
def test_lines_that_look_like_code(line):
    assert bdp._looks_like_code(line)


@pytest.mark.parametrize("line", ["Return the value", "returns x", "try again", "iffy", "a = b", ""])
def test_lines_that_do_not_look_like_code(line):
    assert not bdp._looks_like_code(line)


SPACER = '<div style="height:0.4em;"></div>'


def exception_line(kind, message):
    return ('<div style="margin-top:4px; font-family:Consolas, monospace; font-size:13px;"><span style="color:#F48771; '
            'font-weight:700;">{}</span><span style="color:#D4D4D4;">: {}</span></div>').format(kind, message)


def body_line(text):
    return '<div style="color:{}; font-size:12px; line-height:1.5;">{}</div>'.format(D["body"], text)


def test_error_message_lines():
    assert bdp._error_message_to_html("ValueError: bad value") == exception_line("ValueError", "bad value")
    assert bdp._error_message_to_html("") == SPACER
    assert bdp._error_message_to_html(None) == SPACER
    assert bdp._error_message_to_html("Error: x") == body_line("Error: x")
    assert bdp._error_message_to_html("\tValueError: bad") == exception_line("ValueError", "bad")
    assert bdp._error_message_to_html("  ValueError: bad") == CODE_BOX + "<div>  ValueError: bad</div></div>"
    assert bdp._error_message_to_html("a\n").endswith(SPACER)


def test_error_message_with_a_traceback_hint_and_inputs():
    message = "\n".join([
        "Traceback (most recent call last):",
        '  File "/tmp/job/step", line 12, in run_node',
        "    result = blur(img)",
        '  File "/tmp/job/other", line 3, in <module>',
        "    go()",
        "ValueError: bad <value>",
        "",
        "Input values were: {'a': 1}",
        "",
        "  Hint: Make sure it is an array",
    ])
    html = bdp._error_message_to_html(message)
    assert html.startswith('<div style="color:#F48771; font-weight:600; margin-top:6px;">Traceback (most recent call '
                           'last):</div>')
    assert ('<span style="color:#9CDCFE;">File</span> <span style="color:#CE9178;">"/tmp/job/step"</span>, '
            '<span style="color:#9CDCFE;">line</span> <span style="color:#B5CEA8;">12</span>, '
            '<span style="color:#9CDCFE;">in</span> <span style="color:#DCDCAA;">run_node</span>') in html
    assert '<span style="color:#DCDCAA;">&lt;module&gt;</span>' in html
    assert html.count(CODE_BOX) == 2
    assert html.count("<div") == html.count("</div>")
    assert exception_line("ValueError", "bad &lt;value&gt;") in html
    assert ('<div style="margin-top:8px; color:#9CDCFE; font-size:12px; font-weight:600;">Input values were: '
            '{&#x27;a&#x27;: 1}</div>') in html
    assert html.endswith('<div style="margin-top:8px; padding:6px 8px; background:{}; border-left:3px solid {}; '
                         'border-radius:3px; color:{}; font-size:12px;">Hint: Make sure it is an array</div>'.format(
                             D["hint_bg"], D["hint_border"], D["hint_fg"]))


def test_file_line_without_a_function_and_code_boxes_split_by_blank_lines():
    html = bdp._error_message_to_html('File "a.py", line 3')
    assert "in</span>" not in html and "a.py" in html
    html = bdp._error_message_to_html("    x = 1\n\n    y = 2")
    assert html == CODE_BOX + "<div>    x = " + span(D["number"], "1") + "</div></div>" + SPACER + CODE_BOX + \
        "<div>    y = " + span(D["number"], "2") + "</div></div>"
    assert bdp._error_message_to_html("Cannot convert (got x=3)").startswith(CODE_BOX)


DOC_SPACER = '<div style="height:0.45em;"></div>'


def heading(text, sep, rest):
    return ('<div><span style="color:{}; font-weight:600;">{}</span>{}<span style="color:{};">{}</span></div>'
            .format(D["heading"], text, sep, D["default"], rest))


def param(name, type_part, desc):
    return '<div><span style="color:{};">{}</span>{}{}</div>'.format(D["param"], name, type_part, desc)


@pytest.mark.parametrize("doc, expected", [
    ("", DOC_SPACER),
    ("\n", DOC_SPACER * 2),
    ("Args:", heading("Args:", " ", "")),
    ("Returns: the mask", heading("Returns:", "", " the mask")),
    ("args:", "<div>args:</div>"),
    ("Args (optional):", "<div>Args (optional):</div>"),
    ("    image: Input image.", param("    image", " ", "Input image.")),
    ("    ksize (int): Kernel size.",
     param("    ksize", '<span style="color:{};">(int)</span> '.format(D["type"]), "Kernel size.")),
    ("  image: Input image.", "<div>  image: Input image.</div>"),
    ("    Returns: the mask", param("    Returns", " ", "the mask")),
    ("    Returns:", heading("    Returns:", " ", "")),
    ("    return: x", "<div>    return: x</div>"),
    ("    raise: errors", "<div>    raise: errors</div>"),
    ("see `cv2.blur` here", "<div>see " + chip("cv2.blur") + " here</div>"),
])
def test_docstring_lines(doc, expected):
    assert bdp._docstring_to_html(doc) == expected


def test_docstring_code_boxes():
    html = bdp._docstring_to_html(">>> f(1)\n    2\nDone.")
    assert html == (CODE_BOX + "&gt;&gt;&gt; f(" + span(D["number"], "1") + ")<br/>    " + span(D["number"], "2") + "<br/></div><div>Done.</div>")
    assert bdp._docstring_to_html("    if x: y").startswith(CODE_BOX)
    assert bdp._docstring_to_html("x = f(y)").endswith("</div>")


def test_signatures():
    assert bdp._signature_to_html("f(a, b=1)") == (
        '<span style="color:#DCDCAA; font-weight:600;">f</span>(<span style="color:#D4D4D4;">'
        '<span style="color:#9CDCFE;">a</span>, <span style="color:#9CDCFE;">b</span>='
        '<span style="color:#B5CEA8;">1</span></span>)')
    star = bdp._signature_to_html("g(*args, *, **kwargs, *x=1)")
    for token in ["*args", "*", "**kwargs", "*x=1"]:
        assert '<span style="color:#DCDCAA;">{}</span>'.format(token) in star
    assert bdp._signature_to_html("f()").endswith('(<span style="color:#D4D4D4;"></span>)')
    assert bdp._signature_to_html("f(a,,b,)").count('<span style="color:#9CDCFE;">') == 2
    blur = bdp._signature_to_html("blur(src, ksize=(3, 3))")
    assert '<span style="color:#9CDCFE;">ksize</span>=<span style="color:#B5CEA8;">(3</span>' in blur
    assert '<span style="color:#9CDCFE;">3)</span>' in blur


@pytest.mark.parametrize("text, expected", [("f(x) -> int", "f(x) -&gt; int"), ("my func(x)", "my func(x)"),
                                            ("plain", "plain"), ("", ""), (None, "")])
def test_texts_without_the_signature_shape_stay_plain(text, expected):
    assert bdp._signature_to_html(text) == expected


OPENCV_DOC = (
    "blur(src, ksize[, dst[, borderType]]) -> dst\n"
    ".   @brief Blurs an image.\n"
    ".   \n"
    ".   @anchor blur\n"
    ".   The ratio is \\f$\\frac{1}{k \\cdot k}\\f$ and \\f$a \\rightarrow b\\f$; see #boxFilter and\n"
    ".   @ref BORDER_WRAP, cv::BorderTypes.\n"
    ".   @code\n"
    ".       dst = blur(src, (3, 3));\n"
    ".   @endcode\n"
    ".   @param src input image; the image can have any number of channels, which are processed\n"
    ".   independently.\n"
    ".   @param ksize blurring kernel size.\n"
    ".   @return the blurred image\n"
    ".   @sa  boxFilter, GaussianBlur")


def test_opencv_documentation_is_rendered_line_by_line_as_written():
    # No library gets rules of its own: its ". " prefixes, @-directives and formulas stay as they
    # are, and each line is decided by the general rules.
    node_class = type("BlurNode", (), {"__doc__": OPENCV_DOC})
    assert bdp._get_own_docstring(node_class) == OPENCV_DOC
    page = bdp._docstring_to_html(bdp._get_own_docstring(node_class))
    lines = OPENCV_DOC.split("\n")
    assert page == "".join([
        "<div>blur(src, ksize[, dst[, borderType]]) -&gt; dst</div>",
        "<div>.   @brief Blurs an image.</div>",
        "<div>.</div>",
        "<div>.   @anchor blur</div>",
        "<div>{}</div>".format(lines[4]),
        "<div>.   @ref BORDER_WRAP, cv::BorderTypes.</div>",
        "<div>.   @code</div>",
        CODE_BOX + ".       dst = blur(src, (" + span(D["number"], "3") + ", " + span(D["number"], "3") + "));<br/></div>",
        "<div>.   @endcode</div>",
        "".join("<div>{}</div>".format(line) for line in lines[9:14]),
    ])
    assert "Parameters:" not in page and "\u00b7" not in page


def test_a_choice_in_a_signature_is_named_by_its_enumeration():
    from orvane_ext_plexora.core.opencv_choices import ImreadModes

    def function_body(filename, flags: ImreadModes = None):
        return filename

    node_class = type("ImreadNode", (), {"NODE_NAME": "imread", "function_body": staticmethod(function_body)})
    assert bdp.get_node_signature(node_class) == "imread(filename, flags: ImreadModes = None)"
