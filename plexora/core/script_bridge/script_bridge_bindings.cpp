// The module orvane_ext_plexora.core.script_bridge: both converters and the two file-to-file
// functions.
#include "core/script_bridge/binding_args.hpp"
#include "core/script_bridge/script_bridge.hpp"

namespace py = pybind11;

namespace plexora::script_bridge::bindings {
// Both registrations are only declared here. Each is defined elsewhere and adds its own part to
// the module object that the init block passes in.
void initGraphToCode(py::module_& m);
void initCodeToGraph(py::module_& m);
} // namespace plexora::script_bridge::bindings

PYBIND11_MODULE(script_bridge, m)
{
    using namespace plexora::script_bridge;
    using namespace plexora::script_bridge::bindings;
    m.doc() = "Graph-to-code and code-to-graph conversion of Plexora sessions.";
    // An exception from this call or from either registration below makes the import itself fail.
    pytext::initialize();
    initGraphToCode(m);
    initCodeToGraph(m);
    m.def(
        "graph_to_code",
        [](py::handle jsonPath, py::handle outputPath) {
            // Both arguments become text before a converter exists, so one that argText rejects by
            // raising stops the call before any conversion begins.
            const std::string input = argText(jsonPath, "json_path");
            const std::string output = argText(outputPath, "output_path");
            GraphToCodeConverter().convert(input, output);
        },
        py::arg("json_path"), py::arg("output_path"), "Converts the session file at json_path into a script file.");
    m.def(
        "code_to_graph",
        [](py::handle codePath, py::handle outputPath) {
            const std::string input = argText(codePath, "code_path");
            const std::string output = argText(outputPath, "output_json_path");
            // The converter is a temporary, so no conversion state carries over to the next call.
            CodeToGraphConverter().convert(input, output);
        },
        py::arg("code_path"), py::arg("output_json_path"), "Converts the script at code_path into a session file.");
}
