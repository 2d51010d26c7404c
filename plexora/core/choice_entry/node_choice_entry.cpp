/*
 * Embeds an EnumLineEdit in a node and leaves the value in that field: get_value reads its text
 * and set_value writes it. User edits arrive through editingFinished and programmatic ones through
 * set_value, and both end in on_value_changed. Every later access fetches the field with
 * get_custom_widget and a checked cast.
 */
#include "core/choice_entry/node_choice_entry.hpp"

#include "core/choice_entry/enum_line_edit.hpp"

#include <QLineEdit>

namespace plexora::choice_entry {
namespace {

QString channels(int red, int green, int blue) { return QStringLiteral("%1,%2,%3").arg(red).arg(green).arg(blue); }

} // namespace

NodeChoiceEntry::NodeChoiceEntry(QGraphicsItem* parent, const QString& name, const QString& label,
                                 const QString& text, const QStringList& enumValues)
    : nodegraph::NodeBaseWidget(parent, name, label)
    , m_enumValues(enumValues)
{
    auto* edit = new EnumLineEdit(nullptr, m_enumValues);
    // setText does not emit editingFinished, and the signal is connected only further down, so the
    // initial text notifies nobody.
    edit->setText(text);
    edit->setPlaceholderText(QStringLiteral("Click to select..."));
    edit->setStyleSheet(styleSheetFor(nodegraph::ViewerEnum::BACKGROUND_COLOR, nodegraph::ViewerEnum::ITEM_BORDER_COLOR));
    edit->setAlignment(Qt::AlignCenter);
    connect(edit, &QLineEdit::editingFinished, this, &NodeChoiceEntry::on_value_changed);
    edit->clearFocus();
    set_custom_widget(edit);
    widget()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString NodeChoiceEntry::styleSheetFor(const nodegraph::Rgba& background, const nodegraph::Rgba& border)
{
    // Text and selection take the complement of the background, so they read on any canvas.
    const QString text = channels(255 - background.r, 255 - background.g, 255 - background.b);
    // The three-string arg call fills all markers in one pass, and %3 serves both text and
    // selection. A background of 35,35,35 gives 255 - 35 = 220 per channel, so the text becomes
    // rgba(220,220,220,230).
    return QStringLiteral("QLineEdit {\n"
                          "  background:rgba(%1,20);\n"
                          "  border:1px solid rgb(%2);\n"
                          "  border-radius:3px;\n"
                          "  color:rgba(%3,230);\n"
                          "  selection-background-color:rgba(%3,100);\n"
                          "  padding:2px 5px;\n"
                          "}\n")
        .arg(channels(background.r, background.g, background.b), channels(border.r, border.g, border.b), text);
}

QString NodeChoiceEntry::type_() const
{
    return QStringLiteral("ChoiceEntryNodeWidget");
}

QVariant NodeChoiceEntry::get_value() const
{
    auto* edit = qobject_cast<QLineEdit*>(get_custom_widget());
    // Without a line edit as custom widget the value is an empty string, not an invalid QVariant.
    return edit ? edit->text() : QString();
}

void NodeChoiceEntry::set_value(const QVariant& text)
{
    const QString value = text.toString();
    // Stopping on an equal text also ends a loop in which a change handler sets the same value
    // again.
    if (value == get_value().toString())
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(get_custom_widget()))
        edit->setText(value);
    // Needed because setText alone would leave the change unreported.
    on_value_changed();
}

void NodeChoiceEntry::set_enum_values(const QStringList& values)
{
    // This copy answers get_enum_values, so it is updated even when the cast below finds no
    // EnumLineEdit.
    m_enumValues = values;
    if (auto* edit = qobject_cast<EnumLineEdit*>(get_custom_widget()))
        edit->set_enum_values(values);
}

} // namespace plexora::choice_entry
