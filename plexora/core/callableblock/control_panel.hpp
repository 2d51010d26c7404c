#pragma once
// The AutoRun/Run row at the bottom of every function node, and what every state button of a node
// shares: its label rule and its style sheet. The panel only reports what the user does; the node
// decides what happens. A function node holds AutoRun's state itself (off for every new or
// reloaded node) and shows it on the checkable button (`showAutorun`); nodes that keep no state of
// their own read the button.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

#include "nodegraph/widgets/node_buttons.hpp"

class QAbstractButton;
class QPushButton;
class QGraphicsItem;

namespace nodegraph {
class NodeBaseWidget;
}

namespace plexora::callable {

/// The label of every AutoRun switch: "AutoRun (on)" or "AutoRun (off)".
QString autorunText(bool on);
/// The label of a function node's switch: "Switch (on)" or "Switch (off)".
QString switchText(bool on);

/// Shows a state on a checkable button: checked by `on`, labelled `text`. The button's toggled
/// signal stays for the user's clicks: it is not emitted here.
void showState(QAbstractButton* button, bool on, const QString& text);

/// The one style sheet of a node's buttons, set once on the panel (or the single button) holding
/// them: the Run button's rules for every button, the AutoRun rules for the checkable ones, so that
/// each looks as under its own sheet.
const QString& nodeButtonsStyleSheet();

/// `_BaseFuncControlPanel`.
class BaseFuncControlPanel : public QWidget {
    Q_OBJECT
public:
    /// `actionText` labels the action button ("Run"; the save-to-workspace node says "Save");
    /// the AutoRun button is made showing `autorun`.
    explicit BaseFuncControlPanel(QWidget* parent = nullptr, const QString& actionText = QStringLiteral("Run"),
                                  bool autorun = false);

    /// The texts a panel made now shows, AutoRun's and then the action's.
    static QStringList buttonTexts(bool autorun, const QString& actionText = QStringLiteral("Run"));

    /// As a click: checks the AutoRun button by the truth of `state`; emits autorun_changed once
    /// when the state really changes, nothing otherwise.
    void set_autorun(bool state);
    bool get_autorun() const;
    /// Shows `state` on the AutoRun button without reporting it (the node keeps the state).
    void showAutorun(bool state);

    QPushButton* autorunButton() const { return m_autorunBtn; }
    QPushButton* runButton() const { return m_runBtn; }

    /// The rules of each button alone (nodeButtonsStyleSheet holds both).
    static const QString& autorunStyleSheet();
    static const QString& runStyleSheet();

Q_SIGNALS:
    void autorun_changed(bool state);
    void run_clicked();

private:
    QPushButton* m_autorunBtn = nullptr;
    QPushButton* m_runBtn = nullptr;
};

/// `_ControlPanelNodeWidget`: puts the panel on a node as a plain framework widget named
/// "control_panel". It has no value and no node property.
///
/// Made while its node is built, the panel is left for later, as a single-line input is: it is
/// made when the widget is first drawn, embedded or made (NodeBaseWidget::make), so a node never
/// drawn in full has no Qt widgets for it. Its node holds AutoRun's state meanwhile.
class ControlPanelNodeWidget {
public:
    /// `autorun` tells the state the AutoRun button is made with; `made` is handed the panel
    /// once it is made (connects it), before anything else sees it.
    ControlPanelNodeWidget(QGraphicsItem* parent, const QString& name, const QString& label,
                           std::function<bool()> autorun, std::function<void(BaseFuncControlPanel*)> made);

    nodegraph::NodeBaseWidget* widget() const { return m_widget; }
    /// The panel, or null while it is not made.
    BaseFuncControlPanel* get_control_panel() const;
    /// The panel has no value: always null (None).
    QVariant get_value() const { return {}; }
    /// Accepts any value and does nothing.
    void set_value(const QVariant&) {}

private:
    nodegraph::ButtonsNodeWidget* m_widget;
};

} // namespace plexora::callable
