#pragma once
// LoadingDialog: a small window that shows an extension's loading progress. The host gives it to
// a window that loads in the background (as that window's `loading_dialog`); the window reports
// through it and closes it.
//
// Python face: update_progress(current, total, message), set_completed(total), close().

#include <QDialog>

class QLabel;
class QProgressBar;

namespace orvane {

class LoadingDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoadingDialog(const QString& title, QWidget* parent = nullptr);

    /// Step `current` of `total` (total <= 0: progress unknown), with a line of text.
    void updateProgress(int current, int total, const QString& message);
    /// All `total` steps are done.
    void setCompleted(int total);

    QString message() const;
    int value() const;
    int maximum() const;

private:
    QLabel* m_message;
    QProgressBar* m_bar;
};

} // namespace orvane
