// Every text a built-in node keeps survives a load, a save, a load and a save unchanged, whatever
// its length and characters, and whether its node was never drawn, drawn, or drawn and its
// widgets handed back: the saved texts equal the file's.

#include "stdblocks_fixture.hpp"

#include "core/stdblocks/kwargs_node.hpp"

#include "nodegraph/view/node_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"
#include "nodegraph/widgets/node_text_edit.hpp"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextEdit>

#include <functional>
#include <vector>

namespace stdblocks_test {
namespace {

using nodegraph::PropertyValue;

/// What happens to every node between a load and the save that follows.
enum class Drawn { Never, Drawn, HandedBack };

std::string modeName(Drawn mode)
{
    switch (mode) {
    case Drawn::Never: return "never drawn";
    case Drawn::Drawn: return "drawn";
    case Drawn::HandedBack: return "drawn and handed back";
    }
    return {};
}

/// A text of `length` UTF-16 units: a byte-order mark first, then, over and over, carriage
/// returns and line ends of every kind, NUL-free control characters and a character outside the
/// basic plane (never cut in half).
QString sampleText(qsizetype length)
{
    static const QString pattern = QStringLiteral("a\rb\r\nc") + QChar(0x2028) + QStringLiteral("d") + QChar(0x2029)
                                   + QStringLiteral("e\x01\x07\x0b\x0c\x1b\x7f") + QString::fromUcs4(U"\U0001F600")
                                   + QStringLiteral("f\tg h=i");
    QString text = length > 0 ? QString(QChar(0xFEFF)) : QString();
    while (text.size() < length)
        text += pattern;
    text.truncate(length);
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.back() = QLatin1Char('x');
    return text;
}

/// A Kwargs key keeps no space at its ends (the node trims keys) and no key separator.
QString sampleKey(qsizetype length)
{
    QString key = sampleText(length).replace(QChar(0x1f), QLatin1Char('_'));
    if (!key.isEmpty())
        key.front() = QLatin1Char('k');
    if (key.size() > 1)
        key.back() = QLatin1Char('k');
    return key;
}

/// One text a node keeps: where it sits in the saved node record (the Print node's name is kept
/// too, and the Kwargs row and its stored list are checked on their own).
struct KeptText {
    const char* type;
    /// The member of the record's "custom" mapping that holds the text.
    const char* field;
};

const KeptText kFields[] = {
    {"basic.variable.VAR", "var_value"},
    {"basic.workspace.SaveToWorkspace", "var_input"},
    {"basic.workspace.SaveToWorkspace", "name_input"},
    {"basic.ifelse.IfElse", "statement_1"},
    {"basic.print.Print", "display"},
    {"basic.unpack.Unpack", "indices"},
    {"basic.forloop.ForLoop", "input_start"},
};

class KeptTexts : public BuiltinTest {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    static PropertyValue readSession(const QString& file)
    {
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return PropertyValue::parse(in.readAll().toStdString());
    }
    static void writeSession(const QString& file, const PropertyValue& session)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(session.dump()));
    }

    /// The record of the node of `type` in a saved session.
    static PropertyValue& recordOf(PropertyValue& session, const char* type)
    {
        for (auto& [id, record] : session["nodes"].items()) {
            if (record["type_"] == type)
                return record;
        }
        ADD_FAILURE() << "no node of type " << type;
        static PropertyValue none;
        return none;
    }

    /// A session with one node of each kind, holding texts of `length`.
    PropertyValue sessionWithTexts(qsizetype length)
    {
        graph->clear_session();
        QStringList types;
        for (const KeptText& kept : kFields) {
            if (!types.contains(QLatin1String(kept.type)))
                types << QString::fromLatin1(kept.type);
        }
        for (const QString& type : types)
            graph->create_node(type);
        auto* kwargs = graph->create_node(QStringLiteral("basic.kwargs.Kwargs"));
        dynamic_cast<plexora::stdblocks::Kwargs*>(kwargs)->onAddClicked();
        graph->save_session(path(QStringLiteral("made.json")));
        PropertyValue session = readSession(path(QStringLiteral("made.json")));
        const std::string text = sampleText(length).toStdString();
        for (const KeptText& kept : kFields)
            recordOf(session, kept.type)["custom"][kept.field] = text;
        if (length > 0)
            recordOf(session, "basic.print.Print")["name"] = text;
        PropertyValue& row = recordOf(session, "basic.kwargs.Kwargs")["custom"];
        const std::string key = sampleKey(length).toStdString();
        row["arg_1"] = key + "\x1f" + text;
        row["kwargs_entries"] = PropertyValue::array({{{"key", key}, {"value", text}}}).dump();
        return session;
    }

    /// Draws every node's widgets as the view does before it paints them, and hands them back.
    void draw(Drawn mode)
    {
        if (mode == Drawn::Never)
            return;
        for (nodegraph::BaseNode* node : graph->all_nodes()) {
            for (const auto& [name, widget] : node->view()->widgets()) {
                widget->embed();
                EXPECT_TRUE(widget->isBuilt());
                if (mode == Drawn::HandedBack && widget->releasable()) {
                    EXPECT_TRUE(widget->release()) << name.toStdString();
                }
            }
        }
    }

    /// Every text of the saved session `file`, as `expected` holds them.
    void expectSavedTexts(const QString& file, const PropertyValue& expected)
    {
        PropertyValue saved = readSession(file);
        PropertyValue want = expected;
        for (const KeptText& kept : kFields) {
            SCOPED_TRACE(std::string(kept.type) + " " + kept.field);
            const PropertyValue& text = recordOf(saved, kept.type)["custom"][kept.field];
            EXPECT_TRUE(text == recordOf(want, kept.type)["custom"][kept.field])
                << "saved " << (text.is_string() ? text.get<std::string>().size() : 0) << " bytes";
        }
        EXPECT_TRUE(recordOf(saved, "basic.print.Print")["name"] == recordOf(want, "basic.print.Print")["name"])
            << "node name";
        PropertyValue& row = recordOf(saved, "basic.kwargs.Kwargs")["custom"];
        PropertyValue& wantRow = recordOf(want, "basic.kwargs.Kwargs")["custom"];
        EXPECT_TRUE(row["arg_1"] == wantRow["arg_1"]) << "Kwargs row";
        EXPECT_TRUE(PropertyValue::parse(row["kwargs_entries"].get<std::string>())
                    == PropertyValue::parse(wantRow["kwargs_entries"].get<std::string>()))
            << "Kwargs stored rows";
    }

    QTemporaryDir dir;
};

TEST_F(KeptTexts, EveryTextSurvivesLoadSaveLoadSaveWhateverItsLengthAndWhateverWasDrawn)
{
    for (const Drawn mode : {Drawn::Never, Drawn::Drawn, Drawn::HandedBack}) {
        for (const qsizetype length : {0, 1, 32767, 32768, 100000}) {
            SCOPED_TRACE(modeName(mode) + ", " + std::to_string(length) + " characters");
            const PropertyValue file = sessionWithTexts(length);
            writeSession(path(QStringLiteral("file.json")), file);
            graph->load_session(path(QStringLiteral("file.json")));
            draw(mode);
            graph->save_session(path(QStringLiteral("first.json")));
            graph->load_session(path(QStringLiteral("first.json")));
            draw(mode);
            graph->save_session(path(QStringLiteral("second.json")));
            expectSavedTexts(path(QStringLiteral("first.json")), file);
            expectSavedTexts(path(QStringLiteral("second.json")), file);
        }
    }
}

TEST_F(KeptTexts, AFieldShowsATextTooLongForItShortenedAndReadOnlyAndKeepsItWhole)
{
    nodegraph::BaseNode* variable = graph->create_node(QStringLiteral("basic.variable.VAR"));
    nodegraph::BaseNode* print = graph->create_node(QStringLiteral("basic.print.Print"));
    auto* line = qobject_cast<nodegraph::NodeLineEdit*>(variable->get_widget(QStringLiteral("var_value")));
    auto* box = qobject_cast<nodegraph::NodeTextEdit*>(print->get_widget(QStringLiteral("display")));
    ASSERT_TRUE(line && box);
    const QString text = sampleText(300000);
    variable->set_property(QStringLiteral("var_value"), nodegraph::fromQString(text));
    print->set_property(QStringLiteral("display"), nodegraph::fromQString(text));
    for (nodegraph::NodeTextField* field : std::initializer_list<nodegraph::NodeTextField*>{line, box}) {
        field->embed();
        EXPECT_TRUE(field->showsShortened());
        EXPECT_EQ(field->text(), text);
    }
    const QString shown = line->lineEdit()->text();
    EXPECT_EQ(shown.size(), nodegraph::NodeLineEdit::kShownLimit);
    EXPECT_TRUE(text.startsWith(shown.chopped(1)));
    EXPECT_EQ(shown.back(), QChar(0x2026));
    EXPECT_TRUE(line->lineEdit()->isReadOnly());
    EXPECT_TRUE(box->textEdit()->isReadOnly());
    EXPECT_LE(box->textEdit()->toPlainText().size(), nodegraph::NodeTextEdit::kShownLimit);

    // A text that fits is shown whole, and can be edited again.
    variable->set_property(QStringLiteral("var_value"), nodegraph::fromQString(QStringLiteral("[1, 2]")));
    EXPECT_FALSE(line->showsShortened());
    EXPECT_EQ(line->lineEdit()->text(), QStringLiteral("[1, 2]"));
    EXPECT_FALSE(line->lineEdit()->isReadOnly());
}

TEST(ShownForm, CutsToTheLimitWithAnEllipsisAndNeverSplitsACharacterPair)
{
    const QString pair = QString::fromUcs4(U"\U0001F600");
    for (const QString& text : {QStringLiteral("abcdef"), pair.repeated(5), QStringLiteral("a") + pair.repeated(5)}) {
        for (qsizetype limit = 1; limit <= text.size() + 1; ++limit) {
            const QString shown = nodegraph::NodeTextField::shownForm(text, limit);
            SCOPED_TRACE(std::to_string(limit));
            if (text.size() <= limit) {
                EXPECT_EQ(shown, text);
                continue;
            }
            EXPECT_LE(shown.size(), limit);
            EXPECT_EQ(shown.back(), QChar(0x2026));
            EXPECT_TRUE(text.startsWith(shown.chopped(1)));
            EXPECT_FALSE(shown.chopped(1).endsWith(pair.front()));
        }
    }
}

} // namespace
} // namespace stdblocks_test
