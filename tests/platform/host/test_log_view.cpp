// The host's log page: every record logged through Python's logging reaches it, in order,
// whichever thread logs and whether or not the page is shown, written as Python's formatter writes
// it; a hidden page is not edited until it is shown; a burst of records goes in once it pauses (at
// the latest every 200 ms); the page follows its end unless the user scrolled away from it; a
// record whose formatting outlives the page goes nowhere.

#include "host/log_view.hpp"

#include "tests/platform/host/host_test_support.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>

namespace {

namespace py = pybind11;

/// Lets the event loop run for `ms` milliseconds without the Python lock, as the host's loop does.
void spinWithoutGil(int ms)
{
    py::gil_scoped_release release;
    host_test::spin(ms);
}

/// Logs `count` records "<tag> <n>" on the GUI thread, each in a turn of the event loop of its own
/// when `turns` is set, and `count` more "<tag> thread <n>" from a Python thread.
void logRecords(const std::string& tag, int count, bool turns)
{
    py::dict scope;
    scope["tag"] = tag;
    scope["count"] = count;
    for (int n = 0; n < count; ++n) {
        scope["n"] = n;
        host_test::exec("import logging\nlogging.getLogger('nodes').info('%s %d', tag, n)", scope);
        if (turns) {
            py::gil_scoped_release release;
            QCoreApplication::processEvents();
        }
    }
    host_test::exec(R"(
import logging, threading
def write():
    for n in range(count):
        logging.getLogger('nodes').warning('%s thread %d', tag, n)
worker = threading.Thread(target=write)
worker.start()
worker.join()
)", scope);
}

/// The numbers of the lines carrying "<marker> <n>" (exactly), in page order.
std::vector<int> numbersOf(const QString& text, const QString& marker)
{
    std::vector<int> numbers;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const int at = line.indexOf(QStringLiteral("nodes: ") + marker + QLatin1Char(' '));
        if (at < 0)
            continue;
        bool ok = false;
        const int number = line.mid(at + 7 + marker.size() + 1).toInt(&ok);
        if (ok)
            numbers.push_back(number);
    }
    return numbers;
}

std::vector<int> upTo(int count)
{
    std::vector<int> numbers(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n)
        numbers[static_cast<std::size_t>(n)] = n;
    return numbers;
}

TEST(LogView, KeepsEveryRecordInOrderShownOrHidden)
{
    orvane::LogView page;
    page.resize(600, 200);
    page.show();
    logRecords("shown", 40, true);
    logRecords("burst", 300, false);
    spinWithoutGil(100);
    const QString text = page.textArea()->toPlainText();
    EXPECT_EQ(numbersOf(text, QStringLiteral("shown")), upTo(40));
    EXPECT_EQ(numbersOf(text, QStringLiteral("shown thread")), upTo(40));
    EXPECT_EQ(numbersOf(text, QStringLiteral("burst")), upTo(300));
    EXPECT_EQ(numbersOf(text, QStringLiteral("burst thread")), upTo(300));

    // Hidden: nothing is edited until the page is shown again, then everything is there.
    page.hide();
    const int blocks = page.textArea()->document()->blockCount();
    logRecords("hidden", 30, true);
    spinWithoutGil(100);
    EXPECT_EQ(page.textArea()->document()->blockCount(), blocks) << "a hidden page is not edited";
    EXPECT_EQ(numbersOf(page.text(), QStringLiteral("hidden")), upTo(30)) << "its text includes what waits";
    page.show();
    spinWithoutGil(50);
    EXPECT_EQ(numbersOf(page.textArea()->toPlainText(), QStringLiteral("hidden")), upTo(30));
    EXPECT_EQ(numbersOf(page.textArea()->toPlainText(), QStringLiteral("hidden thread")), upTo(30));
}

TEST(LogView, WritesEveryRecordAsPythonsFormatterDoes)
{
    orvane::LogView page;
    page.resize(600, 200);
    page.show();
    py::dict scope;
    // Each case logs one record; the expected line is what the handler's formatter makes of the
    // same record (an exception or a stack is written as the formatter writes it, over lines).
    host_test::exec(R"(
import logging, sys
records = []
class Keep(logging.Handler):
    def emit(self, record):
        records.append(record)
keep = Keep(logging.INFO)
logging.getLogger().addHandler(keep)
logging.getLogger('nodes').info('plain %d%%', 5)
logging.getLogger('nodes.sub').warning('a warning')
logging.getLogger().error('%s', 'from the root')
logging.getLogger('nodes').critical('critical, with a non-ASCII name: \u00e9')
logging.addLevelName(25, 'NOTICEABLE')
logging.getLogger('nodes').log(25, 'a custom level longer than seven')
try:
    1 / 0
except ZeroDivisionError:
    logging.getLogger('nodes').exception('failed')
logging.getLogger('nodes').info('with its stack', stack_info=True)
logging.getLogger().removeHandler(keep)
formatter = logging.Formatter("%(asctime)s  %(levelname)-7s  %(name)s: %(message)s", "%H:%M:%S")
expected = "\n".join(formatter.format(record) for record in records)
)", scope);
    spinWithoutGil(50);
    const QString expected = QString::fromStdString(scope["expected"].cast<std::string>());
    EXPECT_TRUE(page.textArea()->toPlainText().endsWith(expected))
        << page.textArea()->toPlainText().toStdString() << "\n--- expected at its end ---\n" << expected.toStdString();
    EXPECT_TRUE(expected.contains(QStringLiteral("ZeroDivisionError"))) << "the traceback is part of the record";
    EXPECT_TRUE(expected.contains(QStringLiteral("NOTICEABLE  nodes: a custom level")));
}

TEST(LogView, PutsABurstInOnceItPausesAndAtLeastEvery200Ms)
{
    orvane::LogView page;
    page.resize(600, 200);
    page.show();
    spinWithoutGil(20);
    int edits = 0;
    QObject::connect(page.textArea()->document(), &QTextDocument::contentsChanged, [&edits] { ++edits; });
    // A record every 2 ms for 600 ms, the event loop turning in between: the page waits for the
    // burst to pause, but not longer than 200 ms at a time.
    py::dict scope;
    QElapsedTimer burst;
    burst.start();
    QElapsedTimer sinceRecord;
    int logged = 0;
    int editsDuringBurst = 0;
    int pauses = 0;  // gaps of a frame or more between two records (a busy machine makes some)
    while (burst.elapsed() < 600) {
        if (logged > 0 && sinceRecord.elapsed() >= 15)
            ++pauses;
        scope["n"] = logged++;
        host_test::exec("import logging\nlogging.getLogger('nodes').info('burst %d', n)", scope);
        sinceRecord.start();
        spinWithoutGil(2);
        editsDuringBurst = edits;
    }
    EXPECT_GE(editsDuringBurst, 2) << "a long burst shows up while it goes on";
    // At the 200 ms limit (3 in 600 ms, 4 if the first came late) and at pauses only.
    EXPECT_LE(editsDuringBurst, 4 + pauses) << "not between each of its " << logged << " records";
    spinWithoutGil(60);
    EXPECT_EQ(numbersOf(page.textArea()->toPlainText(), QStringLiteral("burst")), upTo(logged))
        << "a frame after the burst every record is in";
}

TEST(LogView, HoldsTheLatestLinesWhenMoreArriveWhileHidden)
{
    orvane::LogView page;
    logRecords("many", 5200, false);
    spinWithoutGil(50);
    page.resize(600, 200);
    page.show();
    spinWithoutGil(50);
    const QString text = page.textArea()->toPlainText();
    EXPECT_EQ(page.textArea()->document()->blockCount(), 5000);
    // The 5200 records of the GUI thread came first, then the thread's 5200: the latest 5000 remain.
    std::vector<int> latest = upTo(5200);
    latest.erase(latest.begin(), latest.begin() + 200);
    EXPECT_EQ(numbersOf(text, QStringLiteral("many thread")), latest);
    EXPECT_TRUE(numbersOf(text, QStringLiteral("many")).empty());
}

TEST(LogView, FollowsItsEndUnlessScrolledAway)
{
    orvane::LogView page;
    page.resize(600, 200);
    page.show();
    logRecords("first", 100, false);
    spinWithoutGil(50);
    QScrollBar* bar = page.textArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "the newest line is in view";

    bar->setValue(10);
    logRecords("second", 20, false);
    spinWithoutGil(50);
    EXPECT_EQ(bar->value(), 10) << "a user reading older lines keeps their place";

    bar->setValue(bar->maximum());
    logRecords("third", 20, false);
    spinWithoutGil(50);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(numbersOf(page.text(), QStringLiteral("third thread")), upTo(20));
}

} // namespace

namespace {

TEST(LogView, ARecordWhoseFormattingOutlivesThePageGoesNowhere)
{
    // Formatting a record may run any Python code (a message's argument turned into text), which
    // may let go of the Python lock or close the page itself: the page goes in the middle of it,
    // from the GUI thread while another thread formats, or from the formatting itself.
    for (const bool otherThread : {true, false}) {
        SCOPED_TRACE(otherThread ? "another thread" : "the GUI thread");
        auto* page = new orvane::LogView;
        page->show();
        py::dict scope;
        scope["close_page"] = py::cpp_function([&page] {
            delete page;
            page = nullptr;
        });
        scope["other_thread"] = otherThread;
        host_test::exec(R"(
import logging, threading
# The page's handler alone formats the record.
root = logging.getLogger()
others = [handler for handler in root.handlers if type(handler).__name__ != 'HostLogHandler']
for handler in others:
    root.removeHandler(handler)
formatting = threading.Event()
page_gone = threading.Event()
class Late:
    def __str__(self):
        if not other_thread:
            close_page()
            return 'late'
        formatting.set()
        page_gone.wait(10)
        return 'late'
worker = None
if other_thread:
    worker = threading.Thread(target=lambda: logging.getLogger('nodes').warning('%s', Late()))
    worker.start()
    formatting.wait(10)
else:
    logging.getLogger('nodes').warning('%s', Late())
)", scope);
        if (otherThread) {
            ASSERT_TRUE(scope["formatting"].attr("is_set")().cast<bool>());
            delete page;
            page = nullptr;
            host_test::exec("page_gone.set()\nworker.join()", scope);
        }
        EXPECT_EQ(page, nullptr);
        spinWithoutGil(50);
        // The handler went with the page: records reach nothing, and harm nothing.
        host_test::exec("logging.getLogger('nodes').warning('after the page')", scope);
        host_test::exec("for handler in others:\n    root.addHandler(handler)", scope);
        spinWithoutGil(20);
    }
}

} // namespace
