/*
 * Reads parameter lists out of docstrings and decides when such a list should replace an
 * introspected signature. A docstring is searched for the function's call line, the text between
 * its parentheses is split at top-level commas, and each piece is reduced to a token of the form
 * name or name=default, with the default rewritten as Python source. The signature check runs that
 * same parse and compares counts of named parameters, so both views of a docstring agree. A
 * separate, simpler reader handles first lines that end in an arrow and returns bare names. The
 * functions keep no state between calls, but work through Python objects and the re module, so
 * they need the GIL.
 */
#include "core/library_binder/signature_recovery.hpp"
#include "core/library_binder/text_helpers.hpp"

#include "support/py_convert.hpp"

#include <array>
#include <string>
#include <vector>

namespace py = pybind11;

namespace plexora::binder {
namespace {

// Covers ASCII letters, digits and underscores only, and has no group of its own, so findall
// returns whole names.
constexpr const char* kIdentifier = "[A-Za-z_][A-Za-z0-9_]*";
// The name of a parameter documented as a parenthesised group (numpy's own name for it).
constexpr const char* kSequenceName = "seq";

// The bound functions take plain handles, which accept objects of every type, so this check is
// what turns a wrong argument into a TypeError that names it.
void requireText(py::handle value, const char* argName)
{
    if (!PyUnicode_Check(value.ptr()))
        throw py::type_error(std::string(argName) + " must be str, not "
                             + py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
}

py::module_ re() { return py::module_::import("re"); }

py::str stripped(py::handle text) { return text.attr("strip")(); }

bool contains(py::handle text, const char* part) { return text.attr("__contains__")(part).cast<bool>(); }

// One documented parameter: its text (square brackets dropped, whitespace runs made one space,
// stripped) and whether it stands inside the square brackets that mark optional parameters.
struct DocumentedPiece {
    py::str text;
    bool optional = false;
};

// Splits a call line's parameter text at commas outside () and {}. A "[" opens an optional group
// unless the piece it stands in already has its "=" and no comma follows it (then it belongs to a
// default value, "holidays=[]"); "]"
// closes the innermost open bracket of either kind. A piece is optional when it begins inside an
// optional group: "a[, b[, c]]" gives a, then b and c optional.
std::vector<DocumentedPiece> splitDocumentedParams(const std::u32string& chars)
{
    // The pieces come back in order and may have empty text, for example after a trailing comma
    // followed by a space; the caller skips those.
    std::vector<DocumentedPiece> pieces;
    std::u32string current;
    bool currentOptional = false;
    bool started = false;
    bool inDefault = false;
    int paren = 0;
    int brace = 0;
    std::vector<bool> openBrackets; // true: an optional group
    int optionalDepth = 0;
    // Resets only what belongs to one piece. The bracket stack and optionalDepth must survive the
    // comma, because a group can span several pieces: in "a[, b, c]" both b and c begin at depth 1
    // and are optional.
    auto push = [&] {
        py::str text = py::module_::import("re").attr("sub")("\\s+", " ", py::cast(current));
        pieces.push_back({stripped(text), currentOptional});
        current.clear();
        started = false;
        inDefault = false;
        currentOptional = false;
    };
    for (std::size_t at = 0; at < chars.size(); ++at) {
        const char32_t ch = chars[at];
        // A closer without an opener is ignored. A count below zero would fail the "== 0" tests
        // further down, and no later comma would split.
        switch (ch) {
        case U'(': ++paren; break;
        case U')': if (paren > 0) --paren; break;
        case U'{': ++brace; break;
        case U'}': if (brace > 0) --brace; break;
        default: break;
        }
        if (ch == U'[') {
            // "[, name" opens an optional group even right after a default ("subok=True[, axes]").
            std::size_t next = at + 1;
            while (next < chars.size() && (chars[next] == U' ' || chars[next] == U'\t' || chars[next] == U'\n'))
                ++next;
            // In "holidays=[]" the next character is "]", so the bracket belongs to the default;
            // in "subok=True[, axes]" it is a comma, so a group opens although inDefault is still
            // set.
            const bool listsMore = next < chars.size() && chars[next] == U',';
            const bool optional = (!inDefault || listsMore) && paren == 0 && brace == 0;
            // Brackets inside defaults or parentheses are pushed as well, so that each "]" pops
            // its own opener and optionalDepth falls only when an optional group really closes.
            openBrackets.push_back(optional);
            optionalDepth += optional ? 1 : 0;
            continue;
        }
        if (ch == U']') {
            if (!openBrackets.empty()) {
                optionalDepth -= openBrackets.back() ? 1 : 0;
                openBrackets.pop_back();
            }
            continue;
        }
        // Square brackets do not hold back a split, since the commas of optional groups stand
        // inside them.
        if (ch == U',' && paren == 0 && brace == 0) {
            push();
            continue;
        }
        // The state is taken at the first visible character, not at the comma: in "a[, b]" the
        // bracket opens while a is still the current piece, and a must stay required.
        if (!started && ch != U' ' && ch != U'\t' && ch != U'\n' && ch != U'\r') {
            started = true;
            currentOptional = optionalDepth > 0;
        }
        if (ch == U'=')
            inDefault = true;
        current.push_back(ch);
    }
    // The last piece has no comma after it to push it.
    if (!current.empty())
        push();
    return pieces;
}

// The name part of a token: the text before its first "=", stripped.
py::str baseName(py::handle token) { return stripped(token.attr("split")("=", 1)[py::int_(0)]); }

bool isVariadicOrMarker(py::handle token) { return token.equal(py::str("/")) || startsWith(token, "*"); }

} // namespace

// True when the signature says nothing about the parameters: it is None, cannot be read, or holds
// only *args and **kwargs. An empty parameter list gives false, because it states that the
// callable takes no arguments.
bool isGenericVarargsSignature(py::handle sig)
{
    if (sig.is_none())
        return true;
    py::list parameters;
    try {
        parameters = py::list(sig.attr("parameters").attr("values")());
    } catch (py::error_already_set&) {
        return true;
    }
    if (parameters.empty())
        return false;
    py::object kind = py::module_::import("inspect").attr("Parameter");
    for (py::handle parameter : parameters) {
        py::object k = parameter.attr("kind");
        if (!k.equal(kind.attr("VAR_POSITIONAL")) && !k.equal(kind.attr("VAR_KEYWORD")))
            return false;
    }
    return true;
}

// The documentation wins only if it names strictly more parameters. For a signature (x, *args)
// named is 1, so a documented "f(x, y, z)" with 3 is preferred, while "f(x)" with 1 leaves the
// signature in use.
bool shouldPreferDocstringSignature(py::handle metadata)
{
    py::object sig = py::getattr(metadata, "signature", py::none());
    if (isGenericVarargsSignature(sig))
        return true;
    py::list parameters;
    try {
        parameters = py::list(sig.attr("parameters").attr("values")());
    } catch (py::error_already_set&) {
        return true;
    }
    py::object kind = py::module_::import("inspect").attr("Parameter");
    long long named = 0;
    bool variadic = false;
    for (py::handle parameter : parameters) {
        py::object k = parameter.attr("kind");
        if (k.equal(kind.attr("VAR_POSITIONAL")) || k.equal(kind.attr("VAR_KEYWORD")))
            variadic = true;
        else
            ++named;
    }
    // Without *args or **kwargs the signature already lists every parameter, so the docstring is
    // not consulted.
    if (!variadic)
        return false;
    // Values that are not text become empty here, since the parser raises TypeError for them. An
    // empty docstring then yields None tokens, a count of 0 and the answer false.
    auto textOrEmpty = [](py::object value) {
        return value.is_none() || !PyUnicode_Check(value.ptr()) || py::len(value) == 0 ? py::str("") : py::str(value);
    };
    py::object tokens = parseSignatureFromDocstring(textOrEmpty(py::getattr(metadata, "name", py::none())),
                                                    textOrEmpty(py::getattr(metadata, "docstring", py::none())));
    return countDocstringNamedParams(tokens) > named;
}

// Tokens with defaults count too: x, /, *args and out=None give 2. None, meaning no call line was
// found, gives 0.
long long countDocstringNamedParams(py::handle tokens)
{
    if (tokens.is_none())
        return 0;
    if (!PyList_Check(tokens.ptr()))
        throw py::type_error("tokens must be a list or None");
    long long count = 0;
    for (py::handle token : tokens)
        if (py::len(token) > 0 && !isVariadicOrMarker(token))
            ++count;
    return count;
}

// Leaves tokens as None when no complete call line is found, and as an empty list when the call
// line has no parameters; callers treat the two differently. The vectors optional, sequence and
// formerNames run parallel to tokens, so every token appended needs one entry in each.
DocumentedParameters parseDocumentedParameters(py::handle funcName, py::handle docstring)
{
    requireText(funcName, "func_name");
    requireText(docstring, "docstring");
    DocumentedParameters result;
    if (py::len(docstring) == 0 || py::len(stripped(docstring)) == 0)
        return result;

    // The name must start the docstring or follow a line break, apart from whitespace, so a
    // mention in the middle of a sentence is not taken for the call line. Escaping makes the dot
    // in a name like "ORB.create" match literally.
    py::object pattern = py::str("(?:^|\\n)\\s*") + re().attr("escape")(funcName) + py::str("\\s*\\(");
    py::object match = re().attr("search")(pattern, docstring);
    if (match.is_none())
        return result;
    const auto start = docstring.attr("find")("(", match.attr("start")()).cast<long long>();
    if (start < 0)
        return result;

    // Python's find counts code points, so the text is scanned as UTF-32. In UTF-8 the offset
    // would be wrong after any non-ASCII character.
    const std::u32string text = docstring.cast<std::u32string>();
    long long depth = 0;
    long long end = -1;
    for (std::size_t i = static_cast<std::size_t>(start); i < text.size(); ++i) {
        // Depth is 1 after the opening parenthesis. In "f(shape=(2, 3), k=1)" the inner pair
        // raises it to 2 and back to 1, so only the last ")" ends the list.
        if (text[i] == U'(')
            ++depth;
        else if (text[i] == U')' && --depth == 0) {
            end = static_cast<long long>(i);
            break;
        }
    }
    if (end < 0)
        return result;
    const std::u32string inner = text.substr(static_cast<std::size_t>(start) + 1, static_cast<std::size_t>(end - start - 1));
    py::list tokens;
    // Both names refer to the same Python list, so the tokens appended below show up in the
    // result, and returning early leaves an empty list rather than None.
    result.tokens = tokens;
    if (py::len(stripped(py::cast(inner))) == 0)
        return result;

    // Names must be unique in the generated list, so repeats get a number: "x, x, x=1" becomes x,
    // x_2, x_3=1. Markers and starred tokens take no part in this.
    py::set seen;
    bool keywordOnly = false;
    for (const DocumentedPiece& piece : splitDocumentedParams(inner)) {
        if (py::len(piece.text) == 0)
            continue;
        // The bare star is not kept as a token. Its effect is carried by giving later parameters
        // without a default "=None", so "a, *, b" becomes a, b=None.
        if (piece.text.equal(py::str("*"))) {
            keywordOnly = true;
            continue;
        }
        // "(a1, a2, ...)": the elements of one sequence argument, not parameters of their own.
        const bool sequence = startsWith(piece.text, "(");
        py::object token = sequence ? py::str(kSequenceName) : normalizeTypedParamToken(piece.text);
        // A piece without an identifier, such as "...", is dropped here, before anything is
        // appended, which keeps the parallel vectors aligned.
        if (token.is_none() || py::len(token) == 0)
            continue;
        if (!isVariadicOrMarker(token)) {
            py::str name = baseName(token);
            if (seen.contains(name)) {
                long long suffix = 2;
                py::str renamed = name + py::str("_" + std::to_string(suffix));
                while (seen.contains(renamed))
                    renamed = name + py::str("_" + std::to_string(++suffix));
                py::list parts = token.attr("split")("=", 1);
                token = py::len(parts) > 1 ? py::object(renamed + py::str("=") + py::str(parts[1])) : py::object(renamed);
                name = renamed;
            }
            seen.add(name);
        }
        if (keywordOnly && !contains(token, "=") && !startsWith(token, "*"))
            token = token + py::str("=None");
        tokens.append(token);
        result.optional.push_back(piece.optional && !isVariadicOrMarker(token));
        result.sequence.push_back(sequence);
        // For "(a1, a2, ...)" the token is seq and the former name is a2, the last identifier in
        // the group. Other parameters get None.
        result.formerNames.push_back(sequence ? normalizeTypedParamToken(piece.text) : py::object(py::none()));
    }
    return result;
}

py::object parseSignatureFromDocstring(py::handle funcName, py::handle docstring)
{
    return parseDocumentedParameters(funcName, docstring).tokens;
}

// Reduces a typed declaration to its name and default: "float alpha = 1.0" becomes alpha=1.0.
// Markers and starred tokens pass through unchanged, and None means that no name was found.
py::object normalizeTypedParamToken(py::handle tok)
{
    requireText(tok, "tok");
    py::str raw = stripped(tok);
    if (py::len(raw) == 0)
        return py::none();
    if (isVariadicOrMarker(raw))
        return raw;
    py::str left = raw;
    py::object defaultText = py::none();
    if (contains(raw, "=")) {
        // Splitting once, at the first "=", keeps a default that itself contains "=" in one piece.
        py::list parts = raw.attr("split")("=", 1);
        left = stripped(parts[0]);
        defaultText = stripped(parts[1]);
    }
    py::list identifiers = re().attr("findall")(kIdentifier, left);
    if (identifiers.empty())
        return py::none();
    // In a C-style declaration the type comes first, so the last identifier is the parameter's
    // name.
    py::str name = identifiers[identifiers.size() - 1];
    if (defaultText.is_none())
        return name;
    // The marker is kept instead of being sanitized to None, because buildParameterList uses it to
    // leave the argument out of the call while it is None.
    if (py::len(defaultText) == 0 || defaultText.equal(py::str("<no value>")))
        return name + py::str("=<no value>");
    return name + py::str("=") + sanitizeDocstringDefault(defaultText);
}

// Gives text that can stand as a default in Python source. Literals stay as written, and other
// words are quoted, so a bare K becomes the string 'K'.
py::str sanitizeDocstringDefault(py::handle defaultVal)
{
    requireText(defaultVal, "default_val");
    const py::str none("None");
    if (py::len(defaultVal) == 0 || defaultVal.equal(py::str("<no value>")))
        return none;
    if (!re().attr("match")("^(func|op)\\d+$", defaultVal).is_none())
        return none;
    // C++ expressions such as "cv::Mat()" and object representations such as "<class 'float'>"
    // have no usable source form, and quoting them would pass a meaningless string. Both angle
    // brackets are required, so a lone "<" does not count.
    if (contains(defaultVal, "::") || (contains(defaultVal, "<") && contains(defaultVal, ">")))
        return none;
    if (literalEval(defaultVal.cast<std::string>()))
        return py::reinterpret_borrow<py::str>(defaultVal);
    return py::repr(defaultVal);
}

// Reads only the first line, which must contain the arrow. "resize(src, dsize[, dst[, fx]]) ->
// dst" gives src, dsize, dst, fx, without recording which are optional. None means no match; an
// empty list means no parameters.
py::object parseOpencvSignature(py::handle funcName, py::handle docstring)
{
    requireText(funcName, "func_name");
    requireText(docstring, "docstring");
    if (py::len(docstring) == 0)
        return py::none();
    py::str firstLine = stripped(docstring.attr("split")("\n", 1)[py::int_(0)]);
    py::object pattern = re().attr("escape")(funcName) + py::str("\\s*\\(([^)]*)\\)\\s*->");
    py::object match = re().attr("match")(pattern, firstLine);
    if (match.is_none())
        return py::none();
    py::list names;
    py::str params = match.attr("group")(1);
    params = re().attr("sub")("[\\[\\]]", "", params);
    if (py::len(stripped(params)) == 0)
        return names;
    for (py::handle part : params.attr("split")(",")) {
        py::str piece = stripped(part);
        if (py::len(piece) == 0)
            continue;
        py::object identifier = re().attr("match")(py::str("(") + py::str(kIdentifier) + py::str(")"), piece);
        if (!identifier.is_none())
            names.append(identifier.attr("group")(1));
    }
    return names;
}

// Holds for module paths that begin with cv2, submodules included. Names are compared exactly and
// by case, so R matches but r does not.
bool shouldDefaultToNoneForCv2(py::handle paramName, py::handle modulePath)
{
    requireText(paramName, "param_name");
    requireText(modulePath, "module_path");
    if (!startsWith(modulePath, "cv2"))
        return false;
    static constexpr std::array<const char*, 14> kNoneDefaults{
        "dst", "out", "mask", "stream", "rvec", "tvec", "cameraMatrix", "distCoeffs", "R", "P", "Q",
        "newCameraMatrix", "map1", "map2"};
    const std::string name = paramName.cast<std::string>();
    for (const char* candidate : kNoneDefaults)
        if (name == candidate)
            return true;
    return false;
}

// None means that the name is not a receiver; the parameter list builder relies on this both to
// rename a parameter and to test for a receiver.
py::object renameMethodReceiver(py::handle name)
{
    requireText(name, "name");
    if (name.equal(py::str("self")))
        return py::str("obj");
    if (name.equal(py::str("cls")))
        return py::str("cls_arg");
    return py::none();
}

// The documentation path skips these names, so they never become inputs of a node.
py::frozenset ufuncInternalParams()
{
    return py::frozenset(py::make_tuple("signature", "extobj"));
}

void registerSignatureRecovery(py::module_& module)
{
    module.attr("_UFUNC_INTERNAL_PARAMS") = ufuncInternalParams();
    module.def("_is_generic_varargs_signature", &isGenericVarargsSignature, py::arg("sig"));
    module.def("_should_prefer_docstring_signature", &shouldPreferDocstringSignature, py::arg("metadata"));
    module.def("_count_docstring_named_params", &countDocstringNamedParams, py::arg("tokens"));
    module.def("parse_signature_from_docstring", &parseSignatureFromDocstring, py::arg("func_name"), py::arg("docstring"));
    module.def("_normalize_typed_param_token", &normalizeTypedParamToken, py::arg("tok"));
    module.def("_sanitize_docstring_default", &sanitizeDocstringDefault, py::arg("default_val"));
    module.def("parse_opencv_signature", &parseOpencvSignature, py::arg("func_name"), py::arg("docstring"));
    module.def("should_default_to_none_for_cv2", &shouldDefaultToNoneForCv2, py::arg("param_name"), py::arg("module_path"));
    module.def("_rename_method_receiver", &renameMethodReceiver, py::arg("name"));
}

} // namespace plexora::binder
