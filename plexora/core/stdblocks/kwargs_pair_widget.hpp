#pragma once
// One row of the keyword-argument node: a key editor, "=", and a value editor, embedded in the
// node as a widget of the row's name. Its value is key, U+001F, value text; `set_value` also takes
// "key=value". Finishing an edit in either editor announces the value; texts set by the program
// are not announced.
//
// Made while its node is built, the row keeps its texts and whether its value is editable as
// plain data and makes its editors when first drawn, embedded or made (NodeBaseWidget::make),
// as a single-line input does, and gives them back once well out of view (NodeBaseWidget::release).
// The texts are kept whole: an editor shows at most NodeLineEdit::kShownLimit characters, and a
// longer text shortened and read-only, until the user changes what it shows.

#include "support/export.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

class QLineEdit;

namespace plexora::stdblocks {

class PLEXORA_API KwargsPairWidget : public nodegraph::NodeBaseWidget {
    Q_OBJECT
public:
    KwargsPairWidget(QGraphicsItem* parent, const QString& name, const QString& keyText = QStringLiteral("key1"),
                     const QString& valueText = QStringLiteral("value1"));

    QString type_() const override { return QStringLiteral("KwargsPairNodeWidget"); }
    /// Every row has one size: its editors' hints do not follow their texts.
    QString sizeKey() const override { return type_(); }
    /// Key (trimmed), U+001F, value text.
    QVariant get_value() const override;
    /// Splits at the first U+001F, else at the first "=", else all of it is the key.
    void set_value(const QVariant& value) override;

    QString get_key() const;
    QString get_value_text() const;
    void set_value_text(const QString& text);
    /// Disabled and read-only while a pipe feeds the row.
    void set_value_enabled(bool enabled);

    /// The editors, or null while they are not made (NodeBaseWidget::make).
    QLineEdit* keyEdit() const { return m_keyEdit; }
    QLineEdit* valueEdit() const { return m_valueEdit; }

    /// Between key and value in the widget's value and in the node's row properties.
    static constexpr QChar kSeparator{u'\x1F'};

    /// The editors' style sheet for a canvas background and item border colour.
    static QString editorStyleSheet(int bgR, int bgG, int bgB, int borderR, int borderG, int borderB);

protected:
    bool givesWidgetsBack() const override { return true; }
    void keepState() override;

private:
    /// A text kept whole and what its editor was given of it.
    struct KeptText {
        QString whole;
        QString shown;
    };

    void makeEditors();
    /// The text of `edit`: what the user typed over the kept text, else the kept text.
    static QString textOf(const QLineEdit* edit, const KeptText& kept);
    /// Keeps `text` and shows it in `edit`, if made.
    void setText(QLineEdit* edit, KeptText& kept, const QString& text);
    void updateReadOnly();

    KeptText m_key;
    KeptText m_value;
    /// Whether the value is editable (no pipe feeds the row).
    bool m_valueEnabled = true;
    QLineEdit* m_keyEdit = nullptr;
    QLineEdit* m_valueEdit = nullptr;
};

} // namespace plexora::stdblocks
