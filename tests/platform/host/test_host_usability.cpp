// What a user meets first in the host: Ctrl+C in the terminal, console colours across a theme
// switch, and indentation in the script editor.

#include "host/host_styles.hpp"
#include "host/kernelboard.hpp"
#include "host/python_kernel.hpp"
#include "host/scribepad.hpp"
#include "host/scribepad_indent.hpp"
#include "host/sigint_watch.hpp"

#include "code_editor/code_view_editor.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTextBlock>

#include <csignal>
#include <cstdio>

namespace {

using orvane::Kernelboard;
using orvane::PythonKernel;

// The colour of every character written in the text colour (code and output lines).
QList<QColor> textColours(Kernelboard& console)
{
    // Gives one colour for each fragment, a run of characters in one format, that contains
    // "hello". For print('hello') that means one entry from the code line and one from the output
    // line.
    QList<QColor> colours;
    auto* transcript = console.findChild<QPlainTextEdit*>(QStringLiteral("transcript"));
    for (QTextBlock block = transcript->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(QStringLiteral("hello")))
                colours.append(it.fragment().charFormat().foreground().color());
    return colours;
}

TEST(Kernelboard, ThemeSwitchRecoloursEarlierLines)
{
    Kernelboard console;
    console.setTheme(QStringLiteral("dark"));
    console.execute(QStringLiteral("print('hello')"));
    // Adds an error to the transcript; its text must still be there after both switches.
    console.execute(QStringLiteral("1/0"));
    const QColor dark = orvane::hostPalette(QStringLiteral("dark")).text;
    const QColor light = orvane::hostPalette(QStringLiteral("light")).text;
    // With equal colours the comparisons below would hold even if nothing were recoloured.
    ASSERT_NE(dark, light);
    ASSERT_EQ(textColours(console), (QList<QColor>{dark, dark}));  // the code line and the output

    console.setTheme(QStringLiteral("light"));
    EXPECT_EQ(textColours(console), (QList<QColor>{light, light}));
    console.setTheme(QStringLiteral("dark"));
    EXPECT_EQ(textColours(console), (QList<QColor>{dark, dark}));
    EXPECT_TRUE(console.transcript().contains(QStringLiteral("ZeroDivisionError")));
}

// A line as it stands before the cursor, and the whole text that Return should insert after it,
// line break included.
struct IndentCase {
    const char* line;
    const char* inserted;
};

TEST(ScribepadIndent, ReturnKeepsIndentationAndOpensBlocks)
{
    // "    for i in range(3):   " keeps its four spaces and gains four more, as the blanks after
    // the colon do not count. A colon opens a block only when it ends the code, not inside a
    // comment or a string. A tab is kept as a tab.
    const IndentCase cases[] = {
        {"x = 1", "\n"},
        {"    x = 1", "\n    "},
        {"\tx = 1", "\n\t"},
        {"def f(a):", "\n    "},
        {"    for i in range(3):   ", "\n        "},
        {"if a:  # a comment", "\n    "},
        {"d = {'k': 1}  # ends with a colon:", "\n"},
        {"s = 'a:'", "\n"},
        {"", "\n"},
    };
    for (const auto& [line, inserted] : cases)
        EXPECT_EQ(orvane::ScribepadIndent::lineBreakAfter(QString::fromUtf8(line)), QString::fromUtf8(inserted))
            << line;

    orvane::Scribepad pad;
    // The keys go in at the cursor, so the expected text also needs setCode to leave the cursor at
    // the end. The first Return opens the block with four spaces and the second keeps them.
    pad.setCode(QStringLiteral("def f(x):"));
    auto* editor = pad.currentEditor();
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("return x"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(pad.currentCode(), QStringLiteral("def f(x):\n    return x\n    "));
    // Shift+Return is not touched.
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    // Treated like a plain Return, the key would have repeated the four spaces on the new line.
    EXPECT_FALSE(pad.currentCode().endsWith(QStringLiteral("    \n    ")));
}

// The child half of the SIGINT tests: runs only in the process the parent test starts.
TEST(SigintChild, Run)
{
    const QByteArray mode = qgetenv("ORVANE_SIGINT_CHILD");
    if (mode.isEmpty())
        GTEST_SKIP() << "runs as a child of the SIGINT tests";
    orvane::sigint_watch::install(QCoreApplication::instance());
    Kernelboard console;
    if (mode == "busy") {
        // os.write goes straight to file descriptor 1, past Python's sys.stdout, so the parent
        // sees "ready" while the code is still running. The loop has no end of its own, so execute
        // comes back only once it is interrupted.
        console.execute(QStringLiteral("import os\nos.write(1, b'ready\\n')\nwhile True:\n    pass"));
        std::printf("%s\n", console.transcript().contains(QStringLiteral("KeyboardInterrupt")) ? "interrupted" : "not interrupted");
        // No interrupt is left over for later code.
        console.execute(QStringLiteral("sum(range(100000))"));
        // The sum is 99999 * 100000 / 2 = 4999950000, and it is Out[2] because this is the
        // console's second run.
        std::printf("%s\n", console.transcript().contains(QStringLiteral("Out[2]: 4999950000")) ? "next run ok" : "next run failed");
    } else {
        std::printf("ready\n");
        // Standard output is a pipe here and therefore buffered; without the flush the parent
        // would wait for a "ready" still held in the child.
        std::fflush(stdout);
        std::printf("exec returned %d\n", QCoreApplication::exec());
    }
    std::fflush(stdout);
}

// `mode` is passed to the child and also names the test; `expected` lists pieces of output
// separated by '|', each of which must appear.
struct SigintCase {
    const char* mode;
    const char* expected;
};

class Sigint : public testing::TestWithParam<SigintCase> {};

TEST_P(Sigint, FromTheTerminal)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANE_SIGINT_CHILD"), QString::fromLatin1(GetParam().mode));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // The child is this same test program, limited by the filter to SigintChild.Run.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SigintChild.Run")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    // Output may arrive in pieces, so it is gathered until "ready" is in it. The loop also ends
    // when nothing comes for 30 seconds or the child exits, and the assertion after it then shows
    // the child's error output.
    while (!output.contains("ready") && child.waitForReadyRead(30000))
        output += child.readAllStandardOutput();
    ASSERT_TRUE(output.contains("ready")) << child.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(child.processId()), SIGINT);
    ASSERT_TRUE(child.waitForFinished(30000));
    output += child.readAllStandardOutput();
    // A process ended by the signal itself would be reported as CrashExit, so this shows that the
    // child handled SIGINT and left by itself.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    for (const QByteArray& line : QByteArray(GetParam().expected).split('|'))
        EXPECT_TRUE(output.contains(line)) << line.toStdString() << "\n--- child output:\n" << output.toStdString();
}

// The last argument names each test after its mode, so modes must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Host, Sigint,
                         testing::Values(SigintCase{"busy", "interrupted|next run ok"},
                                         SigintCase{"idle", "exec returned 0"}),
                         [](const testing::TestParamInfo<SigintCase>& info) { return std::string(info.param.mode); });

} // namespace
