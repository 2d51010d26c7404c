/*
 * Puts Add, Remove, AutoRun and Run buttons on a node and passes their signals to the three
 * actions its owner supplies. The signals are connected once the row's panel is made, while the
 * AutoRun state lives in the BranchRow itself, so it can be set and read without a panel or a
 * view.
 */
#include "core/stdblocks/branch_row.hpp"

#include "core/stdblocks/builtin_node.hpp"
#include "core/stdblocks/button_row.hpp"

#include <QPushButton>

#include <string>
#include <utility>

namespace plexora::stdblocks {

namespace {

const QString kAutoRun = QStringLiteral("AutoRun");

} // namespace

BranchRow::BranchRow(BuiltinNode& node, QObject* context, const QString& who, Actions actions)
    : m_actions(std::move(actions))
{
    ButtonSpec autoRun(kAutoRun, kAutoRun, true);
    autoRun.on = [this] { return m_autoRun; };
    m_row = addButtonRow(node, {{"Add", "Remove"}, {autoRun, "Run"}});
    if (!m_row)
        return;
    // These callbacks hold this, so the BranchRow must outlive them and the connections, which end
    // with context.
    m_row->whenMade([this, context, who](ButtonRowPanel& row) {
        const auto slot = [who](const char* button, std::function<void()> body) {
            // The log name is built once, when the button is connected, and the lambda owns it, so
            // the pointer given to runSlot stays valid while the slot runs.
            return [where = (who + QLatin1Char(' ') + QLatin1String(button)).toStdString(), body = std::move(body)] {
                runSlot(where.c_str(), body);
            };
        };
        QObject::connect(row.named(QStringLiteral("Add")), &QPushButton::clicked, context,
                         slot("Add", [this] { m_actions.add(); }));
        QObject::connect(row.named(QStringLiteral("Remove")), &QPushButton::clicked, context,
                         slot("Remove", [this] { m_actions.remove(); }));
        QObject::connect(row.named(kAutoRun), &QPushButton::toggled, context, [this, who](bool checked) {
            const std::string where = (who + QLatin1String(" AutoRun")).toStdString();
            runSlot(where.c_str(), [this, checked] { setAutoRun(checked); });
        });
        QObject::connect(row.named(QStringLiteral("Run")), &QPushButton::clicked, context,
                         slot("Run", [this] { m_actions.evaluate(); }));
    });
}

void BranchRow::setAutoRun(bool on)
{
    // Stored first, because evaluateIfAutoRun reads it: switching on evaluates at once, switching
    // off evaluates nothing.
    m_autoRun = on;
    evaluateIfAutoRun();
}

void BranchRow::evaluateIfAutoRun() const
{
    if (m_autoRun)
        m_actions.evaluate();
}

QPushButton* BranchRow::makeAutoRunButton()
{
    const auto* panel = m_row ? qobject_cast<ButtonRowPanel*>(m_row->make()) : nullptr;
    return panel ? panel->named(kAutoRun) : nullptr;
}

} // namespace plexora::stdblocks
