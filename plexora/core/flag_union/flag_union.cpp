/*
 * Reads a field's text as OR-combined flags and builds the integer and its Python source side by
 * side. readFlagUnion splits the text at "|" and resolves each term as an integer or, through
 * namedTerm, as a cv2 constant or a choice member; the first term it cannot resolve ends the
 * reading with nullopt. Folding starts only once all terms are resolved, so a partly readable text
 * gives no partial result.
 */
#include "core/flag_union/flag_union.hpp"

#include "core/flag_union/callable_path.hpp"

#include <vector>

namespace py = pybind11;

namespace plexora::flags {
namespace {

std::string stripped(const std::string& text)
{
    return py::str(text).attr("strip")().cast<std::string>();
}

bool isIdentifier(const std::string& text)
{
    return py::str(text).attr("isidentifier")().cast<bool>();
}

// Decimal digits without a leading zero, or 0x and hex digits.
bool isIntegerTerm(const std::string& term)
{
    const bool hex = term.size() > 2 && term[0] == '0' && (term[1] == 'x' || term[1] == 'X');
    const std::string digits = hex ? term.substr(2) : term;
    // The caller hands the term to Python's int with base 0, which raises for a text such as
    // "010", so a leading zero must be refused here. A bare "0x" fails too: it is too short to
    // count as hex and starts with 0.
    if (digits.empty() || (!hex && digits.size() > 1 && digits[0] == '0'))
        return false;
    for (char c : digits)
        if (!(c >= '0' && c <= '9') && !(hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))))
            return false;
    return true;
}

// Python's bool is a subclass of int, so True would pass the first test alone.
bool isInteger(py::handle value) { return PyLong_Check(value.ptr()) && !PyBool_Check(value.ptr()); }

// A named term's value and its source, or nullopt when the name stands for nothing here.
std::optional<FlagUnion> namedTerm(const std::string& name, const std::string& callPath, const MemberValue& member)
{
    if (isOpenCvCall(callPath))
        if (std::optional<py::object> constant = opencvConstant(name))
            return FlagUnion{std::move(*constant), "cv2." + name};
    std::optional<py::object> value = member(name);
    if (!value || !isInteger(*value))
        return std::nullopt;
    // Written as the plain integer (an IntEnum member's repr is no source).
    const py::object plain = py::reinterpret_steal<py::object>(PyNumber_Long(value->ptr()));
    if (!plain)
        throw py::error_already_set();
    std::string source = py::repr(plain).cast<std::string>();
    // The value stays the member's own object while the source is its plain number, so a member
    // worth -1 is written "-1".
    return FlagUnion{std::move(*value), std::move(source)};
}

} // namespace

bool isOpenCvCall(const std::string& callPath) { return callPath.starts_with("cv2."); }

bool isConstantName(const std::string& name)
{
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'Z')
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

std::optional<py::object> opencvConstant(const std::string& name)
{
    // Testing the spelling first keeps an ordinary word from importing cv2.
    if (!isConstantName(name))
        return std::nullopt;
    py::object cv2;
    try {
        cv2 = py::module_::import("cv2");
    } catch (const py::error_already_set& error) {
        if (!error.matches(PyExc_ImportError))
            throw;
        return std::nullopt;
    }
    py::object value = py::getattr(cv2, name.c_str(), py::none());
    // The exact test drops the None of a missing attribute as well as bools and int subclasses.
    if (!PyLong_CheckExact(value.ptr()))
        return std::nullopt;
    return value;
}

std::optional<FlagUnion> readFlagUnion(const std::string& text, const std::string& callPath, const MemberValue& member)
{
    const std::string whole = stripped(text);
    if (whole.find('|') == std::string::npos && whole.find('.') == std::string::npos)
        return std::nullopt;
    const std::string module = modulePathOf(callPath);
    const std::string package = module.substr(0, module.find('.'));
    std::vector<FlagUnion> terms;
    bool named = false;
    for (std::size_t begin = 0;;) {
        const std::size_t bar = whole.find('|', begin);
        const std::string term = stripped(whole.substr(begin, bar == std::string::npos ? std::string::npos : bar - begin));
        if (isIntegerTerm(term)) {
            terms.push_back({py::module_::import("builtins").attr("int")(py::str(term), 0), term});
        } else {
            std::string name = term;
            if (const std::size_t dot = term.rfind('.'); dot != std::string::npos) {
                const std::string prefix = term.substr(0, dot);
                // The empty check matters for ".NAME", whose empty prefix would otherwise equal an
                // empty module path.
                if (module.empty() || (prefix != module && prefix != package))
                    return std::nullopt;
                name = term.substr(dot + 1);
            }
            // An empty term, as after the last bar of "A |", is no identifier and ends the reading
            // here.
            if (!isIdentifier(name))
                return std::nullopt;
            std::optional<FlagUnion> resolved = namedTerm(name, callPath, member);
            if (!resolved)
                return std::nullopt;
            terms.push_back(std::move(*resolved));
            named = true;
        }
        if (bar == std::string::npos)
            break;
        begin = bar + 1;
    }
    if (!named)
        return std::nullopt;
    FlagUnion combined = std::move(terms.front());
    for (std::size_t i = 1; i < terms.size(); ++i) {
        // PyNumber_Or returns a new reference, or null with a Python error set. INTER_LINEAR (1)
        // and WARP_INVERSE_MAP (16) give 17, with both cv2 names kept in the expression.
        PyObject* both = PyNumber_Or(combined.value.ptr(), terms[i].value.ptr());
        if (!both)
            throw py::error_already_set();
        combined.value = py::reinterpret_steal<py::object>(both);
        combined.expression += " | " + terms[i].expression;
    }
    return combined;
}

} // namespace plexora::flags
