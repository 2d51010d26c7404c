#pragma once
// Rows of node buttons under a node's widgets. A button is given by a text (label and lookup
// name) or a spec with a label, an optional lookup name and whether it is checkable; checkable
// buttons are AutoRun switches showing the state their node keeps, "AutoRun (on)" / "AutoRun
// (off)" by the rule of every AutoRun button, relabelled on every toggle. The panel only holds the
// buttons: the node connects their signals itself, and keeps what they show.
//
// Made while its node is built, a row is left for later, as a single-line input is: its panel is
// made when the row is first drawn, embedded or made (NodeBaseWidget::make), with the
// texts its buttons would have shown all along, so a node never drawn in full has no Qt widgets
// for it. One style sheet on the panel styles all its buttons.

#include "core/callableblock/control_panel.hpp"

#include "support/export.hpp"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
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
    /// A label that follows what the node keeps (a Run All button saying "Stop"); null: `text`.
    std::function<QString()> liveText;
    /// A switch's state as its node keeps it; null: off.
    std::function<bool()> on;
    ButtonSpec() = default;
    ButtonSpec(const char* label) : text(QString::fromUtf8(label)) {}
    ButtonSpec(QString label, QString lookup = {}, bool isCheckable = false)
        : text(std::move(label)), name(std::move(lookup)), checkable(isCheckable) {}
    /// The label the button shows now: the one rule for buttons made and planned.
    QString shownText() const;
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

/// The row on its node: the panel is made when first needed.
class PLEXORA_API ButtonRowWidget : public nodegraph::ButtonsNodeWidget {
public:
    ButtonRowWidget(QGraphicsItem* parent, const QString& name, std::vector<ButtonRow> rows);
    /// The panel, or null while it is not made (NodeBaseWidget::make).
    ButtonRowPanel* panel() const;
    /// Runs `connect` on the panel once it is made (now, if it is).
    void whenMade(std::function<void(ButtonRowPanel&)> connect);

private:
    std::vector<ButtonRow> m_rows;
};

/// Puts a row of `rows` under the node's widgets as a value-less widget named `widgetName` (no
/// property, nothing saved) and returns it; null when the node has no view.
ButtonRowWidget* addButtonRow(nodegraph::BaseNode& node, const std::vector<ButtonRow>& rows,
                              const QString& widgetName = QStringLiteral("button_row"));

} // namespace plexora::stdblocks
