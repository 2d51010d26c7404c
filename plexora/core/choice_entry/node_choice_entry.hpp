#pragma once
// NodeChoiceEntry: an embedded node widget for enumeration parameters.
//
// It puts an EnumLineEdit on a node, styled from the canvas background (ViewerEnum::
// BACKGROUND_COLOR; text and selection in its complement) and the widget border colour
// (ViewerEnum::ITEM_BORDER_COLOR), and lets the framework read, write and watch its value as
// text. The value is the field's current text (also while the user is typing); the widget keeps
// no copy of its own. A changed value reaches the framework's on_value_changed by two roads: the
// field's editingFinished (also emitted after a menu choice) and set_value with a new text.
// Construction reports no change. GUI thread only.

#include "nodegraph/constants.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <QStringList>

namespace plexora::choice_entry {

class EnumLineEdit;

class NodeChoiceEntry : public nodegraph::NodeBaseWidget {
    Q_OBJECT
public:
    explicit NodeChoiceEntry(QGraphicsItem* parent = nullptr, const QString& name = {},
                             const QString& label = {}, const QString& text = {},
                             const QStringList& enumValues = {});

    /// "ChoiceEntryNodeWidget".
    QString type_() const override;

    /// The field's current text.
    QVariant get_value() const override;

    /// Sets the text and calls on_value_changed when it differs from the current text; an equal
    /// text does nothing. Any text is accepted, also one that is not among the choices.
    void set_value(const QVariant& text = QString()) override;

    /// Stores the choices and, when the custom widget is an EnumLineEdit, rebuilds its menu. The
    /// text is not changed.
    void set_enum_values(const QStringList& values);
    QStringList get_enum_values() const { return m_enumValues; }

    /// The field's style sheet for a canvas background and a border colour: one QLineEdit rule.
    static QString styleSheetFor(const nodegraph::Rgba& background, const nodegraph::Rgba& border);

private:
    QStringList m_enumValues;
};

} // namespace plexora::choice_entry
