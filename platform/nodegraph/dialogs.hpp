#pragma once
// Modal dialogs of the graph and the viewer, behind one replaceable provider so that tests can
// answer them without blocking. The default provider shows Qt's message boxes and file dialogs.

#include <QString>

#include <memory>

class QWidget;

namespace nodegraph {

class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    /// True for yes.
    virtual bool question(QWidget* parent, const QString& text, const QString& title) = 0;
    virtual void message(QWidget* parent, const QString& text, const QString& title) = 0;
    /// A path, or empty on cancel.
    virtual QString openFile(QWidget* parent, const QString& title, const QString& start, const QString& filter) = 0;
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& start, const QString& filter) = 0;
    /// An existing folder, or empty on cancel.
    virtual QString openFolder(QWidget* parent, const QString& title, const QString& start) = 0;
};

DialogProvider& dialogs();
/// Installs `provider` (null: the default one) and returns the previous one.
std::unique_ptr<DialogProvider> setDialogProvider(std::unique_ptr<DialogProvider> provider);

} // namespace nodegraph
