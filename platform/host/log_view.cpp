#include "host/log_view.hpp"

#include "host/host_styles.hpp"

#include <pybind11/eval.h>

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace py = pybind11;

namespace orvane {
namespace {

constexpr int kWarningLevel = 30;
constexpr int kMaxLines = 5000;
/// Records arriving within one frame go into the page together.
constexpr int kFrameMs = 16;

const char* const kHandlerSource = R"PY(
import logging

class HostLogHandler(logging.Handler):
    def __init__(self, sink):
        super().__init__(logging.INFO)
        self.setFormatter(logging.Formatter("%(asctime)s  %(levelname)-7s  %(name)s: %(message)s", "%H:%M:%S"))
        self._sink = sink

    def emit(self, record):
        try:
            self._sink(self.format(record), record.levelno)
        except Exception:
            self.handleError(record)
)PY";

} // namespace

LogView::LogView(QWidget* parent)
    : QWidget(parent), m_view(new QPlainTextEdit), m_frame(new QTimer(this)), m_theme(QStringLiteral("dark"))
{
    m_frame->setSingleShot(true);
    m_frame->setInterval(kFrameMs);
    connect(m_frame, &QTimer::timeout, this, &LogView::showQueued);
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

    connect(this, &LogView::recordArrived, this, &LogView::queueRecord, Qt::QueuedConnection);

    py::gil_scoped_acquire gil;
    py::dict scope;
    py::exec(kHandlerSource, scope);
    QPointer<LogView> self(this);
    // Called on whatever thread logs; from other threads the signal hops to the GUI thread.
    py::cpp_function sink([self](const std::string& line, int level) {
        if (!self)
            return;
        if (QThread::currentThread() == self->thread())
            self->queueRecord(QString::fromStdString(line), level);
        else
            Q_EMIT self->recordArrived(QString::fromStdString(line), level);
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
    m_queued.push_back({line, level});
    // Lines the page would drop at once are not kept waiting.
    if (m_queued.size() > static_cast<std::size_t>(kMaxLines))
        m_queued.pop_front();
    if (!m_frame->isActive() && isVisible())
        m_frame->start();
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
    QTextCursor cursor(m_view->document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    for (const Record& record : m_queued) {
        QTextCharFormat format;
        format.setForeground(record.level >= kWarningLevel + 10 ? palette.error
                             : record.level >= kWarningLevel    ? palette.string
                                                                : palette.text);
        if (!m_view->document()->isEmpty())
            cursor.insertBlock();
        cursor.insertText(record.line, format);
    }
    cursor.endEditBlock();
    m_queued.clear();
    if (followEnd)
        bar->setValue(bar->maximum());
}

} // namespace orvane
