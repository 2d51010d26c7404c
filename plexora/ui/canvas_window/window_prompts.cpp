/*
 * Shows modal Qt message boxes and returns once the user has answered. The notices and the yes/no
 * question all end in one function that runs the box's nested event loop. The GIL is handled
 * there, so a caller may hold it or not.
 */
#include "support/gil.hpp"

#include "ui/canvas_window/window_prompts.hpp"

#include <QMessageBox>

namespace plexora::ui::window_prompts {
namespace {

int runBox(QMessageBox& box)
{
    // Availability is tested first, so the GIL is queried only when Python is there. Releasing a
    // GIL that this thread doesn't hold would be an error.
    if (pythonAvailable() && PyGILState_Check()) {
        pybind11::gil_scoped_release release;
        return box.exec();
    }
    return box.exec();
}

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    runBox(box);
}

} // namespace

void information(QWidget* parent, const QString& title, const QString& text)
{
    showBox(parent, QMessageBox::Information, title, text);
}

void warning(QWidget* parent, const QString& title, const QString& text)
{
    showBox(parent, QMessageBox::Warning, title, text);
}

void critical(QWidget* parent, const QString& title, const QString& text)
{
    showBox(parent, QMessageBox::Critical, title, text);
}

bool askYesNo(QWidget* parent, const QString& title, const QString& text, bool defaultYes)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    // Escape counts as No here, so false covers both.
    return runBox(box) == QMessageBox::Yes;
}

} // namespace plexora::ui::window_prompts
