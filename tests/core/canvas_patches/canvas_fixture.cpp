/*
 * Supplies the Python side and the graph setup that the canvas tests share. Small embedded scripts
 * create a logging handler that collects entries in a list and a fake layout module that counts
 * its calls. Both keep their state in Python objects, which the C++ functions read back on
 * request. The fake module lives in sys.modules, so it stays until it is provided again or
 * blocked, independent of a single graph fixture.
 */
#include "canvas_fixture.hpp"

#include <pybind11/stl.h>

namespace py = pybind11;

namespace canvastest {

namespace {

const char* const kArrangeModule = "orvane_ext_plexora.core.canvas_arrange";

py::dict freshScope()
{
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    return scope;
}

py::object makeHandler()
{
    // One dict serves as globals and locals, because the methods defined in the script look up
    // names such as logging in the globals.
    py::dict scope = freshScope();
    py::exec(R"(
import logging
class _Capture(logging.Handler):
    def __init__(self):
        super().__init__(logging.DEBUG)
        self.records = []
    def emit(self, record):
        self.records.append((record.levelname, record.getMessage()))
handler = _Capture()
)",
             scope, scope);
    return scope["handler"];
}

} // namespace

LogCapture::LogCapture()
    : m_handler(makeHandler())
{
    py::object root = py::module_::import("logging").attr("getLogger")();
    // Level 10 is DEBUG. The root logger starts at WARNING, which would drop debug entries before
    // they reach the handler.
    root.attr("setLevel")(10);
    root.attr("addHandler")(m_handler);
}

LogCapture::~LogCapture()
{
    py::module_::import("logging").attr("getLogger")().attr("removeHandler")(m_handler);
}

std::vector<std::pair<std::string, std::string>> LogCapture::records() const
{
    // The cast copies the list, so a result already fetched is unaffected by later entries or by
    // clear().
    return m_handler.attr("records").cast<std::vector<std::pair<std::string, std::string>>>();
}

std::vector<std::string> LogCapture::messages(const std::string& level) const
{
    std::vector<std::string> result;
    for (const auto& [name, message] : records()) {
        if (name == level)
            result.push_back(message);
    }
    return result;
}

void LogCapture::clear()
{
    m_handler.attr("records").attr("clear")();
}

void provideCanvasArrange(bool available)
{
    // Providing the module again builds a new one, so its call count restarts at 0.
    py::dict scope = freshScope();
    scope["name"] = kArrangeModule;
    scope["available"] = available;
    py::exec(R"(
import sys, types
if available:
    module = types.ModuleType(name)
    module.calls = 0
    def patch_nodegraph_auto_layout():
        module.calls += 1
    module.patch_nodegraph_auto_layout = patch_nodegraph_auto_layout
    sys.modules[name] = module
else:
    # A None entry makes the import fail, as for a module that is not there.
    sys.modules[name] = None
)",
             scope, scope);
}

int canvasArrangeCalls()
{
    // Looks the module up without importing it, so an absent entry and a blocking None entry both
    // count as 0 calls.
    py::object module = py::module_::import("sys").attr("modules").attr("get")(kArrangeModule);
    return module.is_none() ? 0 : module.attr("calls").cast<int>();
}

void GraphTest::SetUp()
{
    graph = std::make_unique<nodegraph::NodeGraph>();
    graph->register_node<TwoInNode>();
    graph->register_node<BareNode>();
    viewer = graph->viewer();
    ASSERT_NE(viewer, nullptr);
    viewer->resize(800, 500);
    viewer->show();
    QApplication::processEvents();
}

nodegraph::BaseNode* GraphTest::make(const nodegraph::NodeType& type, const QString& name, QPointF pos)
{
    return graph->create_node(type.type(), name, false, pos);
}

} // namespace canvastest
