/*
 * Saves one Python value under a name into the host's workspace, on a click of Save or, with
 * AutoRun on, whenever a value arrives or a text is edited. Received values are kept per port in
 * m_inputValues, and performSave prefers them to the typed texts, which serve when a port has
 * received nothing or None. Every trigger ends in performSave, which finds the value, the name,
 * the application context and the workspace manager in that order and stops at the first one
 * missing. Python objects are touched with the GIL held, and slots run through runSlot.
 */
#include "core/stdblocks/save_to_workspace.hpp"

#include "core/callableblock/control_panel.hpp"
#include "core/stdblocks/workspace_names.hpp"
#include "core/theming/app_context_carrier.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <QMainWindow>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QWidget>

#include <algorithm>

namespace py = pybind11;

namespace plexora::stdblocks {

namespace {

const QString kVar = QStringLiteral("var");
const QString kName = QStringLiteral("name");
const QString kVarInput = QStringLiteral("var_input");
const QString kNameInput = QStringLiteral("name_input");
const QString kSaveText = QStringLiteral("Save");

// Lets Python itself judge the name, so its Unicode rules for identifiers apply. data_1 passes;
// 1data, _tmp and class are refused, as is each entry of ReservedWorkspaceNames.
bool isAllowedName(const std::string& name)
{
    const py::str text(name);
    // An empty name is no identifier, so the test ends before front() would read a character that
    // does not exist.
    if (!text.attr("isidentifier")().cast<bool>() || name.front() == '_')
        return false;
    // isidentifier accepts keywords such as "class", so they need this test of their own.
    if (py::module_::import("keyword").attr("iskeyword")(text).cast<bool>())
        return false;
    return std::find(ReservedWorkspaceNames.begin(), ReservedWorkspaceNames.end(), name) == ReservedWorkspaceNames.end();
}

} // namespace

nodegraph::NodeType SaveToWorkspace::nodeType()
{
    return {QStringLiteral("basic.workspace"), QStringLiteral("Save to ws"), QStringLiteral("SaveToWorkspace")};
}

const QString& SaveToWorkspace::description()
{
    static const QString text = QStringLiteral(
        "Saves a value into the Orvane workspace under a name.\n"
        "\n"
        "The value comes from `var` (or the text typed on the node), the name from\n"
        "`name` (or the name typed on the node, \"data\" by default). Save stores it;\n"
        "with AutoRun on, every new value or edit saves again.");
    return text;
}

SaveToWorkspace::SaveToWorkspace()
    : BuiltinNode(nodeType())
{
    py::gil_scoped_acquire gil;
    add_input(kVar, false, true);
    add_input(kName, false, true);
    add_text_input(kVarInput, QString(), QString());
    add_text_input(kNameInput, QString(), QStringLiteral("data"));
    // Without a view the node still has its ports and texts; only the AutoRun/Save row is left
    // out, and m_panelWidget stays null.
    nodegraph::NodeItem* item = view();
    if (!item)
        return;
    // The AutoRun/Save row is made when first drawn, embedded or made (makeControlPanel), showing
    // the state the node keeps.
    auto* panel = new nodegraph::ButtonsNodeWidget(item, QStringLiteral("control_panel"), QString());
    m_panelWidget = panel;
    // Both lambdas read m_autoRun when they are called, not now, so a row made late shows the
    // state of that moment.
    panel->buildButtonsLater(
        [this] { return QStringList{callable::autorunText(m_autoRun), kSaveText}; },
        [this, panel] {
            // Made inside its frame: styled once, not again when the frame takes it.
            auto* made = new callable::BaseFuncControlPanel(panel->groupBox(), kSaveText);
            // Set before the signal is connected, so showing the kept state does not come back
            // through onAutoRunChanged as a change by the user.
            made->set_autorun(m_autoRun);
            // context() is the receiver of both connections: Qt drops them when that object is
            // destroyed, and the lambdas, which hold this, are then no longer called.
            QObject::connect(made, &callable::BaseFuncControlPanel::autorun_changed, context(),
                             [this](bool on) { runSlot("SaveToWorkspace AutoRun", [this, on] { onAutoRunChanged(on); }); });
            QObject::connect(made, &callable::BaseFuncControlPanel::run_clicked, context(),
                             [this] { runSlot("SaveToWorkspace Save", [this] { performSave(); }); });
            panel->set_custom_widget(made);
        });
    item->add_widget(panel);
    item->draw_node();
}

callable::BaseFuncControlPanel* SaveToWorkspace::makeControlPanel()
{
    // Null when the node was built without a view, or when the widget made is not a
    // BaseFuncControlPanel.
    return m_panelWidget ? qobject_cast<callable::BaseFuncControlPanel*>(m_panelWidget->make()) : nullptr;
}

void SaveToWorkspace::onPropertyChanged(const QString& name, const nodegraph::PropertyValue&)
{
    // A pushed value shown in the texts saves once, after it is shown.
    if ((name == kVarInput || name == kNameInput) && !m_showingPushedValue)
        runSlot("SaveToWorkspace text", [this] { onTextChanged(); });
}

SaveToWorkspace::~SaveToWorkspace() = default;

void SaveToWorkspace::updateInputWidget(const QString& portName, py::object value)
{
    py::gil_scoped_acquire gil;
    (*m_inputValues)[pyText(portName)] = value;
    // setInputText changes a property, which leads to onPropertyChanged. With this flag up that
    // edit is not taken for the user's; otherwise one pushed value would save twice under AutoRun,
    // first from the text and then from the end of this method.
    const QScopedValueRollback<bool> showing(m_showingPushedValue, true);
    if (portName == kVar && !value.is_none()) {
        try {
            // A value with a shape appears as its type only, such as <ndarray>, so that a large
            // array is not turned into text for a small field. The value itself is already stored
            // whole above.
            const std::string shown = py::hasattr(value, "shape")
                ? "<" + py::str(py::type::of(value).attr("__name__")).cast<std::string>() + ">"
                : pyStr(value);
            setInputText(kVarInput, QString::fromStdString(shown));
        } catch (const std::exception& error) {
            // A value whose text cannot be made is only logged: it stays in m_inputValues and can
            // still be saved.
            log::warning("SaveToWorkspace: Could not update var widget: " + errorText(error));
        }
    }
    if (portName == kName && !value.is_none()) {
        try {
            setInputText(kNameInput, QString::fromStdString(pyStr(value)));
        } catch (const std::exception& error) {
            log::warning("SaveToWorkspace: Could not update name widget: " + errorText(error));
        }
    }
    // Runs for None as well. performSave then treats the port as empty and falls back to the typed
    // text.
    if (m_autoRun)
        performSave();
}

void SaveToWorkspace::on_input_connected(nodegraph::Port* in, nodegraph::Port* out)
{
    runSlot("SaveToWorkspace on_input_connected", [&] {
        if (!in || !out)
            return;
        py::gil_scoped_acquire gil;
        nodegraph::BaseNode* upstream = out->node();
        py::object value = py::none();
        // A node that keeps a record per output is asked for the value of this very port;
        // getValue, which knows no port, is only the second choice. A node of neither kind leaves
        // None, and nothing is stored or saved.
        if (dynamic_cast<callable::ValueRecord*>(upstream))
            value = callable::recordedValue(upstream, out->name());
        else if (auto* current = dynamic_cast<callable::CurrentValue*>(upstream))
            value = current->getValue();
        if (!value.is_none())
            updateInputWidget(in->name(), value);
    });
}

void SaveToWorkspace::onAutoRunChanged(bool checked)
{
    // Switching AutoRun on saves nothing by itself; the next value or edit does.
    m_autoRun = checked;
    log::info(std::string("SaveToWorkspace: Auto-run ") + (checked ? "enabled" : "disabled"));
}

void SaveToWorkspace::onTextChanged()
{
    if (m_autoRun)
        performSave();
}

void SaveToWorkspace::showStatus(QObject* carrier, const QString& text) const
{
    // Climbs from the carrier to the nearest main window above it, or the carrier itself if it is
    // one. With no such window the message is dropped, and only the log has it.
    for (QObject* object = carrier; object; object = object->parent()) {
        if (auto* window = qobject_cast<QMainWindow*>(object)) {
            window->statusBar()->showMessage(text, 3000);
            return;
        }
    }
}

void SaveToWorkspace::performSave()
{
    py::gil_scoped_acquire gil;
    try {
        const py::str varKey = pyText(kVar);
        py::object value = m_inputValues->contains(varKey) ? py::object((*m_inputValues)[varKey]) : py::object(py::none());
        // None counts as no value, so None itself cannot be saved. Typed text is saved as a
        // string: typing 5 stores "5", not the number.
        if (value.is_none()) {
            const QString typed = inputText(kVarInput);
            if (typed.isEmpty()) {
                log::warning("SaveToWorkspace: No variable value to save");
                return;
            }
            value = py::str(typed.toStdString());
        }
        const py::str nameKey = pyText(kName);
        // A received name wins over the typed one and is turned into text, so the number 5 becomes
        // "5" and is refused below. The default "data" replaces only an empty text field, not an
        // empty string that was received.
        std::string name;
        if (m_inputValues->contains(nameKey) && !py::object((*m_inputValues)[nameKey]).is_none())
            name = pyStr((*m_inputValues)[nameKey]);
        else
            name = inputText(kNameInput).isEmpty() ? std::string("data") : inputText(kNameInput).toStdString();

        QObject* carrier = nullptr;
        py::object context;
        // A carrier whose context is None or false is passed over and the climb goes on, so an
        // outer widget can still supply one.
        for (QObject* object = graph() ? graph()->widget() : nullptr; object; object = object->parent()) {
            if (auto* holder = dynamic_cast<AppContextCarrier*>(object)) {
                auto candidate = py::reinterpret_borrow<py::object>(holder->appContext());
                if (!candidate.is_none() && py::bool_(candidate)) {
                    carrier = object;
                    context = candidate;
                    break;
                }
            }
        }
        if (!carrier) {
            log::error("SaveToWorkspace: Could not access graph parent or app_context");
            return;
        }
        // Checked after the carrier is found, because showStatus needs it to reach the status bar.
        if (!isAllowedName(name)) {
            log::warning("SaveToWorkspace: '" + name + "' is not a variable name the workspace accepts");
            showStatus(carrier, QStringLiteral("\u26a0 '%1' is not a valid workspace variable name").arg(QString::fromStdString(name)));
            return;
        }
        const py::object manager = context.attr("get_component")("workspace_manager");
        if (!py::bool_(manager)) {
            log::error("SaveToWorkspace: Workspace manager not available");
            showStatus(carrier, QStringLiteral("\u26a0 Workspace manager not available"));
            return;
        }
        try {
            // The manager gets the whole mapping back with one entry set, so the other entries in
            // it must stay untouched here.
            py::object data = manager.attr("get_workspace_data")();
            data[py::str(name)] = value;
            manager.attr("update_workspace_data")(data);
        } catch (const std::exception& error) {
            log::error("SaveToWorkspace: Failed to save variable '" + name + "': " + errorText(error));
            return;
        }
        std::string description = "type=" + py::str(py::type::of(value).attr("__name__")).cast<std::string>();
        if (py::hasattr(value, "shape")) {
            description += ", shape=" + pyStr(value.attr("shape"));
        } else {
            // Numbers and other values without a length make len raise; the log line then simply
            // lacks that part. Example with a shape: type=ndarray, shape=(3, 4).
            try {
                description += ", len=" + std::to_string(py::len(value));
            } catch (const std::exception&) {
            }
        }
        log::info("SaveToWorkspace: Saved '" + name + "' to workspace (" + description + ")");
        showStatus(carrier, QStringLiteral("\u2713 Saved '%1' to workspace").arg(QString::fromStdString(name)));
    } catch (const std::exception& error) {
        log::error("SaveToWorkspace: Error saving to workspace: " + errorText(error));
        printTraceback(error);
    }
}

} // namespace plexora::stdblocks
