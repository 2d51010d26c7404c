#pragma once
// Modal boxes and file dialogs, asked through one replaceable handler.
//
// Every dialog, the editor window and its commands ask the user through these functions instead of
// calling QMessageBox or QFileDialog themselves, so that a test can install a handler that answers
// at once and records what was asked, and no nested event loop ever blocks a test.
//
// The default handler shows Qt's standard boxes and dialogs, modal to `parent`. While one is open
// it releases the GIL when the calling thread holds it, as the host's event pump does, so that
// Python work queued meanwhile (timers, other windows) can run.
//
// The handler lives once per process (this is a shared library), whichever module asks.
// GUI thread only.

#include <QString>
#include <Qt>

#include <memory>

class QWidget;

namespace plexora::prompts {

/// The icon of a message box; `None` shows the box without an icon.
enum class Icon {
    None,        ///< no icon (a plain box, e.g. a details view)
    Information, ///< an outcome or a hint
    Warning,     ///< something did not happen as asked
    Critical,    ///< an error
};

/// One message box: shown with a single OK button, modal to its parent.
struct Message {
    Icon icon = Icon::Information;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText; ///< Qt's detection unless the caller fixes it
};

/// The answer to a yes/no question.
enum class Reply { Yes, No };

/// The answer to the question about unsaved changes before they would be lost.
enum class SaveChoice {
    Save,    ///< save them, then go on
    Discard, ///< go on without saving
    Cancel,  ///< do nothing
};

/// What asks the user. Replace it with setHandler (tests do); the default shows Qt's dialogs.
class Handler {
public:
    virtual ~Handler() = default;
    /// Shows `message` and returns once the user closed it.
    virtual void show(QWidget* parent, const Message& message) = 0;
    /// Asks with Yes and No buttons; `defaultReply` is the preselected button (Enter presses it).
    /// Closing the box without choosing counts as No.
    virtual Reply ask(QWidget* parent, const QString& title, const QString& text, Reply defaultReply) = 0;
    /// Asks with Save, Discard and Cancel buttons; Save is preselected, and closing the box or
    /// Escape counts as Cancel.
    virtual SaveChoice askSave(QWidget* parent, const QString& title, const QString& text) = 0;
    /// Path of an existing file chosen by the user, or empty when cancelled.
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) = 0;
    /// Path to save to chosen by the user, or empty when cancelled.
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) = 0;
    /// An existing folder chosen by the user, or empty when cancelled.
    virtual QString folder(QWidget* parent, const QString& caption, const QString& folder) = 0;
};

/// The handler in use.
Handler& handler();

/// Installs `replacement` (null: the default Qt handler) and returns the one it replaces.
std::unique_ptr<Handler> setHandler(std::unique_ptr<Handler> replacement);

/// Installs a handler for its own lifetime and puts the previous one back when it ends.
/// The handler must outlive the guard (tests keep both on the stack, handler first).
class ScopedHandler {
public:
    explicit ScopedHandler(Handler& handler);
    ~ScopedHandler();
    ScopedHandler(const ScopedHandler&) = delete;
    ScopedHandler& operator=(const ScopedHandler&) = delete;

private:
    std::unique_ptr<Handler> m_previous;
};

// The calls that code makes; each goes to the handler in use.

void information(QWidget* parent, const QString& title, const QString& text);
void warning(QWidget* parent, const QString& title, const QString& text);
void critical(QWidget* parent, const QString& title, const QString& text);
void show(QWidget* parent, const Message& message);

/// True when the user answered Yes.
bool askYesNo(QWidget* parent, const QString& title, const QString& text, Reply defaultReply = Reply::No);
SaveChoice askSaveChanges(QWidget* parent, const QString& title, const QString& text);

QString openFileName(QWidget* parent, const QString& caption, const QString& folder = {}, const QString& filter = {});
QString saveFileName(QWidget* parent, const QString& caption, const QString& folder = {}, const QString& filter = {});
QString existingFolder(QWidget* parent, const QString& caption, const QString& folder = {});

} // namespace plexora::prompts
