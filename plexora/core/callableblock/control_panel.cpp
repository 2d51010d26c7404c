#include "core/callableblock/control_panel.hpp"

#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPushButton>

namespace plexora::callable {

QString autorunText(bool on)
{
    return on ? QStringLiteral("AutoRun (on)") : QStringLiteral("AutoRun (off)");
}

BaseFuncControlPanel::BaseFuncControlPanel(QWidget* parent, const QString& actionText)
    : QWidget(parent)
{
    setupUi(actionText);
}

const QString& BaseFuncControlPanel::autorunStyleSheet()
{
    static const QString sheet = QStringLiteral(
        "QPushButton { background-color: #3a3a3a; border: 1px solid #555; border-radius: 2px; "
        "padding: 2px 6px; color: #ccc; }\n"
        "QPushButton:checked { background-color: #4a7a4a; border: 1px solid #6a9a6a; }\n"
        "QPushButton:hover { background-color: #5db55d; border: 1px solid #78b578; }\n"
        "QPushButton:pressed { background-color: #68d268; }");
    return sheet;
}

const QString& BaseFuncControlPanel::runStyleSheet()
{
    static const QString sheet = QStringLiteral(
        "QPushButton { background-color: #3a3a3a; border: 1px solid #555; border-radius: 2px; "
        "padding: 2px 6px; color: #ccc; }\n"
        "QPushButton:hover { background-color: #4a4a4a; border: 1px solid #666; }\n"
        "QPushButton:pressed { background-color: #2a2a2a; }");
    return sheet;
}

void BaseFuncControlPanel::setupUi(const QString& actionText)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 2, 5, 2);
    layout->setSpacing(5);

    m_autorunBtn = new QPushButton(autorunText(false), this);
    m_autorunBtn->setCheckable(true);
    m_autorunBtn->setChecked(false);
    m_autorunBtn->setMinimumWidth(90);
    m_autorunBtn->setMaximumHeight(22);
    m_autorunBtn->setStyleSheet(autorunStyleSheet());
    connect(m_autorunBtn, &QPushButton::toggled, this, &BaseFuncControlPanel::onAutorunToggled);
    layout->addWidget(m_autorunBtn);

    layout->addStretch();

    m_runBtn = new QPushButton(actionText, this);
    m_runBtn->setMinimumWidth(60);
    m_runBtn->setMaximumHeight(22);
    m_runBtn->setStyleSheet(runStyleSheet());
    connect(m_runBtn, &QPushButton::clicked, this, [this] { Q_EMIT run_clicked(); });
    layout->addWidget(m_runBtn);
}

void BaseFuncControlPanel::onAutorunToggled(bool checked)
{
    m_autorunBtn->setText(autorunText(checked));
    Q_EMIT autorun_changed(checked);
}

void BaseFuncControlPanel::set_autorun(bool state)
{
    m_autorunBtn->setChecked(state);
    m_autorunBtn->setText(autorunText(state));
}

bool BaseFuncControlPanel::get_autorun() const
{
    return m_autorunBtn->isChecked();
}

void ButtonsNodeWidget::buildButtonLater(const QString& text, std::function<void()> build)
{
    buildButtonsLater([text] { return QStringList{text}; }, std::move(build));
}

void ButtonsNodeWidget::buildButtonsLater(std::function<QStringList()> texts, std::function<void()> build)
{
    m_plannedTexts = std::move(texts);
    buildLater(std::move(build));
}

QString ButtonsNodeWidget::sizeKey() const
{
    // As the buttons will say once they are made.
    if (!isBuilt())
        return sizeKeyOf(QStringList{QStringLiteral("buttons"), get_label()} + (m_plannedTexts ? m_plannedTexts() : QStringList()));
    QWidget* inner = get_custom_widget();
    if (!inner)
        return {};
    QStringList parts{QStringLiteral("buttons"), get_label()};
    if (const auto* button = qobject_cast<const QAbstractButton*>(inner))
        parts << button->text();
    for (const QAbstractButton* button : inner->findChildren<QAbstractButton*>())
        parts << button->text();
    return sizeKeyOf(parts);
}

ControlPanelNodeWidget::ControlPanelNodeWidget(QGraphicsItem* parent, const QString& name, const QString& label,
                                               std::function<bool()> autorun,
                                               std::function<void(BaseFuncControlPanel*)> made)
    : m_widget(new ButtonsNodeWidget(parent, name, label))
{
    ButtonsNodeWidget* widget = m_widget;
    widget->buildButtonsLater(
        [autorun] { return QStringList{autorunText(autorun && autorun()), QStringLiteral("Run")}; },
        [widget, autorun, made = std::move(made)] {
            // Made inside its frame: styled once, not again when the frame takes it.
            auto* panel = new BaseFuncControlPanel(widget->groupBox());
            if (autorun)
                panel->set_autorun(autorun());
            if (made)
                made(panel);
            widget->set_custom_widget(panel);
        });
}

BaseFuncControlPanel* ControlPanelNodeWidget::get_control_panel() const
{
    return qobject_cast<BaseFuncControlPanel*>(m_widget->get_custom_widget());
}

} // namespace plexora::callable
