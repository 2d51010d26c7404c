/*
 * Answers the converter's questions about Python text, literals and names by Python's own rules. A
 * small Python program is run once into a dictionary, and helper() fetches its functions from
 * there, starting initialize() if nobody has yet. Some functions settle ASCII input in C++ and
 * hand other text to Python, so both paths must give the same answer. Calls that reach Python need
 * the GIL held and valid UTF-8, and Python errors that a helper does not catch arrive as C++
 * exceptions.
 */
#include "core/script_bridge/py_text.hpp"

#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include "core/stdblocks/branch_pattern.hpp"

#include <algorithm>
#include <atomic>

namespace py = pybind11;

namespace plexora::script_bridge::pytext {
namespace {

// The rules themselves, in the language they describe. Compiled once per process.
constexpr const char* kHelperSource = R"PY(
import ast, io, keyword, re, tokenize, unicodedata

_NON_WORD = re.compile(r'\W+')
_OPERATOR = re.compile(r'\s*(==|!=|<=|>=|<<|>>|<|>)\s*')
_WHITE = re.compile(r'\s+')
_X_WORD = re.compile(r'\bx\b')
_PLAIN_NAME = re.compile(r'[A-Za-z_][A-Za-z0-9_]*')
_RESERVED = set(keyword.kwlist) | {
    'print', 'list', 'dict', 'set', 'tuple', 'str', 'int', 'float', 'bool', 'type', 'id',
    'input', 'open', 'range', 'len', 'sum', 'min', 'max', 'abs', 'round', 'sorted', 'reversed',
    'enumerate', 'zip', 'map', 'filter', 'any', 'all', 'True', 'False', 'None'}

def float_value(text):
    try:
        return float(text)
    except (TypeError, ValueError):
        return None

def int_value(text):
    try:
        return int(text)
    except (TypeError, ValueError):
        return None

def literal_ok(text):
    try:
        ast.literal_eval(text)
        return True
    except Exception:
        return False

def plain_literal(text):
    if len(('.' + text + '.').splitlines()) != 1 or not literal_ok(text):
        return False
    try:
        for token in tokenize.generate_tokens(io.StringIO(text).readline):
            if token.type == tokenize.COMMENT:
                return False
    except Exception:
        return False
    return True

def _text_constant(node):
    return isinstance(node, ast.Constant) and type(node.value) is str

def _module_lookup(node):
    if not (isinstance(node, ast.Call) and len(node.args) == 2 and not node.keywords and _text_constant(node.args[1])):
        return (isinstance(node, ast.Call) and len(node.args) == 1 and not node.keywords
                and _text_constant(node.args[0]) and isinstance(node.func, ast.Attribute)
                and node.func.attr == 'import_module' and isinstance(node.func.value, ast.Name)
                and node.func.value.id == 'importlib')
    return isinstance(node.func, ast.Name) and node.func.id == 'getattr' and _module_lookup(node.args[0])

def alias_binding(line):
    if '\n' in line or '\r' in line:
        return False
    try:
        body = ast.parse(line).body
    except Exception:
        return False
    if len(body) != 2 or not isinstance(body[0], ast.Import) or [a.name for a in body[0].names] != ['importlib']:
        return False
    if body[0].names[0].asname is not None or not isinstance(body[1], ast.Assign) or len(body[1].targets) != 1:
        return False
    target = body[1].targets[0]
    return (isinstance(target, ast.Name) and target.id.startswith('_') and isinstance(body[1].value, ast.Call)
            and body[1].value.func.__class__ is ast.Name and _module_lookup(body[1].value))

def dotted_name(text):
    return all(part.isidentifier() and not keyword.iskeyword(part) for part in text.split('.'))

def keep_alnum(text):
    return ''.join(c for c in text if c.isalnum() or c == '_')

def sanitize(name):
    text = unicodedata.normalize('NFKC', name or 'node').lower()
    text = text.replace(' ', '_').replace('-', '_').replace('.', '_')
    text = ''.join(c for c in text if c.isalnum() or c == '_')
    text = ''.join(c for c in text if ('a' + c).isidentifier())
    while '__' in text:
        text = text.replace('__', '_')
    text = text.strip('_') or 'node'
    if text[0].isdigit() or not text.isidentifier():
        text = 'n_' + text
    if text in _RESERVED:
        text += '_var'
    return text

def pretty(condition, x_expr):
    cond = condition.strip() or 'True'
    needs_binding = True
    if x_expr and _PLAIN_NAME.fullmatch(x_expr):
        cond = _X_WORD.sub(lambda m: x_expr, cond)
        needs_binding = False
    cond = _OPERATOR.sub(r' \1 ', cond)
    cond = _WHITE.sub(' ', cond).strip()
    return cond, needs_binding

def escape_quoted(text, for_format):
    out = []
    for c in text:
        if c == '\\':
            out.append('\\\\')
        elif c == "'":
            out.append("\\'")
        elif for_format and c in '{}':
            out.append(c + c)
        elif not c.isprintable():
            out.append(repr(c)[1:-1])
        else:
            out.append(c)
    return ''.join(out)

_BRANCH_PORT = re.compile(_BRANCH_PORT_PATTERN, re.IGNORECASE)

def branch_index(name):
    match = _BRANCH_PORT.search(name)
    return int(match.group(1)) if match else None

def one_line(text):
    if len(('.' + text + '.').splitlines()) != 1:
        text = ' '.join(text.splitlines())
    return ''.join(c if c.isprintable() or c == ' ' else repr(c)[1:-1] for c in text)
)PY";

// The helper program's namespace, kept for the life of the process (destroying Python objects
// after the interpreter has finalised would crash at exit). A plain atomic pointer, not a
// function-local static: running the program can hand the GIL to another thread, which would then
// wait on the static's guard while the first waits for the GIL.
std::atomic<PyObject*> g_helpers{nullptr};

// If initialize() throws, the pointer stays null and the next call tries again. If it returns,
// this thread or another has stored a dictionary, so the second load is not null. The returned
// object holds an extra reference of its own.
py::dict helpers()
{
    if (g_helpers.load(std::memory_order_acquire) == nullptr)
        initialize();
    return py::reinterpret_borrow<py::dict>(g_helpers.load(std::memory_order_acquire));
}

py::object helper(const char* name) { return helpers()[name]; }

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass the
// comparison as ASCII.
bool isAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Python's strip() also removes 0x1c to 0x1f, which C's isspace() does not count in the default
// locale.
bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r') || (c >= '\x1c' && c <= '\x1f');
}

// This set follows str.splitlines(), which breaks at 0x1c to 0x1e but not at 0x1f, although
// strip() treats 0x1f as white space.
bool isAsciiLineBreak(char c)
{
    return c == '\n' || c == '\r' || c == '\v' || c == '\f' || (c >= '\x1c' && c <= '\x1e');
}

std::string callText(const char* name, const std::string& text)
{
    return helper(name)(text).cast<std::string>();
}

} // namespace

void initialize()
{
    if (g_helpers.load(std::memory_order_acquire) != nullptr)
        return;
    py::dict ns;
    ns["__builtins__"] = py::module_::import("builtins");
    // The pattern must be in the namespace before the program runs, because its top level compiles
    // _BRANCH_PORT from this name.
    ns["_BRANCH_PORT_PATTERN"] = stdblocks::BranchPortPattern;
    // The dictionary becomes the globals of the helper functions, through which they find each
    // other and their compiled patterns on later calls.
    py::exec(kHelperSource, ns);
    // Running the program may let another thread in; whichever finishes first is kept.
    PyObject* expected = nullptr;
    // On success release() gives up the reference without dropping it, so the stored pointer owns
    // the dictionary. On failure ns frees its own copy and the winner's stays in use.
    if (g_helpers.compare_exchange_strong(expected, ns.ptr(), std::memory_order_acq_rel))
        ns.release();
}

// Text with non-ASCII characters goes to Python because white space such as U+3000 takes several
// bytes. Text of nothing but white space gives an empty string.
std::string strip(const std::string& text)
{
    if (!isAscii(text))
        return py::str(text).attr("strip")().cast<std::string>();
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isAsciiSpace(text[begin]))
        ++begin;
    while (end > begin && isAsciiSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Non-ASCII text goes to Python since lower-casing there can change the byte length, which the
// in-place loop cannot do.
std::string lower(const std::string& text)
{
    if (!isAscii(text))
        return py::str(text).attr("lower")().cast<std::string>();
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\n" : "") + lines[i];
    return text;
}

// As in Python, a final line break adds no empty line: "a\n" gives one line, "a\n\n" gives "a" and
// an empty one, and empty text gives none.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    if (!isAscii(text)) {
        for (auto piece : py::str(text).attr("splitlines")())
            lines.push_back(piece.cast<std::string>());
        return lines;
    }
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!isAsciiLineBreak(c)) {
            current += c;
            continue;
        }
        // A "\r\n" pair is one break; without the skip, "a\r\nb" would get an empty line in the
        // middle.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        lines.push_back(current);
        current.clear();
    }
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

bool hasLineBreak(const std::string& text)
{
    if (isAscii(text))
        return std::any_of(text.begin(), text.end(), isAsciiLineBreak);
    // The dots keep a break at either end visible: "é\n" alone splits into one line, but ".é\n."
    // splits into two.
    return splitLines("." + text + ".").size() != 1;
}

// The result is a complete Python literal, quotes included, with line breaks escaped, so it fits
// on one line of the script.
std::string reprText(const std::string& text) { return py::repr(py::str(text)).cast<std::string>(); }

std::string reprFloat(double value) { return py::repr(py::float_(value)).cast<std::string>(); }

// Python prints these three values as bare words, which a script would read as undefined names.
// Finite values keep their float form, so 3 becomes "3.0".
std::string floatSource(double value)
{
    const std::string repr = reprFloat(value);
    if (repr == "inf" || repr == "-inf" || repr == "nan")
        return "float('" + repr + "')";
    return repr;
}

bool floatAccepts(const std::string& text) { return parseFloat(text).has_value(); }

// A value does not mean a finite one: float() also reads "inf" and "nan", as well as "1_000" and
// text with spaces around it.
std::optional<double> parseFloat(const std::string& text)
{
    py::object value = helper("float_value")(text);
    if (value.is_none())
        return std::nullopt;
    return value.cast<double>();
}

std::optional<long long> parseInt(const std::string& text)
{
    py::object value = helper("int_value")(text);
    if (value.is_none())
        return std::nullopt;
    // Python integers have no upper limit, so "9223372036854775808" is read by int() but does not
    // fit long long; the failed cast then counts as unreadable.
    try {
        return value.cast<long long>();
    } catch (const py::cast_error&) {
        return std::nullopt;
    }
}

// Being readable by literal_eval is not enough: "[1] # x" is refused, since its comment would
// swallow whatever the script puts after it on that line.
bool isPlainLiteral(const std::string& text) { return helper("plain_literal")(text).cast<bool>(); }


// The line is parsed, not run. The accepted shape is "import importlib; _f =
// getattr(importlib.import_module('a.b'), 'c')": the target starts with an underscore, the
// outermost call is getattr, and further getattr calls may be nested inside.
bool isAliasBinding(const std::string& line) { return helper("alias_binding")(line).cast<bool>(); }

// Keywords pass, as with str.isidentifier(): "class" is true here, so a caller that needs a usable
// name must also ask isKeyword.
bool isIdentifier(const std::string& text)
{
    if (!isAscii(text))
        return py::str(text).attr("isidentifier")().cast<bool>();
    if (text.empty() || (text[0] >= '0' && text[0] <= '9'))
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

bool isKeyword(const std::string& text)
{
    return py::module_::import("keyword").attr("iskeyword")(text).cast<bool>();
}

// Each part between dots must be an identifier and no keyword, so "PIL.Image" passes while "a..b"
// and empty text fail on their empty part.
bool isDottedName(const std::string& text) { return helper("dotted_name")(text).cast<bool>(); }

bool firstIsUpper(const std::string& text)
{
    if (text.empty())
        return false;
    if (static_cast<unsigned char>(text[0]) < 0x80)
        return text[0] >= 'A' && text[0] <= 'Z';
    // A first byte from 0x80 up is only a piece of a character, so the text is decoded before its
    // first character is judged.
    py::str s(text);
    return s[py::int_(0)].attr("isupper")().cast<bool>();
}

bool firstIsDigit(const std::string& text)
{
    if (text.empty())
        return false;
    if (static_cast<unsigned char>(text[0]) < 0x80)
        return text[0] >= '0' && text[0] <= '9';
    py::str s(text);
    return s[py::int_(0)].attr("isdigit")().cast<bool>();
}

// A whole run becomes one underscore, so "a - b" gives "a_b". Letters outside ASCII count as word
// characters and stay.
std::string replaceNonWordRuns(const std::string& text)
{
    return helpers()["_NON_WORD"].attr("sub")("_", text).cast<std::string>();
}

// Other characters are dropped, not replaced: "a-b" gives "ab".
std::string keepAlnumAndUnderscore(const std::string& text) { return callText("keep_alnum", text); }

// "3D View" becomes "3d_view" and then "n_3d_view", as a name cannot start with a digit; "list"
// becomes "list_var", and an empty name "node". Different names can give the same result, and
// getVariableName adds the number that tells them apart.
std::string sanitizeVariableName(const std::string& nodeName) { return callText("sanitize", nodeName); }

// The flag says whether the script must still bind x. With "x>5", the expression "val" gives "val
// > 5" and false; "a[0]" is no plain name, so the result is "x > 5" and true. A blank condition
// becomes "True".
std::pair<std::string, bool> prettyCondition(const std::string& condition, const std::string& xExpr)
{
    auto result = helper("pretty")(condition, xExpr).cast<py::tuple>();
    return {result[0].cast<std::string>(), result[1].cast<bool>()};
}

// The surrounding quotes are left to the caller. With forFormat, "{a}" becomes "{{a}}", so that
// formatting prints the braces instead of filling them.
std::string escapeInSingleQuotes(const std::string& text, bool forFormat)
{
    return helper("escape_quoted")(text, forFormat).cast<std::string>();
}

// The pattern may match anywhere in the name, in either case, and its first group is the index; a
// name without a match gives nullopt.
std::optional<long long> branchIndexOfPort(const std::string& name)
{
    py::object value = helper("branch_index")(name);
    if (value.is_none())
        return std::nullopt;
    return value.cast<long long>();
}

std::string oneLine(const std::string& text)
{
    // Non-ASCII bytes fail this test whether char is signed or not, being either negative or above
    // 0x7f. The helper then turns "a\nb" into "a b" and writes other unprintable characters as
    // escapes.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c < '\x7f'; });
    return plain ? text : callText("one_line", text);
}

} // namespace plexora::script_bridge::pytext
