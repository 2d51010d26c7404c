/*
 * Holds a key text and a value text as plain data and shows them in two line edits that exist only
 * between makeEditors and keepState. Each text is kept whole beside the form its editor was last
 * given. Reads go through textOf, which prefers the editor's text once it differs from that form;
 * writes go through setText, which also refreshes the read-only state. The getters and setters
 * therefore work the same with or without editors.
 */
#include "core/stdblocks/kwargs_pair_widget.hpp"

#include "core/callableblock/widget_alignment.hpp"

#include "nodegraph/constants.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace plexora::stdblocks {

QString KwargsPairWidget::editorStyleSheet(int bgR, int bgG, int bgB, int borderR, int borderG, int borderB)
{
    // The text colour is the inverse of the background, channel by channel: a background channel
    // of 40 gives 215.
    const int tR = 255 - bgR;
    const int tG = 255 - bgG;
    const int tB = 255 - bgB;
    // Markers %7 to %9 occur twice, and a single arg() call fills every occurrence of its marker,
    // so nine calls are enough.
    return QStringLiteral("QLineEdit {\n"
                          "  background:rgba(%1,%2,%3,20);\n"
                          "  border:1px solid rgb(%4,%5,%6);\n"
                          "  border-radius:3px;\n"
                          "  color:rgba(%7,%8,%9,230);\n"
                          "  selection-background-color:rgba(%7,%8,%9,100);\n"
                          "}\n")
        .arg(bgR)
        .arg(bgG)
        .arg(bgB)
        .arg(borderR)
        .arg(borderG)
        .arg(borderB)
        .arg(tR)
        .arg(tG)
        .arg(tB);
}

KwargsPairWidget::KwargsPairWidget(QGraphicsItem* parent, const QString& name, const QString& keyText,
                                   const QString& valueText)
    : NodeBaseWidget(parent, name, QString())
    , m_key{keyText, {}}
    , m_value{valueText, {}}
{
    // The texts are already in m_key and m_value here, because the editors may be made long after
    // the constructor has returned; widget() below can be null for the same reason.
    buildLater([this] { makeEditors(); });
    if (QWidget* shown = widget())
        shown->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    callable::normalizeEmbeddedWidgetHeight(this, callable::portRowHeight());
}

void KwargsPairWidget::makeEditors()
{
    using namespace nodegraph::ViewerEnum;
    const QString editorSheet = editorStyleSheet(BACKGROUND_COLOR.r, BACKGROUND_COLOR.g, BACKGROUND_COLOR.b,
                                                 ITEM_BORDER_COLOR.r, ITEM_BORDER_COLOR.g, ITEM_BORDER_COLOR.b);
    const QString labelSheet =
        QStringLiteral("color: rgba(%1,%2,%3,230); background: transparent; border: none; padding: 0px;")
            .arg(255 - BACKGROUND_COLOR.r)
            .arg(255 - BACKGROUND_COLOR.g)
            .arg(255 - BACKGROUND_COLOR.b);
    // Two pixels less than a port row but at least 12: a row of 22 gives 20, a row of 10 gives 12.
    const int height = std::max(callable::portRowHeight() - 2, 12);

    auto* container = new QWidget();
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->setAlignment(Qt::AlignVCenter);
    auto makeEditor = [&](const QString& text, const QString& placeholder) {
        auto* edit = new QLineEdit(text);
        edit->setPlaceholderText(placeholder);
        edit->setStyleSheet(editorSheet);
        edit->setAlignment(Qt::AlignCenter);
        edit->setFixedHeight(height);
        edit->setMaximumHeight(height);
        edit->setMinimumWidth(48);
        edit->clearFocus();
        return edit;
    };
    m_keyEdit = makeEditor(nodegraph::NodeLineEdit::shownForm(m_key.whole, nodegraph::NodeLineEdit::kShownLimit),
                           QStringLiteral("key"));
    // Read back from the editor instead of reusing the string passed in, so textOf later compares
    // the editor's text with exactly what the editor made of it.
    m_key.shown = m_keyEdit->text();
    auto* equals = new QLabel(QStringLiteral("="));
    equals->setAlignment(Qt::AlignCenter);
    equals->setFixedHeight(height);
    equals->setStyleSheet(labelSheet);
    m_valueEdit = makeEditor(nodegraph::NodeLineEdit::shownForm(m_value.whole, nodegraph::NodeLineEdit::kShownLimit),
                             QStringLiteral("value"));
    m_value.shown = m_valueEdit->text();
    // Applies the flag that may have been set while there were no editors. Both editors must exist
    // by now, since updateReadOnly tests the key editor and then uses the value editor too.
    set_value_enabled(m_valueEnabled);
    layout->addWidget(m_keyEdit, 1);
    layout->addWidget(equals, 0);
    layout->addWidget(m_valueEdit, 1);
    // setText does not emit editingFinished, so texts set by the program stay unannounced.
    connect(m_keyEdit, &QLineEdit::editingFinished, this, &NodeBaseWidget::on_value_changed);
    connect(m_valueEdit, &QLineEdit::editingFinished, this, &NodeBaseWidget::on_value_changed);
    container->setFixedHeight(height);
    container->setMaximumHeight(height);
    set_custom_widget(container);
}

void KwargsPairWidget::keepState()
{
    // The texts must be taken before the pointers are cleared. The shown forms go stale here,
    // which does no harm: textOf ignores them without an editor, and makeEditors sets them anew.
    m_key.whole = textOf(m_keyEdit, m_key);
    m_value.whole = textOf(m_valueEdit, m_value);
    // Given back with the frame.
    m_keyEdit = nullptr;
    m_valueEdit = nullptr;
}

QString KwargsPairWidget::textOf(const QLineEdit* edit, const KeptText& kept)
{
    // If the editor still holds the shortened form it was given, the whole text is returned, so
    // merely displaying a long text never cuts it.
    return edit && edit->text() != kept.shown ? edit->text() : kept.whole;
}

void KwargsPairWidget::setText(QLineEdit* edit, KeptText& kept, const QString& text)
{
    // Stored even without an editor; makeEditors picks it up from here later.
    kept.whole = text;
    if (!edit)
        return;
    edit->setText(nodegraph::NodeLineEdit::shownForm(text, nodegraph::NodeLineEdit::kShownLimit));
    kept.shown = edit->text();
    updateReadOnly();
}

void KwargsPairWidget::updateReadOnly()
{
    // One check covers both editors, as they are made and dropped together.
    if (!m_keyEdit)
        return;
    const qsizetype limit = nodegraph::NodeLineEdit::kShownLimit;
    // Over the limit the editor holds a shortened form, and typing into it would replace the whole
    // text with an edited abbreviation.
    m_keyEdit->setReadOnly(m_key.whole.size() > limit);
    m_valueEdit->setEnabled(m_valueEnabled);
    m_valueEdit->setReadOnly(!m_valueEnabled || m_value.whole.size() > limit);
}

QString KwargsPairWidget::get_key() const
{
    return textOf(m_keyEdit, m_key).trimmed();
}

QString KwargsPairWidget::get_value_text() const
{
    return textOf(m_valueEdit, m_value);
}

QVariant KwargsPairWidget::get_value() const
{
    return get_key() + kSeparator + get_value_text();
}

void KwargsPairWidget::set_value(const QVariant& value)
{
    const QString text = value.isNull() ? QString() : value.toString();
    // "a=b=c" gives key "a" and value "b=c"; "a" alone gives key "a" and an empty value; a null
    // value empties both. The key is stored untrimmed, as get_key trims on reading.
    qsizetype at = text.indexOf(kSeparator);
    if (at < 0)
        at = text.indexOf(QLatin1Char('='));
    setText(m_keyEdit, m_key, at < 0 ? text : text.left(at));
    set_value_text(at < 0 ? QString() : text.mid(at + 1));
}

void KwargsPairWidget::set_value_text(const QString& text)
{
    setText(m_valueEdit, m_value, text);
}

void KwargsPairWidget::set_value_enabled(bool enabled)
{
    m_valueEnabled = enabled;
    updateReadOnly();
}

} // namespace plexora::stdblocks
