#pragma once
// Answers the real modal dialogs a gesture opens, as a user would: with keys sent to the widget
// holding the keyboard focus and clicks on the dialog's buttons.
//
// A modal dialog runs its own event loop inside the key press or click that opened it, so the
// answers are queued first and given from a timer that runs in that loop. A dialog that nobody
// expected is closed with Escape (its Cancel) and named in `unexpected`, so a test fails instead
// of waiting for ever.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

namespace window_test {

class DialogAnswers {
public:
    /// Acts on an open dialog.
    using Answer = std::function<void(QDialog&)>;

    DialogAnswers()
    {
        m_timer.setInterval(25);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answerOpenDialog(); });
        m_timer.start();
    }

    /// Answers the next dialog that opens, which must be a `className` (e.g. "QFileDialog").
    void expect(const char* className, Answer answer) { m_queue.push_back({className, std::move(answer)}); }
    /// Whether every queued answer was given.
    bool done() const { return m_queue.empty(); }

    /// Window titles of the dialogs answered, in order.
    QStringList answered;
    /// Dialogs nobody expected (or of another kind than expected), closed with Escape.
    QStringList unexpected;

    // Answers -------------------------------------------------------------------------------

    /// Types `text` where the keyboard focus is, then presses Return.
    static Answer type(const QString& text)
    {
        return [text](QDialog& dialog) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
            QTest::keyClicks(target, text);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Return);
        };
    }
    /// Presses one key where the keyboard focus is.
    static Answer key(Qt::Key key)
    {
        return [key](QDialog& dialog) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, key);
        };
    }
    /// Clicks the dialog's button shown with `label` (mnemonic marks ignored).
    static Answer click(const QString& label)
    {
        return [label](QDialog& dialog) {
            for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
                if (button->isVisible() && button->text().remove(u'&') == label) {
                    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
                    return;
                }
            }
            ADD_FAILURE() << "no button " << label.toStdString() << " in " << dialog.windowTitle().toStdString();
            dialog.reject();
        };
    }

private:
    struct Step {
        const char* className;
        Answer answer;
    };

    void answerOpenDialog()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == m_last || !dialog->isVisible())
            return;
        // A dialog gets its answer once it can take keys. A window manager gives them back to a
        // dialog left on top when a box over it closes; the bare display does not.
        if (!dialog->isActiveWindow()) {
            dialog->activateWindow();
            return;
        }
        m_last = dialog;
        if (m_queue.empty() || !dialog->inherits(m_queue.front().className)) {
            unexpected << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(dialog->metaObject()->className()),
                                                         dialog->windowTitle());
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        Answer answer = std::move(m_queue.front().answer);
        m_queue.pop_front();
        answered << dialog->windowTitle();
        // Given outside this timer's call: an answer may open another dialog inside this one (an
        // overwrite question), and Qt fires no timer again while its own call runs.
        QTimer::singleShot(0, dialog, [answer = std::move(answer), dialog] { answer(*dialog); });
    }

    QTimer m_timer;
    std::deque<Step> m_queue;
    QPointer<QDialog> m_last;
};

} // namespace window_test
