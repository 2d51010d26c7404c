#pragma once
// The AutoRun/Run row at the bottom of every function node. The panel only reports what the user
// does; the node decides what happens. A function node holds AutoRun's state itself (off for every
// new or reloaded node) and the checkable button shows it; nodes that keep no state of their own
// read the button.

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

#include "nodegraph/widgets/node_base_widget.hpp"

class QPushButton;
class QGraphicsItem;

namespace nodegraph {
class NodeBaseWidget;
}

namespace plexora::callable {

/// The label of every AutoRun switch: "AutoRun (on)" or "AutoRun (off)".
QString autorunText(bool on);

/// `_BaseFuncControlPanel`.
class BaseFuncControlPanel : public QWidget {
    Q_OBJECT
public:
    /// `actionText` labels the action button ("Run"; the save-to-workspace node says "Save").
    explicit BaseFuncControlPanel(QWidget* parent = nullptr, const QString& actionText = QStringLiteral("Run"));

    /// Checks the AutoRun button by the truth of `state`; emits autorun_changed once when the
    /// state really changes, nothing otherwise.
    void set_autorun(bool state);
    bool get_autorun() const;

    QPushButton* autorunButton() const { return m_autorunBtn; }
    QPushButton* runButton() const { return m_runBtn; }

    static const QString& autorunStyleSheet();
    static const QString& runStyleSheet();

Q_SIGNALS:
    void autorun_changed(bool state);
    void run_clicked();

private:
    void setupUi(const QString& actionText);
    void onAutorunToggled(bool checked);

    QPushButton* m_autorunBtn = nullptr;
    QPushButton* m_runBtn = nullptr;
};

/// A node widget whose inner widget is a button, or holds buttons (the switch, the optional
/// parameters toggle, the control panel): its size follows from its label and the buttons' texts,
/// so identical ones on nodes of one type are measured once and embedded when first drawn.
class ButtonsNodeWidget : public nodegraph::NodeBaseWidget {
public:
    using NodeBaseWidget::NodeBaseWidget;
    QString sizeKey() const override;

    /// Leaves making a single push button showing `text` (`build`, which puts it into the frame)
    /// until the frame is first needed, when the widget's embedding is deferred; builds now
    /// otherwise. The size key is known meanwhile.
    void buildButtonLater(const QString& text, std::function<void()> build);
    /// The same for buttons whose texts follow a state held elsewhere: `texts` gives them as
    /// they would be made now, in the order the made widget holds them.
    void buildButtonsLater(std::function<QStringList()> texts, std::function<void()> build);

private:
    /// The texts of the buttons left for later.
    std::function<QStringList()> m_plannedTexts;
};

/// `_ControlPanelNodeWidget`: puts the panel on a node as a plain framework widget named
/// "control_panel". It has no value and no node property.
///
/// Made while its node is built, the panel is left for later, as a single-line input is: it is
/// made when the widget is first drawn, embedded or asked for (get_control_panel), so a node never
/// drawn in full has no Qt widgets for it. Its node holds AutoRun's state meanwhile.
class ControlPanelNodeWidget {
public:
    /// `autorun` tells the state the AutoRun button is made with; `made` is handed the panel
    /// once it is made (connects it), before anything else sees it.
    ControlPanelNodeWidget(QGraphicsItem* parent, const QString& name, const QString& label,
                           std::function<bool()> autorun, std::function<void(BaseFuncControlPanel*)> made);

    nodegraph::NodeBaseWidget* widget() const { return m_widget; }
    /// The panel; made now if it was left for later.
    BaseFuncControlPanel* get_control_panel() const;
    /// The panel has no value: always null (None).
    QVariant get_value() const { return {}; }
    /// Accepts any value and does nothing.
    void set_value(const QVariant&) {}

private:
    ButtonsNodeWidget* m_widget;
};

} // namespace plexora::callable
