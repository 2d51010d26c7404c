// The code view marks exactly the lines it is given, keeps Qt's plain-text behaviour and follows
// the theme with its own decorations.

#include "code_editor/code_view_editor.hpp"

#include <gtest/gtest.h>

#include <QTextBlock>

#include <set>

using code_editor::CodeViewEditor;

namespace {

// Each test builds its own CodeViewEditor, gives it text where the check needs some, and reads the
// outcome back through getters; no widget is shown. Marks are checked from two sides: paintedMarks
// collects the lines Qt has extra selections for, and markedLines is the editor's own account of
// them. Lines count from zero, like Qt's block numbers. Tests that mark lines set the text first,
// since the expected marks depend on which lines exist.
QString tenLines()
{
    QStringList lines;
    // arg() fills both places of %1, so block 3 reads "line_3 = 3".
    for (int i = 0; i < 10; ++i)
        lines << QStringLiteral("line_%1 = %1").arg(i);
    // join() leaves no newline at the end, so the blocks are exactly 0 to 9. A trailing one would
    // add an empty block 10, and the range 8 to 20 would then mark three lines.
    return lines.join('\n');
}

// The lines the editor really paints as marked: the blocks of its extra selections.
std::set<int> paintedMarks(const CodeViewEditor& editor)
{
    // A set drops order and repeats, so two selections on one line count as one mark.
    std::set<int> lines;
    for (const auto& selection : editor.extraSelections())
        lines.insert(selection.cursor.block().blockNumber());
    return lines;
}

struct MarkCase {
    const char* name;
    // Pairs of first and last line, both included.
    QList<QPair<int, int>> ranges;
    std::set<int> expected;
};

class LineMarks : public testing::TestWithParam<MarkCase> {};

} // namespace

TEST_P(LineMarks, MarksExactlyTheGivenLines)
{
    CodeViewEditor editor;
    editor.setPlainText(tenLines());
    editor.highlight_line_ranges(GetParam().ranges);
    EXPECT_EQ(paintedMarks(editor), GetParam().expected);
    // Kept in a named list because begin() and end() below must come from the same container.
    const QList<int> reported = editor.markedLines();
    EXPECT_EQ(std::set<int>(reported.begin(), reported.end()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, LineMarks,
    testing::Values(
        MarkCase{"single_line", {{3, 3}}, {3}},
        MarkCase{"inclusive_range", {{2, 4}}, {2, 3, 4}},
        MarkCase{"first_and_last_line", {{0, 0}, {9, 9}}, {0, 9}},
        MarkCase{"overlapping_and_repeated", {{5, 6}, {1, 2}, {5, 6}, {6, 7}}, {1, 2, 5, 6, 7}},
        MarkCase{"beyond_the_text_is_ignored", {{8, 20}}, {8, 9}},
        MarkCase{"wholly_outside", {{12, 14}}, {}},
        MarkCase{"reversed_range_marks_nothing", {{4, 2}}, {}},
        MarkCase{"negative_start_is_clipped", {{-3, 1}}, {0, 1}}),
    [](const testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

TEST(CodeViewEditor, NewMarksReplaceEarlierOnes)
{
    CodeViewEditor editor;
    editor.setPlainText(tenLines());
    editor.highlight_line_ranges({{0, 2}});
    editor.highlight_line_ranges({{7, 7}});
    EXPECT_EQ(paintedMarks(editor), (std::set<int>{7}));
}

TEST(CodeViewEditor, ClearRemovesEveryMark)
{
    CodeViewEditor editor;
    editor.setPlainText(tenLines());
    editor.highlight_line_ranges({{1, 5}});
    editor.clear_line_highlights();
    EXPECT_TRUE(editor.extraSelections().isEmpty());
    EXPECT_TRUE(editor.markedLines().isEmpty());
}

TEST(CodeViewEditor, MarksStayOnTheirLinesWhenTheTextIsReplaced)
{
    CodeViewEditor editor;
    editor.setPlainText(tenLines());
    editor.highlight_line_ranges({{2, 3}, {8, 9}});
    // The new text has blocks 0 to 4: marks 2 and 3 stay, while 8 and 9 have no line left. Marks
    // belong to line numbers, not to the text they were set on.
    editor.setPlainText(QStringLiteral("a = 1\nb = 2\nc = 3\nd = 4\ne = 5"));
    EXPECT_EQ(paintedMarks(editor), (std::set<int>{2, 3}));
}

TEST(CodeViewEditor, BehavesAsAPlainTextEditor)
{
    CodeViewEditor editor;
    EXPECT_FALSE(editor.isReadOnly());
    editor.setReadOnly(true);
    editor.setPlaceholderText(QStringLiteral("nothing yet"));
    editor.setPlainText(QStringLiteral("x = 1\ny = 2"));
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("x = 1\ny = 2"));
    editor.selectAll();
    // Qt separates blocks in selectedText() with U+2029, not with a newline.
    EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("x = 1\u2029y = 2"));
    EXPECT_EQ(editor.lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST(CodeViewEditor, ThemeIsLightOnlyForLight)
{
    CodeViewEditor editor;
    EXPECT_EQ(editor.theme(), QStringLiteral("dark"));
    editor.set_theme(QStringLiteral("light"));
    EXPECT_EQ(editor.theme(), QStringLiteral("light"));
    // Starting from light shows that an unknown name switches to dark and is not merely ignored.
    editor.set_theme(QStringLiteral("solarized"));
    EXPECT_EQ(editor.theme(), QStringLiteral("dark"));
}

TEST(CodeViewEditor, MarkColourFollowsTheTheme)
{
    CodeViewEditor editor;
    editor.setPlainText(tenLines());
    editor.highlight_line_ranges({{1, 1}});
    const QColor dark = editor.extraSelections().first().format.background().color();
    // The lines are not marked again after this, so the theme change itself has to recolour the
    // existing selections.
    editor.set_theme(QStringLiteral("light"));
    const QColor light = editor.extraSelections().first().format.background().color();
    EXPECT_NE(dark, light);
    EXPECT_EQ(paintedMarks(editor), (std::set<int>{1}));
}

TEST(CodeViewEditor, GutterGrowsWithTheLineCount)
{
    CodeViewEditor editor;
    const int narrow = editor.gutterWidth();
    QStringList many;
    for (int i = 0; i < 12000; ++i)
        many << QStringLiteral("pass");
    // 12000 lines need five-digit numbers, against one digit for the single block of an empty
    // editor.
    editor.setPlainText(many.join('\n'));
    EXPECT_GT(editor.gutterWidth(), narrow);
}
