// The script highlighter on sample lines: the format each character ends with and the block
// state each line leaves, read back from the document's layouts.

#include <gtest/gtest.h>

#include "core/code_coloring/python_syntax_highlighter.hpp"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

using plexora::code_coloring::PythonSyntaxHighlighter;

namespace {

// Dark palette colours.
const QString kDefault = "#D4D4D4";
// The constants are in upper case because colourAt() converts the lower-case names that
// QColor::name() returns; a lower-case constant would never match.
const QString kLiteral = "#569CD6";
const QString kControl = "#C586C0";
const QString kBuiltin = "#DCDCAA"; // also decorators and function names
const QString kString = "#CE9178";
const QString kNumber = "#B5CEA8";
const QString kComment = "#6A9955";
const QString kSelf = "#9CDCFE";
// Only the name directly after the class keyword gets this colour; a base class in the parentheses
// keeps the default one.
const QString kClass = "#4EC9B0";

/// A document of the given lines, highlighted at once.
class Highlighted {
public:
    // The order matters: the text is set first, then the highlighter is attached and run
    // explicitly. QSyntaxHighlighter leaves its own first pass to the event loop, which these
    // tests do not run, so without rehighlight() the layouts would hold no formats.
    explicit Highlighted(const QString& text, const QString& theme = "dark")
        : m_document(std::make_unique<QTextDocument>())
    {
        m_document->setPlainText(text);
        m_highlighter = new PythonSyntaxHighlighter(m_document.get(), theme);
        m_highlighter->rehighlight();
    }

    PythonSyntaxHighlighter& highlighter() { return *m_highlighter; }
    QTextBlock block(int line) const { return m_document->findBlockByNumber(line); }
    // Qt reports -1 for a block whose state was never set, so an expected 0 also proves that the
    // highlighter has visited the line.
    int state(int line) const { return block(line).userState(); }

    // QSyntaxHighlighter keeps its formats in the block's layout, not in the document's character
    // formats, so they are read from there. Ranges are half open: start 4 with length 3 covers
    // positions 4, 5 and 6.
    QTextCharFormat formatAt(int line, int pos) const
    {
        const QTextBlock b = block(line);
        for (const QTextLayout::FormatRange& range : b.layout()->formats()) {
            if (pos >= range.start && pos < range.start + range.length)
                return range.format;
        }
        return {};
    }

    /// Colour at a position; "" when the character has no format.
    QString colourAt(int line, int pos) const
    {
        const QTextCharFormat format = formatAt(line, pos);
        // Checked first because foreground() on a format without a brush still yields a colour,
        // black, which would hide the difference between an unformatted character and a black one.
        if (!format.hasProperty(QTextFormat::ForegroundBrush))
            return {};
        return format.foreground().color().name().toUpper();
    }

    /// The one colour shared by every character of `needle` (its n-th occurrence on the line),
    /// or "mixed".
    QString colourOf(int line, const QString& needle, int occurrence = 0) const
    {
        const QString text = block(line).text();
        // Starting at -1 makes the first search begin at 0. Each later search begins one past the
        // previous hit, so occurrence 1 is the second match and overlapping matches count.
        qsizetype pos = -1;
        for (int i = 0; i <= occurrence; ++i)
            pos = text.indexOf(needle, pos + 1);
        // EXPECT and not ASSERT, because the fatal macros return without a value and cannot be
        // used in a function that returns a QString.
        EXPECT_GE(pos, 0) << needle.toStdString() << " not on line " << line;
        const QString first = colourAt(line, int(pos));
        for (qsizetype i = pos; i < pos + needle.size(); ++i) {
            if (colourAt(line, int(i)) != first)
                return "mixed";
        }
        return first;
    }

    // A character without a format counts as neither bold nor italic, so a false result alone does
    // not show that the character was formatted.
    bool boldAt(int line, int pos) const { return formatAt(line, pos).fontWeight() == QFont::Bold; }
    bool italicAt(int line, int pos) const { return formatAt(line, pos).fontItalic(); }

private:
    // Destroying the document also deletes the highlighter, its child, so the raw pointer beside
    // it must not be deleted separately.
    std::unique_ptr<QTextDocument> m_document;
    PythonSyntaxHighlighter* m_highlighter = nullptr; // owned by the document
};

} // namespace

TEST(PythonHighlighterTheme, DefaultColourFollowsTheExactLightTheme)
{
    EXPECT_EQ(Highlighted("x", "light").colourAt(0, 0), "#1E1E1E");
    // The theme name is compared with its case: "Light" and the empty string both fall back to the
    // dark colours.
    for (const QString theme : {"dark", "Light", ""})
        EXPECT_EQ(Highlighted("x", theme).colourAt(0, 0), kDefault) << theme.toStdString();
    QTextDocument document("x");
    auto* highlighter = new PythonSyntaxHighlighter(&document);
    highlighter->rehighlight();
    EXPECT_EQ(highlighter->theme(), "dark");
}

TEST(PythonHighlighterTheme, SetThemeRecoloursTheWholeDocumentAtOnce)
{
    Highlighted doc("x = 1\n# note");
    // No rehighlight() follows in the test, so set_theme() has to recolour by itself, including
    // the second block. Position 4 of the first line is the number, and the second line starts
    // with the comment.
    doc.highlighter().set_theme("light");
    EXPECT_EQ(doc.highlighter().theme(), "light");
    EXPECT_EQ(doc.colourAt(0, 0), "#1E1E1E");
    EXPECT_EQ(doc.colourAt(0, 4), "#098658");
    EXPECT_EQ(doc.colourAt(1, 0), "#008000");
    doc.highlighter().set_theme();
    EXPECT_EQ(doc.highlighter().theme(), "dark");
    EXPECT_EQ(doc.colourAt(1, 0), kComment);
}

TEST(PythonHighlighterTheme, OnlyCommentsAreItalicAndOnlyControlWordsBold)
{
    for (const QString theme : {"light", "dark"}) {
        Highlighted doc("@deco\ndef f(self): return print(1, 'a', None)  # c", theme);
        EXPECT_TRUE(doc.italicAt(1, int(doc.block(1).text().indexOf('#'))));
        EXPECT_FALSE(doc.boldAt(1, int(doc.block(1).text().indexOf('#'))));
        EXPECT_TRUE(doc.boldAt(1, 0));                                        // def
        EXPECT_TRUE(doc.boldAt(1, int(doc.block(1).text().indexOf("return"))));
        for (const char* plain : {"f", "self", "print", "1", "'a'", "None"}) {
            // The search starts at 4 to skip "def", which itself contains an f at position 2; the
            // first f from 4 onwards is the function name.
            const int pos = int(doc.block(1).text().indexOf(plain, 4));
            EXPECT_FALSE(doc.boldAt(1, pos)) << plain;
            EXPECT_FALSE(doc.italicAt(1, pos)) << plain;
        }
        // The colours are compared with each other instead of with constants, so the same check
        // works for both themes.
        EXPECT_EQ(doc.colourOf(0, "@deco"), doc.colourOf(1, "print"));
        EXPECT_EQ(doc.colourAt(1, 4), doc.colourOf(1, "print")); // the function name f
    }
}

TEST(PythonHighlighterStrings, TripleQuotedStringRunsAcrossBlocks)
{
    Highlighted doc("x = \"\"\"abc\nplain words 12\n\nabc\"\"\" + y");
    // State 1 marks a line that ends inside a string opened by three double quotes; the next block
    // starts from it and is coloured as string text up to the closing delimiter.
    EXPECT_EQ(doc.state(0), 1);
    EXPECT_EQ(doc.colourOf(0, "x = "), kDefault);
    EXPECT_EQ(doc.colourOf(0, "\"\"\"abc"), kString);
    EXPECT_EQ(doc.state(1), 1);
    // The 12 would be a number in plain code, but inside the open string no word or number rule
    // applies.
    EXPECT_EQ(doc.colourOf(1, "plain words 12"), kString);
    EXPECT_EQ(doc.state(2), 1); // an empty line keeps the docstring open
    EXPECT_EQ(doc.state(3), 0);
    EXPECT_EQ(doc.colourOf(3, "abc\"\"\""), kString);
    EXPECT_EQ(doc.colourOf(3, " + y"), kDefault);
}

TEST(PythonHighlighterStrings, EndStateFollowsTheLastStringOfTheLine)
{
    struct Case {
        const char* line;
        int state;
    };
    // State 0 means nothing is open, 1 an open string of three double quotes, 2 one of three
    // single quotes. Four double quotes give 1, since three open the string and the fourth is
    // content; six open and close it, giving 0. A delimiter after a number sign opens nothing.
    const Case cases[] = {
        {"plain", 0},
        {"'''a''' + \"\"\"b", 1},
        {"'''open", 2},
        {"\"\"\"\"", 1},
        {"\"\"\"\"\"\"", 0},
        {"# note \"\"\"", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Highlighted(c.line).state(0), c.state) << c.line;

    // The same line as in the table, now for its colours: both strings are coloured, and the code
    // between them returns to the default.
    Highlighted mixed("'''a''' + \"\"\"b");
    EXPECT_EQ(mixed.colourOf(0, "'''a'''"), kString);
    EXPECT_EQ(mixed.colourOf(0, " + "), kDefault);
    EXPECT_EQ(mixed.colourOf(0, "\"\"\"b"), kString);
}

TEST(PythonHighlighterStrings, OnlyTheSameDelimiterCloses)
{
    Highlighted doc("s = \"\"\"x\n''' still open\nend\\\"\"\" done");
    // The three single quotes are plain content here. If they closed the string, or opened one of
    // their own, the state would not stay 1.
    EXPECT_EQ(doc.state(1), 1);
    EXPECT_EQ(doc.colourOf(1, "''' still open"), kString);
    EXPECT_EQ(doc.state(2), 0); // a backslash does not protect the delimiter
    EXPECT_EQ(doc.colourOf(2, " done"), kDefault);
}

TEST(PythonHighlighterStrings, NumberSignBeforeAnOpeningDelimiterStartsAComment)
{
    Highlighted doc("s = \"#\" + \"\"\"doc\"\"\"");
    EXPECT_EQ(doc.state(0), 0);
    // The number sign at position 5 comes before the triple quotes, so everything from it to the
    // end of the line is comment and no string is opened, which is why the state is 0.
    EXPECT_EQ(doc.colourOf(0, "#\" + \"\"\"doc\"\"\""), kComment);
    EXPECT_EQ(doc.colourAt(0, 4), kDefault); // the single-line string's opening quote

    Highlighted comment("# says \"\"\" here");
    EXPECT_EQ(comment.colourOf(0, "# says \"\"\" here"), kComment);
}

TEST(PythonHighlighterStrings, SingleLineStringsWithPrefixesAndEscapes)
{
    Highlighted doc("a = rb'x' + F\"y\" + br\"z\" + \"q\\\"q\" + u'w'");
    // The prefix takes the string colour too, in either letter order and either case. The escaped
    // quote inside "q\"q" does not end that string.
    for (const char* literal : {"rb'x'", "F\"y\"", "br\"z\"", "\"q\\\"q\"", "u'w'"})
        EXPECT_EQ(doc.colourOf(0, literal), kString) << literal;
    EXPECT_EQ(doc.colourOf(0, " + "), kDefault);

    // Without a closing quote on the line there is no single-line string: the text keeps the
    // default colour and the 12 at its end is still coloured as a number.
    Highlighted open("x = \"abc xyz 12");
    EXPECT_EQ(open.colourOf(0, "\"abc xyz "), kDefault);
    EXPECT_EQ(open.colourOf(0, "12"), kNumber);
}

TEST(PythonHighlighterComments, StringsInsideCommentsWinOverTheComment)
{
    Highlighted hashInString("print(\"#\") # c");
    for (int pos = 0; pos < hashInString.block(0).text().size(); ++pos)
        EXPECT_NE(hashInString.colourAt(0, pos), kComment) << pos;
    EXPECT_EQ(hashInString.colourOf(0, "print"), kBuiltin);

    Highlighted quoted("# \"word\" for x");
    EXPECT_EQ(quoted.colourOf(0, "\"word\""), kString);
    EXPECT_EQ(quoted.colourAt(0, 0), kDefault);
    EXPECT_EQ(quoted.colourOf(0, "for"), kControl);
    EXPECT_TRUE(quoted.boldAt(0, int(quoted.block(0).text().indexOf("for"))));

    // The apostrophes of the two words pair up as quotes, so the text from the first to the second
    // is a string, and the number sign in front of it starts no comment.
    Highlighted apostrophes("# don't won't");
    EXPECT_EQ(apostrophes.colourOf(0, "'t won'"), kString);
    EXPECT_EQ(apostrophes.colourAt(0, 0), kDefault);

    // With no quotes after the number sign the comment covers the whole rest, and neither the
    // keyword, the function name nor the 2 keeps a colour of its own.
    Highlighted plain("x = 1  # def f(): 2");
    EXPECT_EQ(plain.colourOf(0, "# def f(): 2"), kComment);
}

TEST(PythonHighlighterWords, DecoratorsKeepBuiltinWordsBuiltin)
{
    Highlighted doc("@property\n@app.route_one");
    EXPECT_EQ(doc.colourAt(0, 0), kBuiltin);
    EXPECT_EQ(doc.colourOf(0, "property"), kBuiltin);
    // A decorator is one unit: the dot and the underscore in the name belong to it and share its
    // colour.
    EXPECT_EQ(doc.colourOf(1, "@app.route_one"), kBuiltin);

    Highlighted light("@property", "light");
    EXPECT_EQ(light.colourOf(0, "@property"), "#795E26");
}

TEST(PythonHighlighterWords, NumbersAreWholeTokensWithoutUnderscoresOrSuffixes)
{
    struct Case {
        const char* line;
        const char* number;   // the coloured part
        const char* uncoloured; // an adjacent part that stays default ("" for none)
    };
    // The digits stop at an underscore or a suffix: in 1_000 only the 1 is coloured, and in 10j
    // only the 10. A leading or trailing dot, as in .5 and 1., belongs to the number.
    const Case cases[] = {
        {"x = 1.5e-3", "1.5e-3", ""},   {"x = 0xFF", "0xFF", ""},  {"x = 0b101", "0b101", ""},
        {"x = 0o17", "0o17", ""},       {"x = .5", ".5", ""},      {"x = 1.", "1.", ""},
        {"x = 1_000", "1", "_000"},     {"x = 10j", "10", "j"},
    };
    for (const Case& c : cases) {
        Highlighted doc(c.line);
        EXPECT_EQ(doc.colourOf(0, c.number), kNumber) << c.line;
        // An empty string marks a case without a neighbour to check; searching for it would match
        // anywhere and test nothing.
        if (*c.uncoloured) {
            EXPECT_EQ(doc.colourOf(0, c.uncoloured), kDefault) << c.line;
        }
    }
    // Digits that continue a name, or follow a name and a dot, are not numbers, although .5 after
    // a space is.
    for (const char* line : {"x1", "a.5"}) {
        Highlighted doc(line);
        EXPECT_EQ(doc.colourOf(0, line), kDefault) << line;
    }
}

TEST(PythonHighlighterWords, WordClasses)
{
    struct Case {
        const char* word;
        QString colour;
        bool bold;
    };
    // The words match and case stay default, so they are not treated as keywords. True and None
    // have a colour but are not bold, unlike the control words.
    const Case cases[] = {
        {"True", kLiteral, false}, {"None", kLiteral, false}, {"and", kControl, true},
        {"async", kControl, true}, {"yield", kControl, true}, {"match", kDefault, false},
        {"case", kDefault, false}, {"self", kSelf, false},    {"cls", kSelf, false},
        {"print", kBuiltin, false}, {"_", kDefault, false},
    };
    for (const Case& c : cases) {
        Highlighted doc(QString("v = %1").arg(c.word));
        EXPECT_EQ(doc.colourOf(0, c.word), c.colour) << c.word;
        // Position 4 is the first character of the word, right after "v = ".
        EXPECT_EQ(doc.boldAt(0, 4), c.bold) << c.word;
    }
    // The rule looks at the word alone, so print is coloured even as an attribute after a dot.
    Highlighted attribute("obj.print");
    EXPECT_EQ(attribute.colourOf(0, "print"), kBuiltin);
    Highlighted inString("'True' # None");
    EXPECT_EQ(inString.colourOf(0, "True"), kString);
}

TEST(PythonHighlighterDefinitions, DefAndClassNames)
{
    Highlighted def("async def print(self):");
    EXPECT_EQ(def.colourOf(0, "async"), kControl);
    EXPECT_EQ(def.colourOf(0, "def"), kControl);
    EXPECT_TRUE(def.boldAt(0, 6));
    // The name after def is also a builtin, and both share one colour in the dark theme. Positions
    // 6 and 10 are the starts of "def" and "print", so the bold keyword does not spill over into
    // the name.
    EXPECT_EQ(def.colourOf(0, "print"), kBuiltin); // the function colour, not bold
    EXPECT_FALSE(def.boldAt(0, 10));
    EXPECT_EQ(def.colourOf(0, "self"), kSelf);

    Highlighted light("def print(): pass", "light");
    EXPECT_EQ(light.colourOf(0, "print"), "#795E26");

    Highlighted cls("class Foo(Base):");
    EXPECT_EQ(cls.colourOf(0, "class"), kControl);
    EXPECT_EQ(cls.colourOf(0, "Foo"), kClass);
    EXPECT_EQ(cls.colourOf(0, "Base"), kDefault);

    // Inside a string or a comment, def and class introduce no names: "foo" and "Bar" take the
    // colour of the text around them.
    Highlighted quoted("x = 'def foo'  # class Bar");
    EXPECT_EQ(quoted.colourOf(0, "'def foo'"), kString);
    EXPECT_EQ(quoted.colourOf(0, "# class Bar"), kComment);
}

TEST(PythonHighlighterDocument, WithoutADocumentNothingIsColouredUntilOneIsAttached)
{
    auto* highlighter = new PythonSyntaxHighlighter(nullptr, "light");
    QTextDocument document("x = 1");
    // Created without a document, the highlighter has no owner, so it is made a child of the
    // document, which deletes it at the end of the test. setDocument() attaches it for
    // highlighting, a separate step.
    highlighter->setParent(&document);
    highlighter->setDocument(&document);
    highlighter->rehighlight();
    const auto formats = document.firstBlock().layout()->formats();
    // Fatal, because first() must not be called on an empty list.
    ASSERT_FALSE(formats.isEmpty());
    EXPECT_EQ(formats.first().format.foreground().color().name().toUpper(), "#1E1E1E");
}
