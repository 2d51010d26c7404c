// Python face of CodeToGraphConverter and of the two file-to-file module functions.
#include "core/script_bridge/binding_args.hpp"
#include "core/script_bridge/code_to_graph_converter.hpp"

namespace py = pybind11;

namespace plexora::script_bridge::bindings {
namespace {

using CodeToGraph = CodeToGraphConverter;

// Registers CodeToGraphConverter as a Python class. initCodeToGraph creates the class object and
// hands the same reference to bindParsers, bindCreators and bindConverterState, which add the
// parsing steps, the node-building steps and the read-only state. Most lambdas take raw Python
// handles, check them with helpers such as argText and argAst, and pass the result on to the C++
// method. All calls on one Python instance work on the same converter, so the properties show what
// earlier calls have built up.
void bindParsers(py::class_<CodeToGraph>& cls)
{
    cls.def(
        "_parse_code", [](CodeToGraph& self, py::handle code) { self.parseCode(argText(code, "code")); }, py::arg("code"));
    cls.def(
        "_parse_function_body",
        [](CodeToGraph& self, py::handle statements) {
            // Checked here by hand, as the statements go on as a Python object. Subclasses of list
            // pass; a tuple or other sequence raises TypeError before any statement is parsed.
            if (!PyList_Check(statements.ptr()))
                throw py::type_error("argument 'statements' must be list");
            self.parseFunctionBody(statements);
        },
        py::arg("statements"));
    // The second text given to argAst is the argument name and the third the Python ast class
    // expected, here Assign. Both must stay in step with the py::arg name and with what the parse
    // method handles.
    cls.def(
        "_parse_assignment", [](CodeToGraph& self, py::handle node) { self.parseAssignment(argAst(node, "node", "Assign")); },
        py::arg("node"));
    cls.def(
        "_parse_function_call",
        [](CodeToGraph& self, py::handle node) { self.parseFunctionCall(argAst(node, "node", "Call")); }, py::arg("node"));
    cls.def(
        "_parse_if_statement", [](CodeToGraph& self, py::handle node) { self.parseIfStatement(argAst(node, "node", "If")); },
        py::arg("node"));
    cls.def(
        "_parse_for_loop", [](CodeToGraph& self, py::handle node) { self.parseForLoop(argAst(node, "node", "For")); },
        py::arg("node"));
    // Needs no converter state, so the instance is accepted and ignored; it is there because
    // Python passes it to a method. The class asked for is expr, the base of Python's expression
    // nodes, not one concrete kind.
    cls.def(
        "_get_function_name",
        [](CodeToGraph&, py::handle node) { return CodeToGraph::getFunctionName(argAst(node, "node", "expr")); },
        py::arg("node"));
}

void bindCreators(py::class_<CodeToGraph>& cls)
{
    // The name is turned into text, but the value node is handed over as it came, without a check
    // of its type at this level.
    cls.def(
        "_create_var_node",
        [](CodeToGraph& self, py::handle name, py::handle value) { self.createVarNode(argText(name, "var_name"), value); },
        py::arg("var_name"), py::arg("value_node"));
    cls.def(
        "_create_print_node",
        [](CodeToGraph& self, py::handle call) { self.createPrintNode(argAst(call, "call_node", "Call")); },
        py::arg("call_node"));
    // The whole list is converted to C++ strings before the converter is called.
    cls.def(
        "_create_ifelse_node",
        [](CodeToGraph& self, py::handle statements) { self.createIfelseNode(argTextList(statements, "statements")); },
        py::arg("statements"));
    cls.def(
        "_create_forloop_node",
        [](CodeToGraph& self, py::handle loopVar, py::handle iterable) {
            self.createForloopNode(argText(loopVar, "loop_var"), argText(iterable, "iterable"));
        },
        py::arg("loop_var"), py::arg("iterable"));
    cls.def(
        "_create_dialog_node",
        [](CodeToGraph& self, py::handle name, py::handle func) {
            self.createDialogNode(argText(name, "var_name"), argText(func, "func_name"));
        },
        py::arg("var_name"), py::arg("func_name"));
    cls.def(
        "_create_function_node",
        [](CodeToGraph& self, py::handle name, py::handle func, py::handle call) {
            self.createFunctionNode(argText(name, "var_name"), argText(func, "func_name"),
                                    argAst(call, "call_node", "Call"));
        },
        py::arg("var_name"), py::arg("func_name"), py::arg("call_node"));
    // Four arguments in the order source node, source port, target node, target port. The py::arg
    // names follow the lambda's parameters by position, so swapping one without the other would
    // make keyword calls connect the wrong ends.
    cls.def(
        "_create_connection",
        [](CodeToGraph& self, py::handle fromNode, py::handle fromPort, py::handle toNode, py::handle toPort) {
            self.createConnection(argText(fromNode, "from_node"), argText(fromPort, "from_port"),
                                  argText(toNode, "to_node"), argText(toPort, "to_port"));
        },
        py::arg("from_node"), py::arg("from_port"), py::arg("to_node"), py::arg("to_port"));
    // Bound directly to the member function, since there are no arguments to check or convert.
    cls.def("_generate_node_id", &CodeToGraph::generateNodeId);
}

void bindConverterState(py::class_<CodeToGraph>& cls)
{
    // Each read converts the current state into new Python objects. Changing the returned value
    // does not reach the converter, and a value fetched earlier does not follow later parsing.
    cls.def_property_readonly("nodes", [](CodeToGraph& self) { return jsonToPython(Json(self.nodes())); });
    cls.def_property_readonly("connections", [](CodeToGraph& self) { return jsonToPython(Json(self.connections())); });
    cls.def_property_readonly("node_counter", [](CodeToGraph& self) { return self.nodeCounter(); });
    // Built by hand as a new list on each access, keeping the order in which leftOut holds its
    // lines.
    cls.def_property_readonly("left_out", [](CodeToGraph& self) {
        py::list lines;
        for (const std::string& line : self.leftOut())
            lines.append(py::str(line));
        return lines;
    }, "What the conversion passed over, one line each, in script order.");
    cls.def_property_readonly("variable_to_node", [](CodeToGraph& self) {
        py::dict result;
        for (const auto& [name, id] : self.variableToNode())
            result[py::str(name)] = py::str(id);
        return result;
    });
}

} // namespace

// Has to be called while the module is being set up, since it adds the class to m. Python creates
// and owns the instances.
void initCodeToGraph(py::module_& m)
{
    py::class_<CodeToGraph> cls(m, "CodeToGraphConverter",
                              "Converts Python code back into a node-graph session.\n\n"
                              "Parses the code and rebuilds the node-graph structure from the statements of its\n"
                              "main function; the code is never run.");
    // The constructor takes nothing; input arrives through convert or through the single steps.
    cls.def(py::init<>());
    cls.def(
        "convert",
        [](CodeToGraph& self, py::handle codePath, py::handle outputPath) {
            // Both paths are checked and converted before convert starts, so a wrong argument type
            // is reported before the conversion begins.
            self.convert(argText(codePath, "code_path"), argText(outputPath, "output_json_path"));
        },
        py::arg("code_path"), py::arg("output_json_path"), "Converts a script file into a session file.");
    bindParsers(cls);
    bindCreators(cls);
    bindConverterState(cls);
}

} // namespace plexora::script_bridge::bindings
