/*
 * Builds the button row of a node, its labels and its style sheets, and puts the row on the node
 * only when it is needed. A change of the AutoRun button, by click or by set_autorun, runs through
 * the button's toggled signal, which first renews the label and then emits autorun_changed.
 * showAutorun takes the other way: it blocks that signal, so a node can show its own state without
 * hearing it back. The node widget holds two callbacks until the panel is made: one supplies the
 * button texts, the other builds the panel, has it connected and hands it over.
 */
#include "core/callableblock/control_panel.hpp"

#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

namespace plexora::callable {

namespace {

/// What every node button looks like when nothing else holds: the first rule of both sheets.
const QString kButtonRule = QStringLiteral(
    "\n"
    "    QPushButton {\n"
    "        background-color: #3a3a3a;\n"
    "        border: 1px solid #555;\n"
    "        border-radius: 2px;\n"
    "        padding: 2px 6px;\n"
    "        color: #ccc;\n"
    "    }\n");

QString stateText(const QString& name, bool on)
{
    return name + (on ? QStringLiteral(" (on)") : QStringLiteral(" (off)"));
}

} // namespace

QString autorunText(bool on)
{
    return stateText(QStringLiteral("AutoRun"), on);
}

QString switchText(bool on)
{
    return stateText(QStringLiteral("Switch"), on);
}

void showState(QAbstractButton* button, bool on, const QString& text)
{
    // Without the blocker, setChecked would emit toggled and the panel would report the node's own
    // state as a user's change. The blocker restores the button's former signal state when it goes
    // out of scope.
    const QSignalBlocker blocker(button);
    button->setChecked(on);
    button->setText(text);
}

const QString& BaseFuncControlPanel::runStyleSheet()
{
    // The order of the rules matters: a pressed button is usually hovered too, and between equally
    // specific rules the later one wins, so :pressed must follow :hover.
    static const QString sheet = kButtonRule + QStringLiteral(
        "    QPushButton:hover {\n"
        "        background-color: #4a4a4a;\n"
        "        border: 1px solid #666;\n"
        "    }\n"
        "    QPushButton:pressed {\n"
        "        background-color: #2a2a2a;\n"
        "    }\n");
    return sheet;
}

const QString& BaseFuncControlPanel::autorunStyleSheet()
{
    // Here :hover follows :checked, so a checked button under the mouse takes the hover colours.
    // The :pressed rule sets only the background; the border comes from whichever earlier rule
    // applies.
    static const QString sheet = kButtonRule + QStringLiteral(
        "    QPushButton:checked {\n"
        "        background-color: #4a7a4a;\n"
        "        border: 1px solid #6a9a6a;\n"
        "    }\n"
        "    QPushButton:hover {\n"
        "        background-color: #5db55d;\n"
        "        border: 1px solid #78b578;\n"
        "    }\n"
        "    QPushButton:pressed {\n"
        "        background-color: #68d268;\n"
        "    }\n");
    return sheet;
}

const QString& nodeButtonsStyleSheet()
{
    static const QString sheet = [] {
        // A copy, so the replacement leaves the shared AutoRun sheet as it is. The pattern
        // includes the line break and the indent that stand before each selector, the first
        // included: "QPushButton:hover" becomes "QPushButton[checkable="true"]:hover". A rule
        // added with another indent would be missed and would then apply to the Run button as
        // well.
        QString autorun = BaseFuncControlPanel::autorunStyleSheet();
        // Qt's own :checkable state is not set for push buttons: the property tells.
        autorun.replace(QStringLiteral("\n    QPushButton"), QStringLiteral("\n    QPushButton[checkable=\"true\"]"));
        // The AutoRun rules come last: their plain rule is as specific as the Run sheet's :hover
        // rule, and only the later place lets it win on checkable buttons.
        return BaseFuncControlPanel::runStyleSheet() + autorun;
    }();
    return sheet;
}

BaseFuncControlPanel::BaseFuncControlPanel(QWidget* parent, const QString& actionText, bool autorun)
    : QWidget(parent)
{
    setStyleSheet(nodeButtonsStyleSheet());
    const QStringList texts = buttonTexts(autorun, actionText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 2, 5, 2);
    layout->setSpacing(5);

    // Made inside the panel: styled by its sheet once.
    m_autorunBtn = new QPushButton(texts[0], this);
    m_autorunBtn->setCheckable(true);
    // Set before the signal is connected, so making a panel with AutoRun on emits no
    // autorun_changed.
    m_autorunBtn->setChecked(autorun);
    m_autorunBtn->setMinimumWidth(90);
    m_autorunBtn->setMaximumHeight(22);
    // The label is renewed before the signal goes out, so listeners find the button already
    // showing the new state. showAutorun sets the same state again with signals blocked, so this
    // does not loop.
    connect(m_autorunBtn, &QPushButton::toggled, this, [this](bool checked) {
        showAutorun(checked);
        Q_EMIT autorun_changed(checked);
    });
    layout->addWidget(m_autorunBtn);

    // The stretch takes the spare width, keeping AutoRun at the left edge and the action button at
    // the right.
    layout->addStretch();

    m_runBtn = new QPushButton(texts[1], this);
    m_runBtn->setMinimumWidth(60);
    m_runBtn->setMaximumHeight(22);
    connect(m_runBtn, &QPushButton::clicked, this, [this] { Q_EMIT run_clicked(); });
    layout->addWidget(m_runBtn);
}

QStringList BaseFuncControlPanel::buttonTexts(bool autorun, const QString& actionText)
{
    return {autorunText(autorun), actionText};
}

void BaseFuncControlPanel::set_autorun(bool state)
{
    // Signals are not blocked here: toggled fires on a real change and the constructor's handler
    // does the rest.
    m_autorunBtn->setChecked(state);
}

bool BaseFuncControlPanel::get_autorun() const
{
    return m_autorunBtn->isChecked();
}

void BaseFuncControlPanel::showAutorun(bool state)
{
    showState(m_autorunBtn, state, autorunText(state));
}

ControlPanelNodeWidget::ControlPanelNodeWidget(QGraphicsItem* parent, const QString& name, const QString& label,
                                               std::function<bool()> autorun,
                                               std::function<void(BaseFuncControlPanel*)> made)
    : m_widget(new nodegraph::ButtonsNodeWidget(parent, name, label))
{
    nodegraph::ButtonsNodeWidget* widget = m_widget;
    // An empty function counts as off.
    const auto on = [autorun] { return autorun && autorun(); };
    // Both callbacks ask for the state when they run, so a change made before the panel exists is
    // still shown. They capture the framework widget and not this object, whose own lifetime
    // therefore does not matter to them.
    widget->buildButtonsLater([on] { return BaseFuncControlPanel::buttonTexts(on()); },
                              [widget, on, made = std::move(made)] {
                                  // Made inside its frame: styled once, not again when the frame takes it.
                                  auto* panel = new BaseFuncControlPanel(widget->groupBox(), QStringLiteral("Run"), on());
                                  // Connected before the widget receives the panel, so no signal
                                  // is lost once the panel can be used.
                                  if (made)
                                      made(panel);
                                  widget->set_custom_widget(panel);
                              });
}

BaseFuncControlPanel* ControlPanelNodeWidget::get_control_panel() const
{
    // qobject_cast passes null through and also gives null for a widget of another class.
    return qobject_cast<BaseFuncControlPanel*>(m_widget->get_custom_widget());
}

} // namespace plexora::callable
