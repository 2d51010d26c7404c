#pragma once
// LogView: the host's log page. A handler on Python's root logger (level INFO) shows every record
// as "HH:MM:SS  LEVEL  logger: message", warnings and errors in their colours. Records from other
// threads are queued to the GUI thread. The handler is removed when the view goes.

#include "common/py_ref.hpp"

#include <QWidget>

class QPlainTextEdit;

namespace orvane {

class LogView : public QWidget {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    void setTheme(const QString& theme) { m_theme = theme; }
    QString text() const;

Q_SIGNALS:
    /// Carries one formatted record to the GUI thread.
    void recordArrived(const QString& line, int level);

private:
    void appendRecord(const QString& line, int level);

    QPlainTextEdit* m_view;
    QString m_theme;
    plexora::PyRef m_handler;
};

} // namespace orvane
