/*
 * Shows a node's text in a QTextEdit made from plain data. The constructor hands buildLater a
 * build that runs the hook with the shown form of the text, then calls tookText to note the edit's
 * own version of it. NodeTextField keeps the value and uses the inner overrides here once the edit
 * exists.
 */
#include "nodegraph/widgets/node_text_edit.hpp"

#include <QSignalBlocker>
#include <QTextEdit>

#include "nodegraph/widgets/widget_style.hpp"

namespace nodegraph {

NodeTextEdit::Hooks& NodeTextEdit::hooks()
{
    static Hooks instance{HookSlot<void(NodeTextEdit&, const Args&)>(&NodeTextEdit::defaultBuild)};
    return instance;
}

NodeTextEdit::NodeTextEdit(QGraphicsItem* parent, const QString& name, const QString& label,
                           const QString& text, const QString& placeholder_text)
    : NodeTextField(parent, name, label, text, placeholder_text, kShownLimit)
{
    buildLater([this] {
        hooks().build(*this, buildArgs());
        tookText();
    });
}

QTextEdit* NodeTextEdit::textEdit() const
{
    return qobject_cast<QTextEdit*>(get_custom_widget());
}

bool NodeTextEdit::hasInner() const
{
    return textEdit() != nullptr;
}

QString NodeTextEdit::innerText() const
{
    // Line breaks come back in the edit's form, so this can differ from the kept text though
    // nobody typed.
    return textEdit()->toPlainText();
}

void NodeTextEdit::setInnerText(const QString& text)
{
    // Only the user's changes are announced.
    QTextEdit* edit = textEdit();
    // setPlainText emits textChanged, which the default build wires to on_value_changed;
    // NodeTextField::set_value announces its own changes.
    const QSignalBlocker blocker(edit);
    edit->setPlainText(text);
}

QString NodeTextEdit::innerPlaceholder() const
{
    return textEdit()->placeholderText();
}

void NodeTextEdit::setInnerPlaceholder(const QString& text)
{
    textEdit()->setPlaceholderText(text);
}

void NodeTextEdit::setInnerReadOnly(bool readOnly)
{
    textEdit()->setReadOnly(readOnly);
}

QString NodeTextEdit::sizeKey() const
{
    if (isBuilt() && !textEdit())
        return {};
    // A text box's size does not follow its text: one scrolls inside it.
    return sizeKeyOf({type_(), get_label()});
}

void NodeTextEdit::defaultBuild(NodeTextEdit& widget, const Args& args)
{
    auto* edit = new QTextEdit();
    // Pasted text loses its formatting, in keeping with a value that is plain text.
    edit->setAcceptRichText(false);
    // Filled before the connect below, so the starting text is not announced.
    edit->setPlainText(args.text);
    edit->setPlaceholderText(args.placeholderText);
    widget_style::applyInput(edit);
    edit->setMinimumSize(160, 60);
    QObject::connect(edit, &QTextEdit::textChanged, &widget, &NodeBaseWidget::on_value_changed);
    widget.set_custom_widget(edit);
}

} // namespace nodegraph
