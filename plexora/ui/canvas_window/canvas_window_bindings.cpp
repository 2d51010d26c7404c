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
#include "support/gui_thread.hpp"
#include "support/qt_text.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/placeholder_node.hpp"
#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_button.hpp"
#include "nodegraph/widgets/node_buttons.hpp"

#include <QAbstractButton>
#include <QPushButton>
#include <QUndoStack>
#include <QStatusBar>

#include <chrono>
#include <optional>
#include <type_traits>
#include <utility>

namespace py = pybind11;
using plexora::ui::NodeClassList;
using plexora::ui::Plexora;

namespace {

using nodegraph::BaseNode;
using plexora::callable::CallableBlock;
using plexora::pyText;
using plexora::stdblocks::propertyToPython;

QString qtext(const std::string& value) { return QString::fromStdString(value); }

// Every call of the face runs on the GUI thread: from another thread it is handed over and waits,
// or raises RuntimeError when the GUI thread does not take it in time (support/gui_thread.hpp).
// A call that reaches the graph, or runs events as a command does, is also refused (RuntimeError)
// while a graph is being loaded: it would meet the graph half made. A load answers the window
// system meanwhile, so a posted call may arrive then; from another thread such a call is refused
// at once.
template <typename Call, typename Signature = decltype(&Call::operator())>
struct OnGuiThread;

template <typename Call, typename Class, typename Result, typename... Args>
struct OnGuiThread<Call, Result (Class::*)(Args...) const> {
    static auto wrap(Call call, bool refusedDuringLoad)
    {
        return [call = std::move(call), refusedDuringLoad](Args... args) -> Result {
            const auto run = [&]() -> Result {
                if (refusedDuringLoad)
                    nodegraph::GraphWork::refuseWhileActive();
                return call(std::forward<Args>(args)...);
            };
            if (refusedDuringLoad)
                nodegraph::GraphWork::refuseWhileActive();
            if constexpr (std::is_void_v<Result>) {
                plexora::runOnGuiThread(run);
            } else {
                std::optional<Result> result;
                plexora::runOnGuiThread([&] { result.emplace(run()); });
                return std::move(*result);
            }
        };
    }
};

/// A face call that reaches the graph: on the GUI thread, refused during a load.
template <typename Call>
auto graphCall(Call call)
{
    return OnGuiThread<Call>::wrap(std::move(call), true);
}

/// A face call about the window alone: on the GUI thread.
template <typename Call>
auto guiCall(Call call)
{
    return OnGuiThread<Call>::wrap(std::move(call), false);
}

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

// Whether the widget's Qt widgets are buttons, or hold them.
bool holdsButtons(const nodegraph::NodeBaseWidget& widget)
{
    return qobject_cast<const nodegraph::NodeButton*>(&widget) || dynamic_cast<const nodegraph::ButtonsNodeWidget*>(&widget);
}

// The node's buttons a user can press now (shown and enabled), in widget order. Pressing needs the
// buttons themselves: the shown buttons of a node not drawn yet are made (its other widgets are
// not; those made already, a check box among them, count too).
std::vector<QAbstractButton*> pressableButtons(BaseNode* node)
{
    std::vector<QAbstractButton*> buttons;
    for (const QString& name : node->widgets()) {
        nodegraph::NodeBaseWidget* widget = node->get_widget(name);
        if (!widget || !widget->isVisible())
            continue;
        QWidget* inner = widget->isBuilt() || !holdsButtons(*widget) ? widget->get_custom_widget() : widget->make();
        if (!inner || inner->isHidden())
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
                 Plexora* made = nullptr;
                 plexora::runOnGuiThread([&] { made = new Plexora(nullptr, appContext, options); });
                 return made;
             }),
             py::arg("parent") = py::none(), py::arg("app_context") = py::none(), py::arg("hotkey_path") = py::none(),
             py::arg("enable_auto_wrapper") = true, py::arg("enable_async_loading") = true,
             py::arg("enable_custom_nodes") = true)
        // --- what the host uses
        .def("show", guiCall([](Plexora& w) { w.show(); }))
        .def("raise_", guiCall([](Plexora& w) { w.raise(); }))
        .def("activateWindow", guiCall([](Plexora& w) { w.activateWindow(); }))
        .def("close", graphCall([](Plexora& w) { return w.close(); }))
        .def("hide", guiCall([](Plexora& w) { w.hide(); }))
        .def("isVisible", guiCall([](Plexora& w) { return w.isVisible(); }))
        .def_property_readonly("_is_async_loading", guiCall([](const Plexora& w) { return w.isAsyncLoading(); }))
        .def_property("loading_dialog", guiCall([](const Plexora& w) { return w.loadingDialog(); }), guiCall([](Plexora& w, py::object dialog) { w.setLoadingDialog(std::move(dialog)); }))
        .def_property_readonly("app_context", guiCall([](const Plexora& w) { return py::reinterpret_borrow<py::object>(w.appContext()); }))
        .def_property_readonly("extension_root", guiCall([](const Plexora& w) { return pyText(w.extensionRoot()); }))
        .def_property_readonly("root", guiCall([](const Plexora& w) { return pyText(w.root()); }))
        .def_property_readonly("hotkey_path", guiCall([](const Plexora& w) { return pyText(w.hotkeyPath()); }))
        .def_property_readonly("node_list", guiCall([](const Plexora& w) { return typeStrings(w.nodeList()); }),
                               "Type strings of the node classes the explorer lists, in load order.")
        .def("status_message", guiCall([](Plexora& w) { return pyText(w.statusBar()->currentMessage()); }),
             "The text the status bar shows.")
        // --- node types and sources
        .def("node_types", guiCall([](Plexora& w) {
                 py::list result;
                 for (const QString& type : w.graph()->registered_nodes())
                     result.append(pyText(type));
                 return result;
             }), "Every registered node type string.")
        .def("register_node_classes", graphCall([](Plexora& w, py::handle classes) { return typeStrings(w.addNodeClasses(classes)); }),
             py::arg("classes"),
             "Adds node classes (as the package binder makes them) to the explorer and the graph; returns "
             "their type strings.")
        .def("reload_nodes", graphCall([](Plexora& w) {
                 w.onReloadNodes();
                 waitForLoading(w);
             }), "The full reload (Reload button); returns when it has ended.")
        .def("onReloadNodes", graphCall([](Plexora& w) { w.onReloadNodes(); }))
        .def("reload_custom_nodes", graphCall([](Plexora& w) { return typeStrings(w.reloadCustomNodeClasses()); }))
        .def("add_custom_node_to_canvas", graphCall([](Plexora& w, const std::string& stem, py::object func) -> py::object {
                 BaseNode* node = w.placeCustomNode(qtext(stem), func.is_none() ? QString() : qtext(py::str(func)));
                 return node ? py::object(pyText(node->id())) : py::object(py::none());
             }), py::arg("module_stem"), py::arg("func_name") = py::none())
        .def("wait_for_loading", graphCall([](Plexora& w) { waitForLoading(w); }), "Returns once no background node loading runs.")
        // --- nodes
        .def("add_node", graphCall([](Plexora& w, const std::string& type, double x, double y) {
                 if (!w.graph()->node_factory().has(qtext(type)))
                     throw py::value_error("Unknown node type: '" + type + "'");
                 BaseNode* node = w.graph()->create_node(qtext(type), {}, true, QPointF(x, y));
                 return pyText(node->id());
             }), py::arg("type"), py::arg("x") = 0.0, py::arg("y") = 0.0, "Creates a node; returns its id.")
        .def("delete_node", graphCall([](Plexora& w, const std::string& id) { w.graph()->delete_node(nodeById(w, id)); }),
             py::arg("id"))
        .def("node_ids", graphCall([](Plexora& w) {
                 py::list ids;
                 for (BaseNode* node : w.graph()->all_nodes())
                     ids.append(pyText(node->id()));
                 return ids;
             }))
        .def("node_type", graphCall([](Plexora& w, const std::string& id) { return pyText(nodeById(w, id)->type_()); }),
             py::arg("id"))
        .def("node_position", graphCall([](Plexora& w, const std::string& id) {
                 const QPointF pos = nodeById(w, id)->pos();
                 return py::make_tuple(pos.x(), pos.y());
             }), py::arg("id"))
        .def("connect", graphCall([](Plexora& w, const std::string& source, const std::string& output, const std::string& target,
                           const std::string& input) {
                 nodegraph::Port* out = port(nodeById(w, source), output, true);
                 nodegraph::Port* in = port(nodeById(w, target), input, false);
                 out->connect_to(in);
             }), py::arg("source_id"), py::arg("output_port"), py::arg("target_id"), py::arg("input_port"))
        .def("set_node_property", graphCall([](Plexora& w, const std::string& id, const std::string& name, py::handle value) {
                 BaseNode* node = nodeById(w, id);
                 if (!node->has_property(qtext(name)))
                     throw py::key_error("Node '" + id + "' has no property '" + name + "'");
                 node->set_property(qtext(name), propertyFromPython(value));
             }), py::arg("id"), py::arg("name"), py::arg("value"))
        .def("node_property", graphCall([](Plexora& w, const std::string& id, const std::string& name) {
                 BaseNode* node = nodeById(w, id);
                 if (!node->has_property(qtext(name)))
                     throw py::key_error("Node '" + id + "' has no property '" + name + "'");
                 return propertyToPython(node->get_property(qtext(name)));
             }), py::arg("id"), py::arg("name"))
        .def("run_node", graphCall([](Plexora& w, const std::string& id) { functionNode(w, id, "Run")->on_run_clicked(); }),
             py::arg("id"), "Runs the node once, as its Run button does.")
        .def("press_button", graphCall([](Plexora& w, const std::string& id, const std::string& label) {
                 QAbstractButton* button = nodeButton(nodeById(w, id), id, label);
                 // As a click: its node widget is busy meanwhile, and Qt runs the button's slots
                 // without the Python lock.
                 const nodegraph::NodeBaseWidget::InUse pressing(nodegraph::NodeBaseWidget::holding(button));
                 py::gil_scoped_release released;
                 button->click();
             }), py::arg("id"), py::arg("label"),
             "Presses the node's button of that label (\"AutoRun\" also names \"AutoRun (off)\"), as a click does.")
        // The editor's own commands, as Ctrl+Z and the menus run them (status message included).
        .def("undo", graphCall([](Plexora& w) { w.runHotkeyFunction(QStringLiteral("undo")); }),
             "Undoes the last edit, as the editor's Undo does.")
        .def("redo", graphCall([](Plexora& w) { w.runHotkeyFunction(QStringLiteral("redo")); }),
             "Redoes the last undone edit, as the editor's Redo does.")
        .def("set_autorun", graphCall([](Plexora& w, const std::string& id, bool on) {
                 functionNode(w, id, "AutoRun")->setAutorun(on);
             }), py::arg("id"), py::arg("on"))
        .def("output_value", graphCall([](Plexora& w, const std::string& id, const std::string& name) -> py::object {
                 BaseNode* node = nodeById(w, id);
                 port(node, name, true);
                 auto* record = dynamic_cast<plexora::callable::ValueRecord*>(node);
                 if (!record)
                     return py::none();
                 py::dict values = record->outputValues();
                 return values.contains(name) ? py::object(values[py::str(name)]) : py::object(py::none());
             }), py::arg("id"), py::arg("port"), "The value the node last pushed from that output, or None.")
        .def("node_status", graphCall([](Plexora& w, const std::string& id) {
                 BaseNode* node = nodeById(w, id);
                 if (dynamic_cast<nodegraph::PlaceholderNode*>(node))
                     return std::string("error");
                 auto* block = dynamic_cast<CallableBlock*>(node);
                 if (!block)
                     return std::string("none");
                 if (block->isResultError())
                     return std::string("error");
                 return std::string(block->isResultValid() ? "valid" : "stale");
             }), py::arg("id"),
             "\"valid\", \"stale\", \"error\" (also for a node whose type is not available), or \"none\" for a "
             "node without a status.")
        .def("node_message", graphCall([](Plexora& w, const std::string& id) {
                 BaseNode* node = nodeById(w, id);
                 if (auto* placeholder = dynamic_cast<nodegraph::PlaceholderNode*>(node))
                     return placeholder->reason().toStdString();
                 auto* block = dynamic_cast<CallableBlock*>(node);
                 return block ? block->lastErrorMessage().value_or(std::string()) : std::string();
             }), py::arg("id"), "The node's last error message, or empty text.")
        // --- graph
        .def("auto_layout", graphCall([](Plexora& w) {
                 w.graph()->auto_layout_nodes();
                 if (nodegraph::GraphView* view = w.graph()->graphView())
                     view->fitToNodes(w.graph()->all_nodes());
             }), "Lays the graph out and fits the view to it.")
        .def("setupInitalPlexo", graphCall([](Plexora& w) { w.setupInitalPlexo(); }),
             "Seeds the graph with two unconnected variable nodes, laid out, unselected and in view.")
        .def("load_session", graphCall([](Plexora& w, const std::string& path) {
                 w.graph()->load_session(qtext(path));
                 const QString missing = nodegraph::describeMissingTypes(w.graph()->placeholder_nodes());
                 if (!missing.isEmpty())
                     w.statusBar()->showMessage(QStringLiteral("Session loaded: ") + missing);
             }), py::arg("path"),
             "Replaces the graph with the session in the file; raises SessionError. Nodes of types that are "
             "not available are kept as stored, and the status bar names their types.")
        .def("save_session", graphCall([](Plexora& w, const std::string& path) { w.graph()->save_session(qtext(path)); }),
             py::arg("path"))
        .def("generated_code", graphCall([](Plexora& w) {
                 w.refreshCodeView();
                 return pyText(w.generatedCode());
             }), "The code panel's script, regenerated from the graph now.")
        .def("_get_generated_code", guiCall([](Plexora& w) { return pyText(w.generatedCode()); }))
        .def("show_code", graphCall([](Plexora& w, bool shown) {
                 w.toggleCodeButton()->setChecked(shown);
                 w.onToggleCodeView(shown);
             }), py::arg("shown") = true, "Shows or hides the code panel, as the Show Code button does.")
        .def("run_command", graphCall([](Plexora& w, const std::string& name) { w.runHotkeyFunction(qtext(name)); }),
             py::arg("name"), "Runs a command by name, as a menu entry does.")
        .def("grab", graphCall([](Plexora& w, const std::string& path) {
                 plexora::ui::processPendingEvents();
                 if (!w.grab().save(qtext(path)))
                     throw py::value_error("Could not write the picture to '" + path + "'");
             }), py::arg("path"), "Saves a picture of the window (PNG by the file's extension).")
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
