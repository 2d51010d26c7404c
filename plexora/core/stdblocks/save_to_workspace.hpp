#pragma once
// SaveToWorkspace ("Save to ws"): writes a value into the host's workspace under a name. The value
// comes from the input "var" (else the text "var_input"), the name from "name" (else the text
// "name_input", else "data"). Save stores it; with AutoRun on, every received value and every edit
// of either text saves again. A pipe from a node that has already sent brings its value at once, as
// it does into the other receivers.
//
// The workspace is reached through the host's application context: the node walks up from its
// graph's widget to the first ancestor that carries a true context (plexora::AppContextCarrier),
// asks it for "workspace_manager" and hands the edited mapping back with update_workspace_data.
// Outcomes show for 3 s in the status bar of the window above it.
//
// The node keeps AutoRun's state; its AutoRun/Save row shows it and is made when the node is first
// drawn in full or embedded, or by code that needs it (makeControlPanel).
//
// The name must be a Python identifier and none of the workspace's reserved names
// (workspace_names.hpp); anything else is refused with a message. An existing entry of the name
// is replaced.

#include "support/export.hpp"
#include "core/callableblock/value_protocol.hpp"
#include "core/stdblocks/builtin_node.hpp"

namespace nodegraph {
class NodeBaseWidget;
}

namespace plexora::callable {
class BaseFuncControlPanel;
}

namespace plexora::stdblocks {

class PLEXORA_API SaveToWorkspace : public BuiltinNode, public callable::ValueReceiver {
public:
    static nodegraph::NodeType nodeType();
    static const QString& description();

    SaveToWorkspace();
    ~SaveToWorkspace() override;

    /// Keeps the value per port, shows it in the port's text and, with AutoRun on, saves.
    void updateInputWidget(const QString& portName, pybind11::object value) override;
    void onAutoRunChanged(bool checked);
    /// An edit of either text (from any source) saves with AutoRun on.
    void onPropertyChanged(const QString& name, const nodegraph::PropertyValue& value) override;
    void onTextChanged();
    /// The upstream node's value (its record, else its current value) arrives with the pipe.
    void on_input_connected(nodegraph::Port* in, nodegraph::Port* out) override;
    /// The save; every outcome is logged (and shown in the status bar where there is one).
    void performSave();

    bool autoRunEnabled() const { return m_autoRun; }
    /// The AutoRun/Save row, made now if it is not made (NodeBaseWidget::make): for code that
    /// needs its buttons themselves.
    callable::BaseFuncControlPanel* makeControlPanel();

protected:
    QSet<QString> skippedWidgets() const override { return {QStringLiteral("control_panel")}; }

private:
    void showStatus(QObject* carrier, const QString& text) const;

    Held<PyKind::Dict> m_inputValues;
    bool m_showingPushedValue = false;
    bool m_autoRun = false;
    nodegraph::NodeBaseWidget* m_panelWidget = nullptr;
};

} // namespace plexora::stdblocks
