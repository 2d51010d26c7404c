/*
 * Keeps one process-wide dialog provider and hands it out to callers. The provider is made on
 * first use as a set of Qt dialogs and sits in a function-local static, which dialogs() reads and
 * setDialogProvider() swaps.
 */
#include "nodegraph/dialogs.hpp"

#include "common/gil.hpp"

#include <QFileDialog>
#include <QMessageBox>

namespace nodegraph {

namespace {

// Each box runs a nested event loop: the GIL is released around it when this thread holds it.
class QtDialogs : public DialogProvider {
public:
    // Any result but Yes counts as no, and No is the default button, so pressing Enter does not
    // confirm. Qt takes the title before the text, the reverse of this interface.
    bool question(QWidget* parent, const QString& text, const QString& title) override
    {
        return plexora::withGilReleased([&] {
                   return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                                QMessageBox::No);
               })
            == QMessageBox::Yes;
    }

    void message(QWidget* parent, const QString& text, const QString& title) override
    {
        plexora::withGilReleased([&] { return QMessageBox::information(parent, title, text); });
    }

    QString openFile(QWidget* parent, const QString& title, const QString& start, const QString& filter) override
    {
        return plexora::withGilReleased([&] { return QFileDialog::getOpenFileName(parent, title, start, filter); });
    }

    QString saveFile(QWidget* parent, const QString& title, const QString& start, const QString& filter) override
    {
        return plexora::withGilReleased([&] { return QFileDialog::getSaveFileName(parent, title, start, filter); });
    }

    QString openFolder(QWidget* parent, const QString& title, const QString& start) override
    {
        return plexora::withGilReleased([&] { return QFileDialog::getExistingDirectory(parent, title, start); });
    }
};

// Returns the owning pointer by reference so that setDialogProvider can replace it in place.
std::unique_ptr<DialogProvider>& current()
{
    static std::unique_ptr<DialogProvider> provider = std::make_unique<QtDialogs>();
    return provider;
}

} // namespace

// The reference is valid only while this provider is installed or kept by whoever replaced it, so
// fetch it anew rather than storing it.
DialogProvider& dialogs()
{
    return *current();
}

std::unique_ptr<DialogProvider> setDialogProvider(std::unique_ptr<DialogProvider> provider)
{
    std::unique_ptr<DialogProvider> previous = std::move(current());
    // Null installs a fresh default, so dialogs() has an object to dereference.
    current() = provider ? std::move(provider) : std::make_unique<QtDialogs>();
    return previous;
}

} // namespace nodegraph
