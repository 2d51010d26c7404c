#pragma once
// Rows of node buttons under a node's widgets. A button is given by a text (label and lookup
// name) or a spec with a label, an optional lookup name and whether it is checkable; checkable
// buttons are AutoRun switches that relabel themselves "AutoRun (on)" / "AutoRun (off)" on every
// toggle. The panel only holds the buttons: the node connects their signals itself.

#include "support/export.hpp"
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <vector>

class QPushButton;

namespace nodegraph {
class BaseNode;
}

namespace plexora::stdblocks {

struct ButtonSpec {
    QString text = QStringLiteral("Button"); ///< the label
    QString name;                            ///< lookup name; empty: the label
    bool checkable = false;
    ButtonSpec() = default;
    ButtonSpec(const char* label) : text(QString::fromUtf8(label)) {}
    ButtonSpec(QString label, QString lookup = {}, bool isCheckable = false)
        : text(std::move(label)), name(std::move(lookup)), checkable(isCheckable) {}
};
using ButtonRow = std::vector<ButtonSpec>;

/// Style sheets of the plain and the checkable buttons: the declarations of the function node's
/// Run and AutoRun buttons, one rule per block.
const QString& nodeButtonRowStyleSheet();
const QString& nodeAutorunStyleSheet();

/// `_ButtonRowPanel`: the rows top to bottom, buttons left to right.
class PLEXORA_API ButtonRowPanel : public QWidget {
    Q_OBJECT
public:
    explicit ButtonRowPanel(const std::vector<ButtonRow>& rows, QWidget* parent = nullptr);

    /// Every button in creation order.
    const QList<QPushButton*>& buttons() const { return m_buttons; }
    /// A button by lookup name (a later button of the same name wins), or null.
    QPushButton* named(const QString& name) const { return m_named.value(name); }

private:
    QList<QPushButton*> m_buttons;
    QHash<QString, QPushButton*> m_named;
};

/// Embeds a panel of `rows` under the node's widgets as a value-less widget named `widgetName`
/// (no property, nothing saved) and returns it; null when the node has no view.
ButtonRowPanel* addButtonRow(nodegraph::BaseNode& node, const std::vector<ButtonRow>& rows,
                             const QString& widgetName = QStringLiteral("button_row"));

} // namespace plexora::stdblocks
