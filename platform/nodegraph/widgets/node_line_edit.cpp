/*
 * Shows a node's text in a QLineEdit made from plain data. The constructor hands buildLater a
 * build that runs the hook with the shown form of the text, then calls tookText to note what the
 * edit displays. From then on NodeTextField reads and writes the edit through the inner overrides
 * here.
 */
#include "nodegraph/widgets/node_line_edit.hpp"

#include <QLineEdit>

#include "nodegraph/widgets/widget_style.hpp"

namespace nodegraph {

NodeLineEdit::Hooks& NodeLineEdit::hooks()
{
    static Hooks instance{HookSlot<void(NodeLineEdit&, const Args&)>(&NodeLineEdit::defaultBuild)};
    return instance;
}

NodeLineEdit::NodeLineEdit(QGraphicsItem* parent, const QString& name, const QString& label,
                           const QString& text, const QString& placeholder_text)
    : NodeTextField(parent, name, label, text, placeholder_text, kShownLimit)
    , m_fittedText(text)
{
    // Asked before buildLater gets the build, so it tells the state at that moment.
    const bool now = !canBuildLater();
    buildLater([this] {
        hooks().build(*this, buildArgs());
        tookText();
    });
    if (now && lineEdit())
        m_fittedText = this->text();
}

QLineEdit* NodeLineEdit::lineEdit() const
{
    return qobject_cast<QLineEdit*>(get_custom_widget());
}

bool NodeLineEdit::hasInner() const
{
    return lineEdit() != nullptr;
}

QString NodeLineEdit::innerText() const
{
    return lineEdit()->text();
}

void NodeLineEdit::setInnerText(const QString& text)
{
    // Needs no signal blocker: setText does not emit editingFinished, the signal the default build
    // connects.
    lineEdit()->setText(text);
}

QString NodeLineEdit::innerPlaceholder() const
{
    return lineEdit()->placeholderText();
}

void NodeLineEdit::setInnerPlaceholder(const QString& text)
{
    lineEdit()->setPlaceholderText(text);
}

void NodeLineEdit::setInnerReadOnly(bool readOnly)
{
    lineEdit()->setReadOnly(readOnly);
}

QString NodeLineEdit::sizeKey() const
{
    // Once built, a missing QLineEdit means an empty key; before that, the kept data is enough to
    // form one.
    if (isBuilt() && !lineEdit())
        return {};
    return sizeKeyOf({type_(), get_label(), text(), placeholderText()});
}

void NodeLineEdit::defaultBuild(NodeLineEdit& widget, const Args& args)
{
    auto* edit = new QLineEdit();
    edit->setText(args.text);
    edit->setPlaceholderText(args.placeholderText);
    widget_style::applyInput(edit);
    edit->setAlignment(Qt::AlignCenter);
    edit->setMinimumWidth(120);
    QObject::connect(edit, &QLineEdit::editingFinished, &widget, &NodeBaseWidget::on_value_changed);
    widget.set_custom_widget(edit);
}

} // namespace nodegraph
