/*
 * Computes the value of a default from its syntax tree without running the code it came from.
 * evaluate walks the node recursively and accepts constants, containers and arithmetic on numbers;
 * anything else throws Refused, which abandons the whole default and not just the part.
 * evaluateBinary limits the size of integers before and after each operation, so a short text
 * cannot demand a huge computation. literalDefault is the entry point and turns refusals and
 * ordinary Python errors into an empty optional.
 */
#include "core/plugin_api_blocks/literal_default.hpp"

namespace py = pybind11;

namespace plexora::pluginapi {
namespace {

constexpr py::ssize_t kMaxIntegerBits = 4096;

// Thrown for anything outside the accepted forms.
struct Refused {};

// bool is a subclass of int, so True and False count as numbers and "True + 1" gives 2.
bool isNumber(py::handle value)
{
    return PyLong_Check(value.ptr()) || PyFloat_Check(value.ptr()) || PyComplex_Check(value.ptr());
}

// Floats and complex numbers report 0 and so never reach the integer bound.
py::ssize_t bitLength(py::handle value)
{
    return PyLong_Check(value.ptr()) ? value.attr("bit_length")().cast<py::ssize_t>() : 0;
}

bool is(py::handle node, const py::module_& ast, const char* kind) { return py::isinstance(node, ast.attr(kind)); }

py::object evaluate(py::handle node, const py::module_& ast);

py::list evaluateAll(py::handle nodes, const py::module_& ast)
{
    py::list values;
    for (py::handle element : nodes)
        values.append(evaluate(element, ast));
    return values;
}

// Refuses an operation whose integer result could grow past the bound before computing it.
void requireBounded(py::handle op, py::handle left, py::handle right, const py::module_& ast)
{
    const py::ssize_t leftBits = bitLength(left);
    const py::ssize_t rightBits = bitLength(right);
    // A product has at most as many bits as both factors together, so 2048 + 2048 bits still pass.
    if (is(op, ast, "Mult") && leftBits + rightBits > kMaxIntegerBits)
        throw Refused{};
    if (is(op, ast, "Pow") && PyLong_Check(right.ptr())) {
        // This keeps the exponent within 65535 in size, so the conversion to long cannot overflow.
        // It applies to float bases as well.
        if (rightBits > 16)
            throw Refused{};
        const long exponent = right.cast<long>();
        // The estimate is generous: 2 has two bits, so "2**2048" counts as 4096 and passes, while
        // "2**2049" is refused although its result would fit.
        if (PyLong_Check(left.ptr()) && exponent > 0 && leftBits * exponent > kMaxIntegerBits)
            throw Refused{};
    }
}

py::object evaluateBinary(py::handle node, const py::module_& ast)
{
    const py::object op = node.attr("op");
    const py::object left = evaluate(node.attr("left"), ast);
    const py::object right = evaluate(node.attr("right"), ast);
    // Demanding numbers also rules out sequence operations such as repeating a string or joining
    // lists.
    if (!isNumber(left) || !isNumber(right))
        throw Refused{};
    requireBounded(op, left, right, ast);
    const py::module_ operators = py::module_::import("operator");
    static constexpr std::pair<const char*, const char*> kOperations[] = {
        {"Add", "add"}, {"Sub", "sub"}, {"Mult", "mul"}, {"Div", "truediv"},
        {"FloorDiv", "floordiv"}, {"Mod", "mod"}, {"Pow", "pow"}};
    for (const auto& [kind, function] : kOperations)
        if (is(op, ast, kind)) {
            py::object result = operators.attr(function)(left, right);
            // Catches what the check beforehand does not cover, such as a sum that carries into
            // one bit more than the bound.
            if (bitLength(result) > kMaxIntegerBits)
                throw Refused{};
            return result;
        }
    throw Refused{};
}

py::object evaluate(py::handle node, const py::module_& ast)
{
    // Constants of any kind are returned as they are, with no size check; the bound applies to
    // results of arithmetic.
    if (is(node, ast, "Constant"))
        return node.attr("value");
    if (is(node, ast, "Name")) {
        const py::str name = node.attr("id");
        if (name.equal(py::str("None")))
            return py::none();
        if (name.equal(py::str("True")) || name.equal(py::str("False")))
            return py::bool_(name.equal(py::str("True")));
        throw Refused{};
    }
    if (is(node, ast, "Tuple"))
        return py::tuple(evaluateAll(node.attr("elts"), ast));
    if (is(node, ast, "List"))
        return evaluateAll(node.attr("elts"), ast);
    if (is(node, ast, "Set"))
        return py::set(evaluateAll(node.attr("elts"), ast));
    if (is(node, ast, "Dict")) {
        py::dict values;
        const py::list keys(node.attr("keys"));
        const py::list items(node.attr("values"));
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i].is_none())  // `**mapping` inside the literal
                throw Refused{};
            // A repeated key keeps the last value, as in Python. An unhashable key raises
            // TypeError, which refuses the whole default.
            values[evaluate(keys[i], ast)] = evaluate(items[i], ast);
        }
        return values;
    }
    // The parser has no negative constants: "-1" is a minus applied to 1, so signs must be handled
    // here. "not" and "~" are refused.
    if (is(node, ast, "UnaryOp")) {
        const py::object operand = evaluate(node.attr("operand"), ast);
        if (!isNumber(operand))
            throw Refused{};
        if (is(node.attr("op"), ast, "USub"))
            return operand.attr("__neg__")();
        if (is(node.attr("op"), ast, "UAdd"))
            return operand.attr("__pos__")();
        throw Refused{};
    }
    if (is(node, ast, "BinOp"))
        return evaluateBinary(node, ast);
    throw Refused{};
}

} // namespace

// An accepted "None" gives an optional that holds Python None, so callers must test the optional
// itself and not the value. Errors such as division by zero in "1/0" end as an empty optional.
std::optional<py::object> literalDefault(py::handle node)
{
    const py::module_ ast = py::module_::import("ast");
    try {
        return evaluate(node, ast);
    } catch (const Refused&) {
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
    }
    return std::nullopt;
}

} // namespace plexora::pluginapi
