/*
 * Decides whether a text input's value is the kept text or what was typed, by comparing the inner
 * widget's text with the one noted in m_shown.
 */
#include "nodegraph/widgets/node_text_field.hpp"

namespace nodegraph {

NodeTextField::NodeTextField(QGraphicsItem* parent, const QString& name, const QString& label, const QString& text,
                             const QString& placeholderText, qsizetype limit)
    : NodeBaseWidget(parent, name, label)
    , m_text(text)
    , m_placeholderText(placeholderText)
    , m_limit(limit)
{
}

QString NodeTextField::shownForm(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype kept = limit - 1;
    // A limit of 4000 keeps 3999 units plus the ellipsis, or 3998 when the cut would split a
    // surrogate pair.
    if (kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.left(kept) + QChar(0x2026);
}

void NodeTextField::tookText()
{
    // Read back, not copied from what was given: the widget may change line breaks, which would
    // otherwise look like typing.
    m_shown = innerText();
    setInnerReadOnly(showsShortened());
}

bool NodeTextField::showsShortened() const
{
    return m_text.size() > m_limit;
}

bool NodeTextField::innerEdited() const
{
    return isBuilt() && hasInner() && innerText() != m_shown;
}

QString NodeTextField::text() const
{
    return innerEdited() ? innerText() : m_text;
}

QVariant NodeTextField::get_value() const
{
    return text();
}

void NodeTextField::set_value(const QVariant& value)
{
    const QString text = value.toString();
    // Compared before m_text is overwritten, since text() may return it.
    const bool changed = text != this->text();
    m_text = text;
    if (isBuilt() && hasInner()) {
        setInnerText(shownForm(text, m_limit));
        tookText();
    }
    if (changed)
        on_value_changed();
}

QString NodeTextField::placeholderText() const
{
    return isBuilt() && hasInner() ? innerPlaceholder() : m_placeholderText;
}

void NodeTextField::setPlaceholderText(const QString& text)
{
    m_placeholderText = text;
    if (isBuilt() && hasInner())
        setInnerPlaceholder(text);
}

void NodeTextField::keepState()
{
    // Has to run while the Qt widget exists; afterwards text() can only return the old m_text.
    m_text = text();
    m_placeholderText = placeholderText();
}

} // namespace nodegraph
