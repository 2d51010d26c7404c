#pragma once
// LogView: the host's log page. A handler on Python's root logger (level INFO) shows every record
// as "HH:MM:SS  LEVEL  logger: message", warnings and errors in their colours. Records from other
// threads are queued to the GUI thread. Records that arrive together (a node logging as it is built,
// a thousand of them while a session loads) are shown in one edit of the page on the next turn of
// the event loop. The handler is removed when the view goes.

#include "common/py_ref.hpp"

#include <QWidget>

#include <vector>

class QPlainTextEdit;

namespace orvane {

class LogView : public QWidget {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    void setTheme(const QString& theme) { m_theme = theme; }
    /// The page's text, records not yet shown included.
    QString text() const;

Q_SIGNALS:
    /// Carries one formatted record to the GUI thread.
    void recordArrived(const QString& line, int level);

private:
    struct Record {
        QString line;
        int level;
    };

    void queueRecord(const QString& line, int level);
    void showQueued();

    QPlainTextEdit* m_view;
    std::vector<Record> m_queued;
    QString m_theme;
    plexora::PyRef m_handler;
};

} // namespace orvane
