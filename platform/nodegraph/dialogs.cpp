#include "nodegraph/dialogs.hpp"

#include <QFileDialog>
#include <QMessageBox>

namespace nodegraph {

namespace {

class QtDialogs : public DialogProvider {
public:
    bool question(QWidget* parent, const QString& text, const QString& title) override
    {
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    }

    void message(QWidget* parent, const QString& text, const QString& title) override
    {
        QMessageBox::information(parent, title, text);
    }

    QString openFile(QWidget* parent, const QString& title, const QString& start, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, title, start, filter);
    }

    QString saveFile(QWidget* parent, const QString& title, const QString& start, const QString& filter) override
    {
        return QFileDialog::getSaveFileName(parent, title, start, filter);
    }

    QString openFolder(QWidget* parent, const QString& title, const QString& start) override
    {
        return QFileDialog::getExistingDirectory(parent, title, start);
    }
};

std::unique_ptr<DialogProvider>& current()
{
    static std::unique_ptr<DialogProvider> provider = std::make_unique<QtDialogs>();
    return provider;
}

} // namespace

DialogProvider& dialogs()
{
    return *current();
}

std::unique_ptr<DialogProvider> setDialogProvider(std::unique_ptr<DialogProvider> provider)
{
    std::unique_ptr<DialogProvider> previous = std::move(current());
    current() = provider ? std::move(provider) : std::make_unique<QtDialogs>();
    return previous;
}

} // namespace nodegraph
