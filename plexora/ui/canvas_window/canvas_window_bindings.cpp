// Python face of the editor window: `Plexora(parent=None, app_context=None, hotkey_path=None,
// enable_auto_wrapper=True, enable_async_loading=True, enable_custom_nodes=True)`, as the host
// creates it, plus the operations a console script uses to drive the editor. Nodes stay C++: the
// face takes and returns node ids, type strings, port names and Python values. Errors raise
// Python exceptions that name what was wrong (unknown id, type, port or property); while a graph
// is being loaded, the operations that reach it raise RuntimeError.
//
// Module set-up: loading the module puts the canvas adaptation in force and settles the host's
// docstring highlighter once.

#include "ui/canvas_window/canvas_window.hpp"

#include "ui/canvas_window/host_highlighter.hpp"
#include "ui/canvas_window/safe_properties_bin.hpp"
#include "ui/canvas_window/screen_report.hpp"
#include "ui/canvas_window/window_support.hpp"

#include "core/callableblock/callable_block.hpp"
#include "core/canvas_patches/canvas_patches.hpp"
#include "core/stdblocks/builtin_node.hpp"
#include "support/graph_prompts.hpp"
#include "support/qt_text.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/placeholder_node.hpp"
#include "nodegraph/progress/graph_build.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <QAbstractButton>
#include <QPushButton>
#include <QUndoStack>
#include <QStatusBar>

#include <chrono>
#include <optional>

namespace py = pybind11;
using plexora::ui::NodeClassList;
using plexora::ui::Plexora;

namespace {

using nodegraph::BaseNode;
using plexora::callable::CallableBlock;
using plexora::pyText;
using plexora::stdblocks::propertyToPython;

QString qtext(const std::string& value) { return QString::fromStdString(value); }

// A call that reaches the graph, or runs events as a command does, is refused (RuntimeError)
// while a graph is being loaded: it would meet the graph half made. A load answers the window
// system meanwhile, so a queued call or another thread may call in.
struct NotDuringLoad {
    NotDuringLoad() { nodegraph::GraphBuild::refuseWhileActive(); }
};
using GraphCall = py::call_guard<NotDuringLoad>;

// Property values are JSON values: they cross to and from Python through Python's json module
// (the reading direction is the built-in nodes' propertyToPython).
nodegraph::PropertyValue propertyFromPython(py::handle value)
{
    const std::string dumped = py::module_::import("json").attr("dumps")(value).cast<std::string>();
    return nodegraph::PropertyValue::parse(dumped);
}

BaseNode* nodeById(Plexora& window, const std::string& id)
{
    BaseNode* node = window.graph()->get_node_by_id(qtext(id));
    if (!node)
        throw py::key_error("Unknown node id: '" + id + "'");
    return node;
}

CallableBlock* functionNode(Plexora& window, const std::string& id, const char* what)
{
    auto* block = dynamic_cast<CallableBlock*>(nodeById(window, id));
    if (!block)
        throw py::value_error("Node '" + id + "' is not a function node and has no " + what);
    return block;
}

nodegraph::Port* port(BaseNode* node, const std::string& name, bool output)
{
    nodegraph::Port* found = output ? node->get_output(qtext(name)) : node->get_input(qtext(name));
    if (!found)
        throw py::value_error("Node '" + node->id().toStdString() + "' has no " + (output ? "output" : "input")
                              + " port '" + name + "'");
    return found;
}

// The button text a user reads: without mnemonic marks.
QString buttonLabel(const QAbstractButton& button)
{
    QString text = button.text();
    return text.remove(QLatin1Char('&')).trimmed();
}

// Whether `label` names the button: its text, or its text before a state in brackets
// ("AutoRun" for "AutoRun (off)").
bool labelMatches(const QString& text, const QString& label)
{
    if (text == label)
        return true;
    const qsizetype bracket = text.indexOf(QLatin1String(" ("));
    return bracket > 0 && text.endsWith(QLatin1Char(')')) && text.left(bracket) == label;
}

// The node's buttons a user can press now (shown and enabled), in widget order.
std::vector<QAbstractButton*> pressableButtons(BaseNode* node)
{
    std::vector<QAbstractButton*> buttons;
    for (const QString& name : node->widgets()) {
        nodegraph::NodeBaseWidget* widget = node->get_widget(name);
        QWidget* inner = widget ? widget->get_custom_widget() : nullptr;
        if (!inner || !widget->isVisible() || inner->isHidden())
            continue;
        QList<QAbstractButton*> found = inner->findChildren<QAbstractButton*>();
        if (auto* itself = qobject_cast<QAbstractButton*>(inner))
            found.prepend(itself);
        for (QAbstractButton* button : found) {
            if (button->isEnabled() && (button == inner || button->isVisibleTo(inner)))
                buttons.push_back(button);
        }
    }
    return buttons;
}

QAbstractButton* nodeButton(BaseNode* node, const std::string& id, const std::string& label)
{
    const std::vector<QAbstractButton*> buttons = pressableButtons(node);
    for (QAbstractButton* button : buttons) {
        if (labelMatches(buttonLabel(*button), qtext(label)))
            return button;
    }
    QStringList labels;
    for (QAbstractButton* button : buttons)
        labels << buttonLabel(*button);
    throw py::value_error("Node '" + id + "' has no button '" + label + "' to press (buttons: "
                          + labels.join(QLatin1String(", ")).toStdString() + ")");
}

py::list typeStrings(const NodeClassList& classes)
{
    py::list result;
    for (const auto& nodeClass : classes)
        result.append(pyText(nodeClass->typeString()));
    return result;
}

// Lets the event loop run until no background run is going.
void waitForLoading(Plexora& window)
{
    while (window.isAsyncLoading())
        plexora::ui::processPendingEvents();
}

void initWindow(py::module_& m)
{
    py::class_<Plexora>(m, "Plexora", "The Plexora editor window.")
        .def(py::init([](py::object parent, py::object appContext, py::object hotkeyPath, py::object autoWrapper,
                         py::object asyncLoading, py::object customNodes) {
                 if (!parent.is_none())
                     throw py::type_error("parent must be None: the window is a top-level window");
                 plexora::ui::WindowOptions options;
                 if (!hotkeyPath.is_none())
                     options.hotkeyPath = qtext(py::str(hotkeyPath).cast<std::string>());
                 options.enableAutoWrapper = py::bool_(autoWrapper);
                 options.enableAsyncLoading = py::bool_(asyncLoading);
                 options.enableCustomNodes = py::bool_(customNodes);
                 return new Plexora(nullptr, appContext, options);
             }),
             py::arg("parent") = py::none(), py::arg("app_context") = py::none(), py::arg("hotkey_path") = py::none(),
             py::arg("enable_auto_wrapper") = true, py::arg("enable_async_loading") = true,
             py::arg("enable_custom_nodes") = true)
        // --- what the host uses
        .def("show", &Plexora::show)
        .def("raise_", &Plexora::raise)
        .def("activateWindow", &Plexora::activateWindow)
        .def("close", &Plexora::close, GraphCall())
        .def("hide", &Plexora::hide)
        .def("isVisible", &Plexora::isVisible)
        .def_property_readonly("_is_async_loading", &Plexora::isAsyncLoading)
        .def_property("loading_dialog", &Plexora::loadingDialog, &Plexora::setLoadingDialog)
        .def_property_readonly("app_context", &Plexora::appContext)
        .def_property_readonly("extension_root", [](const Plexora& w) { return pyText(w.extensionRoot()); })
        .def_property_readonly("root", [](const Plexora& w) { return pyText(w.root()); })
        .def_property_readonly("hotkey_path", [](const Plexora& w) { return pyText(w.hotkeyPath()); })
        .def_property_readonly("node_list", [](const Plexora& w) { return typeStrings(w.nodeList()); },
                               "Type strings of the node classes the explorer lists, in load order.")
        .def("status_message", [](Plexora& w) { return pyText(w.statusBar()->currentMessage()); },
             "The text the status bar shows.")
        // --- node types and sources
        .def("node_types", [](Plexora& w) {
                 py::list result;
                 for (const QString& type : w.graph()->registered_nodes())
                     result.append(pyText(type));
                 return result;
             }, "Every registered node type string.")
        .def("register_node_classes", [](Plexora& w, py::handle classes) { return typeStrings(w.addNodeClasses(classes)); },
             py::arg("classes"),
             "Adds node classes (as the package binder makes them) to the explorer and the graph; returns "
             "their type strings.", GraphCall())
        .def("reload_nodes", [](Plexora& w) {
                 w.onReloadNodes();
                 waitForLoading(w);
             }, "The full reload (Reload button); returns when it has ended.", GraphCall())
        .def("onReloadNodes", &Plexora::onReloadNodes, GraphCall())
        .def("reload_custom_nodes", [](Plexora& w) { return typeStrings(w.reloadCustomNodeClasses()); }, GraphCall())
        .def("add_custom_node_to_canvas", [](Plexora& w, const std::string& stem, py::object func) -> py::object {
                 BaseNode* node = w.placeCustomNode(qtext(stem), func.is_none() ? QString() : qtext(py::str(func)));
                 return node ? py::object(pyText(node->id())) : py::object(py::none());
             }, py::arg("module_stem"), py::arg("func_name") = py::none(), GraphCall())
        .def("wait_for_loading", &waitForLoading, "Returns once no background node loading runs.", GraphCall())
        // --- nodes
        .def("add_node", [](Plexora& w, const std::string& type, double x, double y) {
                 if (!w.graph()->node_factory().has(qtext(type)))
                     throw py::value_error("Unknown node type: '" + type + "'");
                 BaseNode* node = w.graph()->create_node(qtext(type), {}, true, QPointF(x, y));
                 return pyText(node->id());
             }, py::arg("type"), py::arg("x") = 0.0, py::arg("y") = 0.0, "Creates a node; returns its id.", GraphCall())
        .def("delete_node", [](Plexora& w, const std::string& id) { w.graph()->delete_node(nodeById(w, id)); },
             py::arg("id"), GraphCall())
        .def("node_ids", [](Plexora& w) {
                 py::list ids;
                 for (BaseNode* node : w.graph()->all_nodes())
                     ids.append(pyText(node->id()));
                 return ids;
             }, GraphCall())
        .def("node_type", [](Plexora& w, const std::string& id) { return pyText(nodeById(w, id)->type_()); },
             py::arg("id"), GraphCall())
        .def("node_position", [](Plexora& w, const std::string& id) {
                 const QPointF pos = nodeById(w, id)->pos();
                 return py::make_tuple(pos.x(), pos.y());
             }, py::arg("id"), GraphCall())
        .def("connect", [](Plexora& w, const std::string& source, const std::string& output, const std::string& target,
                           const std::string& input) {
                 nodegraph::Port* out = port(nodeById(w, source), output, true);
                 nodegraph::Port* in = port(nodeById(w, target), input, false);
                 out->connect_to(in);
             }, py::arg("source_id"), py::arg("output_port"), py::arg("target_id"), py::arg("input_port"), GraphCall())
        .def("set_node_property", [](Plexora& w, const std::string& id, const std::string& name, py::handle value) {
                 BaseNode* node = nodeById(w, id);
                 if (!node->has_property(qtext(name)))
                     throw py::key_error("Node '" + id + "' has no property '" + name + "'");
                 node->set_property(qtext(name), propertyFromPython(value));
             }, py::arg("id"), py::arg("name"), py::arg("value"), GraphCall())
        .def("node_property", [](Plexora& w, const std::string& id, const std::string& name) {
                 BaseNode* node = nodeById(w, id);
                 if (!node->has_property(qtext(name)))
                     throw py::key_error("Node '" + id + "' has no property '" + name + "'");
                 return propertyToPython(node->get_property(qtext(name)));
             }, py::arg("id"), py::arg("name"), GraphCall())
        .def("run_node", [](Plexora& w, const std::string& id) { functionNode(w, id, "Run")->on_run_clicked(); },
             py::arg("id"), "Runs the node once, as its Run button does.", GraphCall())
        .def("press_button", [](Plexora& w, const std::string& id, const std::string& label) {
                 QAbstractButton* button = nodeButton(nodeById(w, id), id, label);
                 // As a click: its node widget is busy meanwhile, and Qt runs the button's slots
                 // without the Python lock.
                 const nodegraph::NodeBaseWidget::InUse pressing(nodegraph::NodeBaseWidget::holding(button));
                 py::gil_scoped_release released;
                 button->click();
             }, py::arg("id"), py::arg("label"),
             "Presses the node's button of that label (\"AutoRun\" also names \"AutoRun (off)\"), as a click does.",
             GraphCall())
        // The editor's own commands, as Ctrl+Z and the menus run them (status message included).
        .def("undo", [](Plexora& w) { w.runHotkeyFunction(QStringLiteral("undo")); },
             "Undoes the last edit, as the editor's Undo does.", GraphCall())
        .def("redo", [](Plexora& w) { w.runHotkeyFunction(QStringLiteral("redo")); },
             "Redoes the last undone edit, as the editor's Redo does.", GraphCall())
        .def("set_autorun", [](Plexora& w, const std::string& id, bool on) {
                 functionNode(w, id, "AutoRun")->setAutorun(on);
             }, py::arg("id"), py::arg("on"), GraphCall())
        .def("output_value", [](Plexora& w, const std::string& id, const std::string& name) -> py::object {
                 BaseNode* node = nodeById(w, id);
                 port(node, name, true);
                 auto* record = dynamic_cast<plexora::callable::ValueRecord*>(node);
                 if (!record)
                     return py::none();
                 py::dict values = record->outputValues();
                 return values.contains(name) ? py::object(values[py::str(name)]) : py::object(py::none());
             }, py::arg("id"), py::arg("port"), "The value the node last pushed from that output, or None.", GraphCall())
        .def("node_status", [](Plexora& w, const std::string& id) {
                 BaseNode* node = nodeById(w, id);
                 if (dynamic_cast<nodegraph::PlaceholderNode*>(node))
                     return std::string("error");
                 auto* block = dynamic_cast<CallableBlock*>(node);
                 if (!block)
                     return std::string("none");
                 if (block->isResultError())
                     return std::string("error");
                 return std::string(block->isResultValid() ? "valid" : "stale");
             }, py::arg("id"),
             "\"valid\", \"stale\", \"error\" (also for a node whose type is not available), or \"none\" for a "
             "node without a status.", GraphCall())
        .def("node_message", [](Plexora& w, const std::string& id) {
                 BaseNode* node = nodeById(w, id);
                 if (auto* placeholder = dynamic_cast<nodegraph::PlaceholderNode*>(node))
                     return placeholder->reason().toStdString();
                 auto* block = dynamic_cast<CallableBlock*>(node);
                 return block ? block->lastErrorMessage().value_or(std::string()) : std::string();
             }, py::arg("id"), "The node's last error message, or empty text.", GraphCall())
        // --- graph
        .def("auto_layout", [](Plexora& w) {
                 w.graph()->auto_layout_nodes();
                 if (nodegraph::GraphView* view = w.graph()->graphView())
                     view->fitToNodes(w.graph()->all_nodes());
             }, "Lays the graph out and fits the view to it.", GraphCall())
        .def("setupInitalPlexo", &Plexora::setupInitalPlexo,
             "Seeds the graph with two unconnected variable nodes, laid out, unselected and in view.", GraphCall())
        .def("load_session", [](Plexora& w, const std::string& path) {
                 w.graph()->load_session(qtext(path));
                 const QString missing = nodegraph::describeMissingTypes(w.graph()->placeholder_nodes());
                 if (!missing.isEmpty())
                     w.statusBar()->showMessage(QStringLiteral("Session loaded: ") + missing);
             }, py::arg("path"),
             "Replaces the graph with the session in the file; raises SessionError. Nodes of types that are "
             "not available are kept as stored, and the status bar names their types.", GraphCall())
        .def("save_session", [](Plexora& w, const std::string& path) { w.graph()->save_session(qtext(path)); },
             py::arg("path"), GraphCall())
        .def("generated_code", [](Plexora& w) {
                 w.refreshCodeView();
                 return pyText(w.generatedCode());
             }, "The code panel's script, regenerated from the graph now.", GraphCall())
        .def("_get_generated_code", [](Plexora& w) { return pyText(w.generatedCode()); })
        .def("show_code", [](Plexora& w, bool shown) {
                 w.toggleCodeButton()->setChecked(shown);
                 w.onToggleCodeView(shown);
             }, py::arg("shown") = true, "Shows or hides the code panel, as the Show Code button does.", GraphCall())
        .def("run_command", [](Plexora& w, const std::string& name) { w.runHotkeyFunction(qtext(name)); },
             py::arg("name"), "Runs a command by name, as a menu entry does.", GraphCall())
        .def("grab", [](Plexora& w, const std::string& path) {
                 plexora::ui::processPendingEvents();
                 if (!w.grab().save(qtext(path)))
                     throw py::value_error("Could not write the picture to '" + path + "'");
             }, py::arg("path"), "Saves a picture of the window (PNG by the file's extension).", GraphCall())
        // What a user sees; any thread may ask (the answer is looked up on the GUI thread, which
        // may want the GIL meanwhile).
        .def("explorer_rows", [](Plexora& w) {
                 std::vector<plexora::ui::ExplorerRowOnScreen> rows;
                 {
                     py::gil_scoped_release released;
                     rows = plexora::ui::explorerRowsOnScreen(w);
                 }
                 py::list result;
                 for (const auto& row : rows)
                     result.append(py::dict(py::arg("text") = pyText(row.text), py::arg("node") = row.nodeRow,
                                            py::arg("x") = row.centre.x(), py::arg("y") = row.centre.y()));
                 return result;
             }, "The explorer rows on screen: dicts of text, node (a node row, not a category or package row) "
                "and x, y (the row's centre in screen coordinates). Any thread may ask.")
        .def("widgets_not_shown", [](Plexora& w) {
                 QStringList missing;
                 {
                     py::gil_scoped_release released;
                     missing = plexora::ui::widgetsNotShown(w);
                 }
                 py::list result;
                 for (const QString& text : missing)
                     result.append(pyText(text));
                 return result;
             }, "'<node id>: <widget name>' of each node field or button that its node means to show but that "
                "is not shown. Any thread may ask.");
}

} // namespace

PYBIND11_MODULE(canvas_window, m)
{
    m.doc() = "The Plexora editor window.";
    plexora::canvas::ensureCanvasPatches();
    // The graph's own boxes and file dialogs ask through the prompt seam, which releases the GIL
    // while they are open.
    plexora::prompts::routeGraphDialogs();
    plexora::ui::docstringHighlighterFactory();
    py::register_exception<nodegraph::SessionError>(m, "SessionError", PyExc_RuntimeError);
    initWindow(m);
}
