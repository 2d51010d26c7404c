#pragma once
// NodeTextField: what the text inputs (NodeLineEdit, NodeTextEdit) share. Its value is its text,
// kept whole as plain data whether or not its Qt widget is made: the widget's limits (a maximum
// length, its own line breaks) never decide what the value is.
//
// The made widget is given the text in the form it can show (shownForm): the whole text, or,
// past the kind's length limit, its beginning and an ellipsis, shown read-only. Until the user
// changes what the widget shows, the value is the kept text; once they do, it is what they
// typed.

#include "nodegraph/widgets/build_hooks.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

namespace nodegraph {

class NodeTextField : public NodeBaseWidget {
    Q_OBJECT
public:
    using Args = TextFieldArgs;

    QVariant get_value() const override;
    /// Keeps the text whole and shows it; announces it when it changed.
    void set_value(const QVariant& value) override;

    /// The value: the kept text, or what the user typed over it.
    QString text() const;
    QString placeholderText() const;
    void setPlaceholderText(const QString& text);

    /// Whether the made widget shows the text shortened (and read-only).
    bool showsShortened() const;

    /// `text` as a widget that shows at most `limit` characters shows it: whole when it fits,
    /// else its beginning and an ellipsis (a character pair is never split), `limit` in all.
    static QString shownForm(const QString& text, qsizetype limit);

protected:
    /// `limit`: the most characters the kind's Qt widget is given to show.
    NodeTextField(QGraphicsItem* parent, const QString& name, const QString& label, const QString& text,
                  const QString& placeholderText, qsizetype limit);

    /// For the kind's build: what its Qt widget starts with (the shown form of the text).
    Args buildArgs() const { return {shownForm(m_text, m_limit), m_placeholderText}; }
    /// For the kind's build, once the Qt widget is made: notes what it shows, and makes it
    /// read-only while that is shortened.
    void tookText();

    /// The made Qt widget's text and placeholder; `hasInner` is false while there is none.
    virtual bool hasInner() const = 0;
    virtual QString innerText() const = 0;
    /// Puts a text into the made Qt widget without announcing it.
    virtual void setInnerText(const QString& text) = 0;
    virtual QString innerPlaceholder() const = 0;
    virtual void setInnerPlaceholder(const QString& text) = 0;
    virtual void setInnerReadOnly(bool readOnly) = 0;

    void keepState() override;

private:
    /// The Qt widget's text as it took what it was given, when it is made.
    bool innerEdited() const;

    QString m_text;
    QString m_placeholderText;
    /// What the made Qt widget showed when it was given the text (its own form of it).
    QString m_shown;
    qsizetype m_limit;
};

} // namespace nodegraph
