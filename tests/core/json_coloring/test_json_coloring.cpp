// The JSON highlighter on sample lines: the format each character ends with.

#include <gtest/gtest.h>

#include "core/json_coloring/json_syntax_highlighter.hpp"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

using plexora::json_coloring::JsonSyntaxHighlighter;

namespace {

// Upper-case hex, because colourAt() returns upper-case names and the tests compare them as text.
// These are the dark theme's colours; the light ones stand in the tests themselves.
const QString kDefault = "#D4D4D4";
const QString kKey = "#9CDCFE";
const QString kString = "#CE9178";
const QString kNumber = "#B5CEA8";
const QString kLiteral = "#569CD6";

// A document with its highlighter, fully coloured by the time the constructor returns, so a test
// can read the formats straight away.
class Highlighted {
public:
    explicit Highlighted(const QString& text, const QString& theme = "dark")
        : m_document(std::make_unique<QTextDocument>())
    {
        m_document->setPlainText(text);
        m_highlighter = new JsonSyntaxHighlighter(m_document.get(), theme);
        // QSyntaxHighlighter leaves the first pass over a newly attached document to the event
        // loop. This call colours all blocks at once instead.
        m_highlighter->rehighlight();
    }

    JsonSyntaxHighlighter& highlighter() { return *m_highlighter; }
    QTextBlock block(int line) const { return m_document->findBlockByNumber(line); }

    // The highlighter puts its formats in the block's layout, not in the document's own character
    // formats, so they are read from there. A range ends before start + length; a position outside
    // all ranges gives an empty format.
    QTextCharFormat formatAt(int line, int pos) const
    {
        for (const QTextLayout::FormatRange& range : block(line).layout()->formats()) {
            if (pos >= range.start && pos < range.start + range.length)
                return range.format;
        }
        return {};
    }

    // An empty result means that no foreground was set, which differs from kDefault: that colour
    // has to be applied explicitly.
    QString colourAt(int line, int pos) const
    {
        const QTextCharFormat format = formatAt(line, pos);
        return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color().name().toUpper()
                                                                : QString();
    }

    /// The colour shared by every character of the first `needle` on the line, or "mixed".
    QString colourOf(int line, const QString& needle) const
    {
        // EXPECT rather than ASSERT, since GoogleTest's ASSERT macros need a function returning
        // void.
        const qsizetype pos = block(line).text().indexOf(needle);
        EXPECT_GE(pos, 0) << needle.toStdString();
        const QString first = colourAt(line, int(pos));
        for (qsizetype i = pos; i < pos + needle.size(); ++i) {
            if (colourAt(line, int(i)) != first)
                return "mixed";
        }
        return first;
    }

    /// Per character: 'n' number colour, '.' anything else.
    QString numberMask(int line = 0) const
    {
        QString mask;
        for (int i = 0; i < block(line).text().size(); ++i)
            mask += colourAt(line, i) == kNumber ? 'n' : '.';
        return mask;
    }

    bool boldAt(int line, int pos) const { return formatAt(line, pos).fontWeight() == QFont::Bold; }

private:
    // Deleting the document also deletes the highlighter, so the raw pointer below stays valid as
    // long as this object and must not be deleted separately.
    std::unique_ptr<QTextDocument> m_document;
    JsonSyntaxHighlighter* m_highlighter = nullptr; // owned by the document
};

} // namespace

TEST(JsonHighlighter, KeyValueAndPunctuationInBothThemes)
{
    // Positions in the text: 0 is the opening brace, 1 to 3 the key with its quotes, 4 the colon,
    // 5 the blank, 6 to 8 the value and 9 the closing brace.
    Highlighted dark("{\"a\": \"b\"}");
    EXPECT_EQ(dark.colourOf(0, "\"a\""), kKey);
    EXPECT_EQ(dark.colourOf(0, "\"b\""), kString);
    for (int pos : {0, 4, 9}) {
        EXPECT_TRUE(dark.boldAt(0, pos)) << pos;
        EXPECT_EQ(dark.colourAt(0, pos), kDefault);
    }
    EXPECT_FALSE(dark.boldAt(0, 1));
    EXPECT_EQ(dark.colourAt(0, 5), kDefault); // the blank

    Highlighted light("{\"a\": \"b\"}", "light");
    EXPECT_EQ(light.colourOf(0, "\"a\""), "#0451A5");
    EXPECT_EQ(light.colourOf(0, "\"b\""), "#A31515");
    EXPECT_EQ(light.colourAt(0, 0), "#1E1E1E");
    EXPECT_TRUE(light.boldAt(0, 0));
}

TEST(JsonHighlighter, KeysAreRecognisedByAColonOnTheSameLine)
{
    // One block per line, numbered from 0. The colon after "split" is in the next block, so that
    // string is no key, while "in" counts as one although it stands in an array: the enclosing
    // bracket plays no part.
    Highlighted doc("\"spaced\" \t : 1\n\"split\"\n: 2\n[\"in\": 3]\n\"x\" \"y\"\n\"q\\\"uote\": 4");
    EXPECT_EQ(doc.colourOf(0, "\"spaced\""), kKey);
    EXPECT_EQ(doc.colourOf(1, "\"split\""), kString);
    EXPECT_EQ(doc.colourOf(3, "\"in\""), kKey);
    EXPECT_EQ(doc.colourOf(4, "\"x\""), kString);
    EXPECT_EQ(doc.colourOf(4, "\"y\""), kString);
    EXPECT_EQ(doc.colourOf(5, "\"q\\\"uote\""), kKey);
}

TEST(JsonHighlighter, NothingInsideAStringIsColouredAsAToken)
{
    Highlighted doc("[\"1, true, {null}: x\"]");
    EXPECT_EQ(doc.colourOf(0, "\"1, true, {null}: x\""), kString);
    EXPECT_FALSE(doc.boldAt(0, 3));

    // The text is "a\\" followed by 12. The second backslash is itself escaped, so the quote after
    // it closes the string and 12 lies outside.
    Highlighted backslash("\"a\\\\\" 12");
    EXPECT_EQ(backslash.colourOf(0, "\"a\\\\\""), kString);
    EXPECT_EQ(backslash.colourOf(0, "12"), kNumber);

    Highlighted touching("\"a\"12");
    EXPECT_EQ(touching.colourOf(0, "12"), kNumber);
}

TEST(JsonHighlighter, NumberBoundaries)
{
    struct Case {
        const char* text;
        const char* mask;
    };
    // In "012" the 0 is a complete number and the digits after it stay plain; in "1.5.3" the match
    // ends after "1.5", and the 3 after a point starts no new one. In "a-1" the minus sign follows
    // a letter and is left out, but the 1 still counts.
    const Case cases[] = {
        {"-1.5e+3", "nnnnnnn"}, {"012", "n.."},  {"1.5.3", "nnn.."}, {".5", ".."},
        {"1.", "n."},           {"1e", "n."},    {"abc12", "....."}, {"12abc", "nn..."},
        {"a-1", "..n"},         {"- 5", "..n"},  {"+1", ".n"},       {"-0", "nn"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Highlighted(c.text).numberMask(), QString(c.mask)) << c.text;
}

TEST(JsonHighlighter, LiteralsAreLowerCaseWholeWords)
{
    // colourOf() looks at the first occurrence only, so the whole words "true" and "null" have to
    // come before "true_" and "nullable".
    Highlighted doc("[true, false, null, True, nullable, true_]");
    for (const char* word : {"true", "false", "null"})
        EXPECT_EQ(doc.colourOf(0, word), kLiteral) << word;
    for (const char* word : {"True", "nullable", "true_"})
        EXPECT_EQ(doc.colourOf(0, word), kDefault) << word;
}

TEST(JsonHighlighter, UnterminatedStringGetsNoSpan)
{
    // Without a closing quote the rest of the line is treated as ordinary text: the number, the
    // literal and the comma get their usual formats.
    Highlighted doc("\"open 5 true, x");
    EXPECT_EQ(doc.colourOf(0, "\"open "), kDefault);
    EXPECT_EQ(doc.colourOf(0, "5"), kNumber);
    EXPECT_EQ(doc.colourOf(0, "true"), kLiteral);
    EXPECT_TRUE(doc.boldAt(0, int(doc.block(0).text().indexOf(','))));
}

TEST(JsonHighlighter, EmptyBlockGetsNoFormats)
{
    Highlighted doc("{\n\n}");
    EXPECT_TRUE(doc.block(1).layout()->formats().isEmpty());
}

TEST(JsonHighlighter, SetThemeRecoloursAndOnlyExactLightIsLight)
{
    // Two lines, to show that a theme change recolours the whole document without a call to
    // rehighlight().
    Highlighted doc("{\"k\": 1}\n[2]");
    doc.highlighter().set_theme("light");
    EXPECT_EQ(doc.highlighter().theme(), "light");
    EXPECT_EQ(doc.colourOf(0, "\"k\""), "#0451A5");
    EXPECT_EQ(doc.colourOf(1, "2"), "#098658");
    doc.highlighter().set_theme("Light");
    EXPECT_EQ(doc.highlighter().theme(), "dark");
    EXPECT_EQ(doc.colourOf(1, "2"), kNumber);
    // Back to light first, so that the call without an argument has a visible effect.
    doc.highlighter().set_theme("light");
    doc.highlighter().set_theme();
    EXPECT_EQ(doc.colourOf(0, "\"k\""), kKey);
}

TEST(JsonHighlighter, WithoutADocumentNothingIsColouredUntilOneIsAttached)
{
    // A parent gives the highlighter an owner but no text to colour; only setDocument() attaches
    // it. The document, on the stack, deletes it at the end of the test.
    auto* highlighter = new JsonSyntaxHighlighter();
    QTextDocument document("[1]");
    highlighter->setParent(&document);
    EXPECT_TRUE(document.firstBlock().layout()->formats().isEmpty());
    highlighter->setDocument(&document);
    highlighter->rehighlight();
    EXPECT_FALSE(document.firstBlock().layout()->formats().isEmpty());
}
