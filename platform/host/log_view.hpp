#pragma once
// LogView: the host's log page. A handler on Python's root logger (level INFO) shows every record
// as "HH:MM:SS  LEVEL  logger: message" (a record with an exception or a stack adds them as
// Python's logging formats them), warnings and errors in their colours. Records from other
// threads are queued to the GUI thread; a record made after its page went (formatting it runs
// Python code) goes nowhere. Every record is kept (the page holds the latest 5000 lines), but the
// page is edited only when records stop arriving for a frame, and at the latest 200 ms after the
// first one waiting: a burst (nodes logging as they run one after the other, a thousand records
// while a session loads) goes in as one edit once it is over, not between its steps, and the page
// then follows its end once if it was showing its end. While the page is not shown, records wait
// until it is. The handler is removed when the view goes.

#include "common/py_ref.hpp"

#include <QElapsedTimer>
#include <QWidget>

#include <deque>

class QPlainTextEdit;
class QTimer;

namespace orvane {

class LogView : public QWidget {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    void setTheme(const QString& theme) { m_theme = theme; }
    /// The page's text, records not yet shown included.
    QString text() const;
    /// The text area (for tests: its document and scroll bar).
    QPlainTextEdit* textArea() const { return m_view; }

private:
    struct Record {
        QString line;
        int level;
    };

    void queueRecord(const QString& line, int level);
    /// The frame timer's end: shows the waiting records unless the burst goes on.
    void frameEnded();
    void showQueued();
    void showEvent(QShowEvent* event) override;

    QPlainTextEdit* m_view;
    QTimer* m_frame;
    std::deque<Record> m_queued;
    QElapsedTimer m_firstWaiting;  ///< since the oldest record waiting was queued
    QElapsedTimer m_lastArrived;   ///< since the latest record arrived
    QString m_theme;
    plexora::PyRef m_handler;
};

} // namespace orvane
