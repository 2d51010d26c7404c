/*
 * Turns lists of button specs into Qt buttons on a node, as late as possible. addButtonRow hangs a
 * ButtonRowWidget on the node's item; that widget keeps the specs and hands its base class two
 * closures, one listing the texts and one building the ButtonRowPanel. Both go through
 * ButtonSpec::shownText, so planned and real labels follow one rule. Code that needs the real
 * buttons passes a callback to whenMade.
 */
#include "core/stdblocks/button_row.hpp"

#include "core/callableblock/control_panel.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace plexora::stdblocks {

namespace {

QStringList shownTexts(const std::vector<ButtonRow>& rows)
{
    QStringList texts;
    for (const ButtonRow& row : rows) {
        for (const ButtonSpec& spec : row)
            texts << spec.shownText();
    }
    return texts;
}

} // namespace

const QString& nodeButtonRowStyleSheet()
{
    return callable::BaseFuncControlPanel::runStyleSheet();
}

const QString& nodeAutorunStyleSheet()
{
    return callable::BaseFuncControlPanel::autorunStyleSheet();
}

QString ButtonSpec::shownText() const
{
    // A checkable button ignores text and liveText; without an `on` function it reads as off.
    if (checkable)
        return callable::autorunText(on && on());
    return liveText ? liveText() : text;
}

ButtonRowPanel::ButtonRowPanel(const std::vector<ButtonRow>& rows, QWidget* parent)
    : QWidget(parent)
{
    setStyleSheet(callable::nodeButtonsStyleSheet());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 2, 5, 2);
    layout->setSpacing(3);
    // No rows at all still give one empty row widget, so the panel has a child to lay out but no
    // buttons.
    const std::vector<ButtonRow> shown = rows.empty() ? std::vector<ButtonRow>{ButtonRow{}} : rows;
    for (const ButtonRow& row : shown) {
        // Made inside the panel: styled by its sheet once, never as windows of their own.
        auto* rowWidget = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(rowWidget);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(5);
        for (const ButtonSpec& spec : row) {
            auto* button = new QPushButton(spec.shownText(), rowWidget);
            button->setMaximumHeight(22);
            if (spec.checkable) {
                button->setCheckable(true);
                // Set before toggled is connected, so the initial state does not run the
                // relabelling; the constructor text already matches it.
                button->setChecked(spec.on && spec.on());
                button->setMinimumWidth(90);
                connect(button, &QPushButton::toggled, button,
                        [button](bool checked) { callable::showState(button, checked, callable::autorunText(checked)); });
            }
            rowLayout->addWidget(button);
            m_buttons.append(button);
            // Without a name the key is the fixed text, not the live one: a button now showing
            // "Stop" is still found as "Run All".
            m_named.insert(spec.name.isEmpty() ? spec.text : spec.name, button);
        }
        layout->addWidget(rowWidget);
    }
}

ButtonRowWidget::ButtonRowWidget(QGraphicsItem* parent, const QString& name, std::vector<ButtonRow> rows)
    : ButtonsNodeWidget(parent, name, QString())
    , m_rows(std::move(rows))
{
    // The closures read m_rows when they are called, so live labels and switch states are those of
    // that moment.
    buildButtonsLater([this] { return shownTexts(m_rows); },
                      [this] { set_custom_widget(new ButtonRowPanel(m_rows, groupBox())); });
}

ButtonRowPanel* ButtonRowWidget::panel() const
{
    return qobject_cast<ButtonRowPanel*>(get_custom_widget());
}

void ButtonRowWidget::whenMade(std::function<void(ButtonRowPanel&)> connect)
{
    whenBuilt(QString(), [this, connect = std::move(connect)] {
        if (ButtonRowPanel* made = panel())
            connect(*made);
    });
}

ButtonRowWidget* addButtonRow(nodegraph::BaseNode& node, const std::vector<ButtonRow>& rows, const QString& widgetName)
{
    nodegraph::NodeItem* item = node.view();
    if (!item)
        return nullptr;
    auto* row = new ButtonRowWidget(item, widgetName, rows);
    item->add_widget(row);
    return row;
}

} // namespace plexora::stdblocks
