#include "core/stdblocks/button_row.hpp"

#include "core/callableblock/control_panel.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace plexora::stdblocks {

namespace {

/// The same rules, one selector line, one declaration per line, then the closing brace.
QString blockLayout(const QString& compact)
{
    static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
    QString out = QStringLiteral("\n");
    for (auto it = rule.globalMatch(compact); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringLiteral("    ") + match.captured(1).trimmed() + QStringLiteral(" {\n");
        for (const QString& declaration : match.captured(2).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (!declaration.trimmed().isEmpty())
                out += QStringLiteral("        ") + declaration.trimmed() + QStringLiteral(";\n");
        }
        out += QStringLiteral("    }\n");
    }
    return out;
}

QString autorunLabel(bool on)
{
    return on ? QStringLiteral("AutoRun (on)") : QStringLiteral("AutoRun (off)");
}

} // namespace

const QString& nodeButtonRowStyleSheet()
{
    static const QString sheet = blockLayout(callable::BaseFuncControlPanel::runStyleSheet());
    return sheet;
}

const QString& nodeAutorunStyleSheet()
{
    static const QString sheet = blockLayout(callable::BaseFuncControlPanel::autorunStyleSheet());
    return sheet;
}

ButtonRowPanel::ButtonRowPanel(const std::vector<ButtonRow>& rows, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 2, 5, 2);
    layout->setSpacing(3);
    const std::vector<ButtonRow> shown = rows.empty() ? std::vector<ButtonRow>{ButtonRow{}} : rows;
    for (const ButtonRow& row : shown) {
        auto* rowWidget = new QWidget();
        auto* rowLayout = new QHBoxLayout(rowWidget);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(5);
        for (const ButtonSpec& spec : row) {
            auto* button = new QPushButton(spec.text);
            button->setMaximumHeight(22);
            if (spec.checkable) {
                button->setCheckable(true);
                button->setChecked(false);
                button->setMinimumWidth(90);
                button->setStyleSheet(nodeAutorunStyleSheet());
                connect(button, &QPushButton::toggled, button,
                        [button](bool checked) { button->setText(autorunLabel(checked)); });
            } else {
                button->setStyleSheet(nodeButtonRowStyleSheet());
            }
            rowLayout->addWidget(button);
            m_buttons.append(button);
            m_named.insert(spec.name.isEmpty() ? spec.text : spec.name, button);
        }
        layout->addWidget(rowWidget);
    }
}

ButtonRowPanel* addButtonRow(nodegraph::BaseNode& node, const std::vector<ButtonRow>& rows, const QString& widgetName)
{
    nodegraph::NodeItem* item = node.view();
    if (!item)
        return nullptr;
    auto* wrapper = new nodegraph::NodeBaseWidget(item, widgetName, QString());
    auto* panel = new ButtonRowPanel(rows);
    wrapper->set_custom_widget(panel);
    item->add_widget(wrapper);
    return panel;
}

} // namespace plexora::stdblocks
