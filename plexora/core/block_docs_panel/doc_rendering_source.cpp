// The panel's text rules in the language whose rules they are: Python's `re` (Unicode `\w`,
// look-behind, `$` before a final line feed), `html.escape` with quotes, `inspect.cleandoc` and
// `inspect.signature`. Fixed source, compiled once per process; no text from outside ever
// becomes code. The palettes `_HL_DARK` and `_HL_LIGHT`, `_MAX_DOC_CHARS` and the function node's
// `_is_enum_type` and `_member_name_for` are put into its namespace from C++.

#include "core/block_docs_panel/doc_rendering_source.hpp"

namespace plexora::docs::detail {

// C++ calls these functions by name, so a rename must be repeated there. Patterns run on raw text
// and each piece is escaped afterwards; escaping first would let entities upset the matching. In
// `_CODE_TOKEN_RE` comments and strings come before keywords, so the `for` in `# for` is not
// coloured as a keyword. `_error_message_to_html` takes the first test that fits, so their order
// matters: "ValueError: bad" becomes an exception line, but indented by a space it goes into a
// code box. `_open_code` and `_close_code` keep each box's div balanced.
const char* const kDocRenderingSource = R"PY(
import html as _html
import inspect
import re as _re

_PY_KEYWORDS = ("and as assert async await break class continue def del elif else except finally for "
                "from global if import in is lambda nonlocal not or pass raise return try while with "
                "yield True False None")
_PY_BUILTINS = ("abs all any bool dict enumerate float int len list max min print range repr reversed "
                "round set slice str sum tuple type zip")

_CODE_TOKEN_RE = _re.compile(
    r'(?P<comment>#[^\n]*)|(?P<string>f?"(?:\\.|[^"\\])*"|f?\'[^\'\\]*(?:\\.[^\'\\]*)*\')'
    r'|(?P<number>(?<![\w.])(?:0[xX][0-9a-fA-F]+|0[bB][01]+|0[oO][0-7]+|\d+\.?\d*(?:[eE][+-]?\d+)?))'
    r'|(?P<keyword>\b(?:{})\b)'.format(_PY_KEYWORDS.replace(" ", "|"))
    + r'|(?P<builtin>\b(?:{})\b)'.format(_PY_BUILTINS.replace(" ", "|")))
_INLINE_CODE_RE = _re.compile(r"`([^`]+)`")
_CODE_LINE_RE = (r"^(?:def |class |import |from |return |for |while |if |elif |else|try:|except |with "
                 r"|raise |assert |pass|break|continue)")
_TRACEBACK_FILE_RE = _re.compile(r'^\s*File\s+"([^"]+)",\s*line\s+(\d+)(?:,\s*in\s+(\S+))?')
_EXCEPTION_LINE_RE = _re.compile(r"^([A-Za-z_][\w.]*(?:Error|Exception|Warning|Exit|Interrupt))\s*:\s*(.*)$")
_DOC_HEADING_RE = _re.compile(
    r"^\s*(?:Args|Arguments|Parameters|Params|Keyword Args|Kwargs|Returns?|Return|Yields?|Yield|Raises?"
    r"|Raise|Note|Notes|Warning|Warnings|Examples?|Example|See Also|References?|Attributes?|Methods?)\s*:")
_PARAM_LINE_RE = _re.compile(
    r"^(\s*)(?!def\b|class\b|return\b|if\b|for\b|while\b|import\b|from\b|with\b|try\b|except\b|assert\b"
    r"|raise\b)([A-Za-z_][A-Za-z0-9_.]*)\s*(\([^)]*\))?\s*:\s+(.+)$")

_TOKEN_STYLES = {
    "comment": ("comment", "font-style:italic;"),
    "string": ("string", ""),
    "number": ("number", ""),
    "keyword": ("kw", "font-weight:600;"),
    "builtin": ("builtin", ""),
}
_CODE_BOX = ('<div style="background:{}; border-radius:4px; padding:4px 8px; margin:6px 0; '
             'font-family:Consolas, monospace; font-size:12px; line-height:1.45;">')


def _esc(text):
    return _html.escape(text, quote=True)


def _hl(theme="dark"):
    return _HL_LIGHT if theme == "light" else _HL_DARK


def _code_line_to_html(line, theme="dark"):
    c = _hl(theme)
    out = []
    pos = 0
    for match in _CODE_TOKEN_RE.finditer(line):
        if match.start() > pos:
            out.append(_esc(line[pos:match.start()]))
        key, extra = _TOKEN_STYLES[match.lastgroup]
        out.append('<span style="color:{};{}">{}</span>'.format(c[key], extra, _esc(match.group(0))))
        pos = match.end()
    if pos < len(line):
        out.append(_esc(line[pos:]))
    return "".join(out)


def _inline_code_to_html(text, theme="dark"):
    c = _hl(theme)
    out = []
    pos = 0
    for match in _INLINE_CODE_RE.finditer(text):
        out.append(_esc(text[pos:match.start()]))
        out.append('<code style="font-family:Consolas, monospace; font-size:11px; background:{}; '
                   'border-radius:3px; padding:0 3px; color:{};">{}</code>'.format(
                       c["inline_code_bg"], c["string"], _esc(match.group(1))))
        pos = match.end()
    out.append(_esc(text[pos:]))
    return "".join(out)


def _looks_like_code(line):
    s = line.strip()
    if s.startswith(">>>") or s.startswith("..."):
        return True
    if _re.match(_CODE_LINE_RE, s):
        return True
    return "=" in s and "(" in s and ")" in s


def _error_message_to_html(message, theme="dark"):
    c = _hl(theme)
    html_parts = []
    in_code = False

    def _open_code():
        nonlocal in_code
        if not in_code:
            html_parts.append(_CODE_BOX.format(c["code_bg"]))
            in_code = True

    def _close_code():
        nonlocal in_code
        if in_code:
            html_parts.append("</div>")
            in_code = False

    for line in (message or "").split("\n"):
        stripped = line.strip()
        if not stripped:
            _close_code()
            html_parts.append('<div style="height:0.4em;"></div>')
            continue
        if stripped.startswith("Traceback"):
            _close_code()
            html_parts.append('<div style="color:{}; font-weight:600; margin-top:6px;">{}</div>'.format(
                c["exc"], _esc(stripped)))
            continue
        match = _TRACEBACK_FILE_RE.match(line)
        if match:
            _close_code()
            location = ('<span style="color:{};">File</span> <span style="color:{};">"{}"</span>, '
                        '<span style="color:{};">line</span> <span style="color:{};">{}</span>').format(
                            c["param"], c["string"], _esc(match.group(1)), c["param"], c["number"],
                            _esc(match.group(2)))
            if match.group(3) is not None:
                location += ', <span style="color:{};">in</span> <span style="color:{};">{}</span>'.format(
                    c["param"], c["builtin"], _esc(match.group(3)))
            html_parts.append('<div style="font-family:Consolas, monospace; font-size:11px; color:{}; '
                              'margin:2px 0 0 8px;">{}</div>'.format(c["default"], location))
            continue
        match = _EXCEPTION_LINE_RE.match(stripped)
        if match and not line.startswith(" "):
            _close_code()
            html_parts.append('<div style="margin-top:4px; font-family:Consolas, monospace; font-size:13px;">'
                              '<span style="color:{}; font-weight:700;">{}</span>'
                              '<span style="color:{};">: {}</span></div>'.format(
                                  c["exc"], _esc(match.group(1)), c["default"], _esc(match.group(2))))
            continue
        if stripped.startswith("Hint:"):
            _close_code()
            html_parts.append('<div style="margin-top:8px; padding:6px 8px; background:{}; border-left:3px solid {}; '
                              'border-radius:3px; color:{}; font-size:12px;">{}</div>'.format(
                                  c["hint_bg"], c["hint_border"], c["hint_fg"], _esc(stripped)))
            continue
        if stripped.startswith("Input values"):
            _close_code()
            html_parts.append('<div style="margin-top:8px; color:{}; font-size:12px; font-weight:600;">{}</div>'.format(
                c["param"], _esc(stripped)))
            continue
        if line.startswith(" ") or line.startswith("\t") or _looks_like_code(line):
            _open_code()
            html_parts.append("<div>{}</div>".format(_code_line_to_html(line.rstrip(), theme)))
            continue
        _close_code()
        html_parts.append('<div style="color:{}; font-size:12px; line-height:1.5;">{}</div>'.format(
            c["body"], _esc(line)))
    _close_code()
    return "".join(html_parts)


def _docstring_to_html(docstring, theme="dark"):
    c = _hl(theme)
    html_parts = []
    code_block = _CODE_BOX.format(c["code_bg"])
    in_code = False
    for raw in (docstring or "").split("\n"):
        line = raw.rstrip()
        stripped = line.lstrip()
        if not stripped:
            if in_code:
                html_parts.append("</div>")
                in_code = False
            html_parts.append('<div style="height:0.45em;"></div>')
            continue
        if _looks_like_code(line):
            if not in_code:
                html_parts.append(code_block)
                in_code = True
            html_parts.append(_code_line_to_html(line, theme))
            html_parts.append("<br/>")
            continue
        indented = _re.match(r"^(?: {4,}|\t+)", line) is not None
        if indented and in_code:
            html_parts.append(_code_line_to_html(line, theme))
            html_parts.append("<br/>")
            continue
        match = _PARAM_LINE_RE.match(line) if indented else None
        if match:
            if in_code:
                html_parts.append("</div>")
                in_code = False
            indent, name, ptype, desc = match.groups()
            if ptype is not None:
                type_part = '<span style="color:{};">{}</span> '.format(c["type"], _esc(ptype))
            else:
                type_part = " "
            html_parts.append('<div><span style="color:{};">{}</span>{}{}</div>'.format(
                c["param"], _esc(indent + name), type_part, _inline_code_to_html(desc, theme)))
            continue
        if in_code:
            html_parts.append("</div>")
            in_code = False
        if _DOC_HEADING_RE.match(line):
            lead, heading, rest = _re.match(r"^(\s*)([^:]+):(.*)$", line).groups()
            html_parts.append('<div><span style="color:{}; font-weight:600;">{}</span>{}'
                              '<span style="color:{};">{}</span></div>'.format(
                                  c["heading"], _esc(lead + heading) + ":", "" if rest.strip() else " ",
                                  c["default"], _inline_code_to_html(rest, theme)))
        else:
            html_parts.append("<div>{}</div>".format(_inline_code_to_html(line, theme)))
    if in_code:
        html_parts.append("</div>")
    return "".join(html_parts)


def _signature_to_html(signature, theme="dark"):
    c = _hl(theme)
    text = signature or ""
    match = _re.match(r"^([^(\s]+)(\(.*\))$", text)
    if not match:
        return _esc(str(text))
    name, rest = match.group(1), match.group(2)
    pieces = []
    for token in rest[1:-1].split(","):
        token = token.strip()
        if not token:
            continue
        if token.startswith("*"):
            pieces.append('<span style="color:{};">{}</span>'.format(c["builtin"], _esc(token)))
        elif "=" in token:
            pname, default = token.split("=", 1)
            pieces.append('<span style="color:{};">{}</span>=<span style="color:{};">{}</span>'.format(
                c["param"], _esc(pname.strip()), c["number"], _esc(default.strip())))
        else:
            pieces.append('<span style="color:{};">{}</span>'.format(c["param"], _esc(token)))
    return '<span style="color:{}; font-weight:600;">{}</span>(<span style="color:{};">{}</span>)'.format(
        c["builtin"], _esc(name), c["default"], ", ".join(pieces))


_PAGE = '<div style="font-family:\'Segoe UI\', Arial, sans-serif;">{}</div>'
_SUBTITLE = '<div style="font-size:11px; color:{}; margin-top:2px;">{}</div>'


def _build_html(info, theme="dark"):
    c = _hl(theme)
    name = _esc(str(info.get("name") or ""))
    type_ = _esc(str(info.get("type_") or ""))
    signature = info.get("signature")
    docstring = info.get("docstring")
    parts = ['<div style="font-size:15px; font-weight:600; color:{};">{}</div>'.format(c["title"], name)]
    if type_:
        parts.append(_SUBTITLE.format(c["subtitle"], type_))
    if signature:
        parts.append('<div style="font-size:12px; color:{}; font-family:Consolas, monospace; margin-top:8px;">{}</div>'.format(
            c["accent"], _signature_to_html(signature, theme)))
    if docstring:
        parts.append('<div style="margin-top:10px; color:{}; font-size:12px; line-height:1.55;">{}</div>'.format(
            c["body"], _docstring_to_html(docstring, theme)))
    else:
        parts.append('<div style="margin-top:10px; color:{}; font-size:12px;">No documentation available.</div>'.format(
            c["muted"]))
    return _PAGE.format("".join(parts))


def _build_error_html(title, message, subtitle=None, theme="dark"):
    c = _hl(theme)
    parts = ['<div style="font-size:15px; font-weight:600; color:{};"><span style="margin-right:6px;">&#9888;</span>{}</div>'.format(
        c["error_title"], _esc(str(title)))]
    if subtitle:
        parts.append(_SUBTITLE.format(c["error_sub"], _esc(str(subtitle))))
    parts.append('<div style="margin-top:10px;">{}</div>'.format(_error_message_to_html(message, theme)))
    return _PAGE.format("".join(parts))


def resolve_node_class(graph, node_type):
    if isinstance(node_type, type):
        return node_type
    if not isinstance(node_type, str):
        return None
    factory = getattr(graph, "node_factory", None)
    if factory is None:
        return None
    get_class = getattr(factory, "get_class", None)
    if callable(get_class):
        try:
            found = get_class(node_type)
        except Exception:
            found = None
        if found is not None:
            return found
    return None


def _clean_doc(text):
    # White space alone is no documentation (cleandoc keeps a last line of blanks).
    cleaned = inspect.cleandoc(text)
    return cleaned if cleaned.strip() else None


def _get_own_docstring(node_class):
    own = node_class.__dict__.get("__doc__")
    if own:
        return _clean_doc(own)
    doc = inspect.getdoc(node_class)
    if doc is None:
        return None
    base_docs = {inspect.getdoc(base) for base in node_class.__bases__}
    return None if doc in base_docs else doc


class _ShortName:
    """An annotation shown by its bare name."""

    def __init__(self, name):
        self.name = name

    def __repr__(self):
        return self.name


def _short_annotation(annotation):
    # A choice (an enumeration class) is named as a user knows it: "ImreadModes", not its module path.
    if (isinstance(annotation, type) and annotation is not inspect.Parameter.empty
            and annotation.__module__ not in ("builtins", "typing")):
        return _ShortName(annotation.__qualname__)
    return annotation


def _field_default(parameter):
    # A default the node's field shows as a member's name (it is a member of the parameter's
    # enumeration, or a member's value) is shown by that name here too.
    default = parameter.default
    if default is inspect.Parameter.empty or default is None or not _is_enum_type(parameter.annotation):
        return default
    name = _member_name_for(parameter.annotation, default)
    return default if name is None else _ShortName(str(name))


def _callable_signature(function, node_name, class_name):
    if not callable(function):
        return None
    try:
        signature = inspect.signature(function)
    except (ValueError, TypeError):
        return None
    kept = [p.replace(annotation=_short_annotation(p.annotation), default=_field_default(p))
            for p in signature.parameters.values() if p.name not in ("self", "cls")]
    signature = signature.replace(parameters=kept)
    name = node_name or class_name or function.__name__
    return "{}{}".format(name, signature)


def get_node_signature(node_class):
    return _callable_signature(getattr(node_class, "function_body", None),
                               getattr(node_class, "NODE_NAME", None), getattr(node_class, "__name__", ""))


def _cut_doc(doc):
    if isinstance(doc, str) and len(doc) > _MAX_DOC_CHARS:
        return doc[:_MAX_DOC_CHARS - 3] + "..."
    return doc


def get_node_info(node_class):
    if node_class is None:
        return None
    name = getattr(node_class, "NODE_NAME", None) or getattr(node_class, "__name__", "")
    try:
        type_ = getattr(node_class, "type_", None)
        if callable(type_):
            type_ = type_()
    except Exception:
        type_ = None
    if not type_:
        type_ = getattr(node_class, "__identifier__", "")
    docstring = _cut_doc(_get_own_docstring(node_class))
    return {"name": str(name), "type_": str(type_ or ""), "signature": get_node_signature(node_class),
            "docstring": docstring}


def _format_info(info):
    if not info:
        return None
    lines = []
    if info.get("name"):
        lines.append(str(info["name"]))
    if info.get("type_"):
        lines.append("Type: {}".format(info["type_"]))
    if info.get("signature"):
        lines += ["", "Signature:", str(info["signature"])]
    if info.get("docstring"):
        lines += ["", "Documentation:", str(info["docstring"])]
    text = "\n".join(lines)
    return text if text.strip() else None


def format_node_info_text(node_class):
    return _format_info(get_node_info(node_class))
)PY";

} // namespace plexora::docs::detail
