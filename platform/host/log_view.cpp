#include "host/log_view.hpp"

#include "host/host_styles.hpp"

#include <pybind11/eval.h>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <ctime>

namespace py = pybind11;

namespace orvane {
namespace {

constexpr int kWarningLevel = 30;
constexpr int kMaxLines = 5000;
/// Records go into the page once none has arrived for this long (a frame)...
constexpr int kFrameMs = 16;
/// ...or once the oldest of them has waited this long, while a burst goes on.
constexpr int kLongestWaitMs = 200;

// The formatter stays the handler's own: records with an exception or a stack are formatted by it.
// Plain records, nearly all of them, are formatted by the sink the same way without going through it.
const char* const kHandlerSource = R"PY(
import logging

class HostLogHandler(logging.Handler):
    def __init__(self, sink):
        super().__init__(logging.INFO)
        self.setFormatter(logging.Formatter("%(asctime)s  %(levelname)-7s  %(name)s: %(message)s", "%H:%M:%S"))
        self._sink = sink

    def emit(self, record):
        try:
            self._sink(self, record)
        except Exception:
            self.handleError(record)
)PY";

bool isTrue(const py::handle& value)
{
    const int truth = PyObject_IsTrue(value.ptr());
    if (truth < 0)
        throw py::error_already_set();
    return truth != 0;
}

/// The record as the handler's formatter writes it: "HH:MM:SS  LEVEL    logger: message", the
/// local time of its creation to the second (rounded down, as Python's time.localtime does).
QString formatRecord(const py::handle& handler, const py::handle& record)
{
    if (isTrue(record.attr("exc_info")) || isTrue(record.attr("exc_text")) || isTrue(record.attr("stack_info")))
        return QString::fromStdString(handler.attr("format")(record).cast<std::string>());
    const double created = record.attr("created").cast<double>();
    const std::time_t seconds = static_cast<std::time_t>(std::floor(created));
    std::tm local{};
    char clock[16] = "";
    if (localtime_r(&seconds, &local))
        std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    const QString level = QString::fromStdString(py::str(record.attr("levelname")).cast<std::string>());
    return QString::fromLatin1(clock) + QStringLiteral("  ") + level.leftJustified(7) + QStringLiteral("  ")
        + QString::fromStdString(py::str(record.attr("name")).cast<std::string>()) + QStringLiteral(": ")
        + QString::fromStdString(record.attr("getMessage")().cast<std::string>());
}

} // namespace

LogView::LogView(QWidget* parent)
    : QWidget(parent), m_view(new QPlainTextEdit), m_frame(new QTimer(this)), m_theme(QStringLiteral("dark"))
{
    m_frame->setSingleShot(true);
    m_frame->setInterval(kFrameMs);
    connect(m_frame, &QTimer::timeout, this, &LogView::frameEnded);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(9);
    m_view->setFont(mono);
    m_view->setReadOnly(true);
    m_view->setMaximumBlockCount(kMaxLines);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setPlaceholderText(tr("Messages of the host and its extensions appear here."));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    py::gil_scoped_acquire gil;
    py::dict scope;
    py::exec(kHandlerSource, scope);
    QPointer<LogView> self(this);
    // Called on whatever thread logs. Formatting the record runs Python code (a message's
    // arguments made text), which may let go of the Python lock or close the page itself: the
    // page may be gone once the record is made. Only the GUI thread touches the page, and only
    // after looking again whether it lives: at once when it logs, a turn of its event loop later
    // when another thread does.
    py::cpp_function sink([self](py::handle handler, py::handle record) {
        if (!self)
            return;
        const QString line = formatRecord(handler, record);
        const int level = record.attr("levelno").cast<int>();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        if (QThread::currentThread() == app->thread()) {
            if (self)
                self->queueRecord(line, level);
            return;
        }
        QMetaObject::invokeMethod(
            app,
            [self, line, level] {
                if (self)
                    self->queueRecord(line, level);
            },
            Qt::QueuedConnection);
    });
    m_handler = plexora::PyRef(scope["HostLogHandler"](sink));
    py::module_ logging = py::module_::import("logging");
    py::object root = logging.attr("getLogger")();
    root.attr("addHandler")(m_handler.get());
    if (root.attr("level").cast<int>() > 20)
        root.attr("setLevel")(20);
}

LogView::~LogView()
{
    if (m_handler && Py_IsInitialized()) {
        py::gil_scoped_acquire gil;
        py::module_::import("logging").attr("getLogger")().attr("removeHandler")(m_handler.get());
    }
}

QString LogView::text() const
{
    const_cast<LogView*>(this)->showQueued();
    return m_view->toPlainText();
}

void LogView::queueRecord(const QString& line, int level)
{
    if (m_queued.empty())
        m_firstWaiting.start();
    m_lastArrived.start();
    m_queued.push_back({line, level});
    // Lines the page would drop at once are not kept waiting.
    if (m_queued.size() > static_cast<std::size_t>(kMaxLines))
        m_queued.pop_front();
    if (!m_frame->isActive() && isVisible())
        m_frame->start(kFrameMs);
}

void LogView::frameEnded()
{
    if (m_queued.empty())
        return;
    const qint64 quiet = m_lastArrived.elapsed();
    if (quiet < kFrameMs && m_firstWaiting.elapsed() < kLongestWaitMs) {
        m_frame->start(static_cast<int>(kFrameMs - quiet));
        return;
    }
    showQueued();
}

void LogView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    showQueued();
}

void LogView::showQueued()
{
    m_frame->stop();
    if (m_queued.empty())
        return;
    QScrollBar* bar = m_view->verticalScrollBar();
    const bool followEnd = bar->value() >= bar->maximum();
    const HostPalette palette = hostPalette(m_theme);
    QTextCharFormat plain;
    plain.setForeground(palette.text);
    QTextCharFormat warning;
    warning.setForeground(palette.string);
    QTextCharFormat error;
    error.setForeground(palette.error);
    QTextCursor cursor(m_view->document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    bool first = m_view->document()->isEmpty();
    for (const Record& record : m_queued) {
        if (!first)
            cursor.insertBlock();
        first = false;
        cursor.insertText(record.line, record.level >= kWarningLevel + 10 ? error
                                       : record.level >= kWarningLevel    ? warning
                                                                          : plain);
    }
    cursor.endEditBlock();
    m_queued.clear();
    if (followEnd)
        bar->setValue(bar->maximum());
}

} // namespace orvane
