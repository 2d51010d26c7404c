/*
 * Gives each window test an editor on a throwaway home folder and one Python namespace, `ns`, that
 * C++ and Python code share. SetUp puts a log recorder and a node class factory into it, and the
 * log, class and Python helpers depend on both, so it must run first. Waiting means processing
 * events in the test's own thread: waitFor() repeats pump(), which repeats processPendingEvents().
 * The log and tree helpers turn the state into plain strings that a test can compare, and TearDown
 * unhooks the recorder and puts HOME back.
 */
#include "window_fixture.hpp"

#include "core/library_binder/node_class.hpp"
#include "ui/canvas_window/window_support.hpp"

#include <QElapsedTimer>
#include <QTreeWidget>

namespace window_test {

void WindowTest::SetUp()
{
    savedHome = qgetenv("HOME");
    home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", home->path().toUtf8());
    // A new dict for each test, so names defined by one do not reach the next.
    ns = py::dict();
    py::exec(R"(
import logging, types
class _Capture(logging.Handler):
    def __init__(self):
        super().__init__(logging.DEBUG)
        self.records = []
    def emit(self, record):
        self.records.append((record.levelname, record.getMessage()))
capture = _Capture()
logging.getLogger().addHandler(capture)
logging.getLogger().setLevel(logging.DEBUG)
def node_body(a=1, b=2):
    return a + b
)", ns);
    // Node classes as the node sources make them (only those count as node types).
    ns["node_class"] = py::cpp_function([body = py::object(ns["node_body"])](py::str identifier, py::str nodeName,
                                                                           py::str className) {
        // The order changes here: callers pass identifier, node name, class name, while
        // makeNodeClass() takes the class name first. The lambda owns its reference to the body,
        // so the function lives on even if a test rebinds `node_body`.
        return plexora::binder::makeNodeClass({className, identifier, nodeName, py::str(""), body, py::none()});
    });
    capture = ns["capture"];
}

void WindowTest::TearDown()
{
    // The root logger belongs to the whole process; a recorder left on it would go on collecting
    // messages from later tests.
    py::module_::import("logging").attr("getLogger")().attr("removeHandler")(capture);
    qputenv("HOME", savedHome);
}

std::unique_ptr<Plexora> WindowTest::makeWindow(py::object context, bool async, std::optional<QString> hotkeyPath)
{
    plexora::ui::WindowOptions options;
    options.enableAsyncLoading = async;
    options.hotkeyPath = hotkeyPath;
    return std::make_unique<Plexora>(nullptr, context, options);
}

py::object WindowTest::nodeClass(const std::string& identifier, const std::string& nodeName, const std::string& className)
{
    return ns["node_class"](identifier, nodeName, className);
}

void WindowTest::addClasses(Plexora& window, const std::vector<py::object>& classes)
{
    py::list list;
    for (const py::object& item : classes)
        list.append(item);
    window.addNodeClasses(list);
}

void WindowTest::run(const std::string& code)
{
    py::exec(code, ns);
}

py::object WindowTest::eval(const std::string& expression)
{
    return py::eval(expression, ns);
}

void WindowTest::pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The body runs before the time is checked, so pump(0) still processes events once.
    do {
        plexora::ui::processPendingEvents();
    } while (timer.elapsed() < ms);
}

bool WindowTest::waitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before the clock, so one that already holds returns at once, and
    // one that came true during the last pump still counts.
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        pump(5);
    }
    return true;
}

std::vector<std::string> WindowTest::logs(const std::string& level) const
{
    std::vector<std::string> out;
    for (py::handle record : capture.attr("records")) {
        auto entry = record.cast<std::pair<std::string, std::string>>();
        // An empty level lets every record through; otherwise the level name must match exactly,
        // as in "WARNING".
        if (level.empty() || entry.first == level)
            out.push_back(entry.second);
    }
    return out;
}

bool WindowTest::logged(const std::string& level, const std::string& message) const
{
    for (const std::string& text : logs(level))
        if (text == message)
            return true;
    return false;
}

std::vector<std::string> WindowTest::treeRows(const Plexora& window, bool visibleOnly)
{
    std::vector<std::string> rows;
    // A std::function, because the lambda has to call itself by name. A hidden row returns before
    // its children are visited, so a visible child under it is left out too.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* row, int depth) {
        if (visibleOnly && row->isHidden())
            return;
        // One bar for each level: a row "Print" at depth 2 becomes "||Print", and a top-level row
        // has none.
        rows.push_back(std::string(std::size_t(depth), '|') + row->text(0).toStdString());
        for (int i = 0; i < row->childCount(); ++i)
            walk(row->child(i), depth + 1);
    };
    for (int i = 0; i < window.nodesTree()->topLevelItemCount(); ++i)
        walk(window.nodesTree()->topLevelItem(i), 0);
    return rows;
}

} // namespace window_test
