/*
 * Sends user prompts through one replaceable handler and supplies the default one, built on Qt's
 * message boxes and file dialogs. The free functions at the end look the handler up on each call,
 * so a replacement takes effect with the next prompt. The default handler's three file prompts
 * share one routine that sizes the dialog, fits its columns and, when saving, completes the file
 * ending. A scoped replacement installs a forwarding wrapper, because the slot owns what it holds
 * while the guard is only lent its handler.
 */
#include "support/prompts.hpp"

#include "support/gil.hpp"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTreeView>

#include <algorithm>


namespace plexora::prompts {

namespace {

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::None:
        return QMessageBox::NoIcon;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Critical:
        return QMessageBox::Critical;
    }
    // Reached only by a value outside the enumeration, such as a cast integer.
    return QMessageBox::NoIcon;
}

/// Room a file dialog opens with: two thirds of the window it belongs to, kept between a size that
/// shows the list's columns and one that leaves the window visible around it.
QSize fileDialogSize(const QWidget* parent)
{
    const QSize least(780, 480);
    const QSize most(1100, 720);
    const QWidget* window = parent ? parent->window() : nullptr;
    if (!window)
        return QSize(900, 560);
    // Width and height are limited separately. A 1500x900 window gives 1000x600; 900x600 gives
    // 600x400, raised to 780x480; 2400x1500 gives 1600x1000, cut to 1100x720.
    return (window->size() * 2 / 3).expandedTo(least).boundedTo(most);
}

/// The detail columns (size, type, date) as wide as their widest shown entry, the name column
/// taking the rest of the list, each time a folder's entries are in.
void fitFileColumns(QFileDialog& dialog)
{
    // These children belong to the dialog Qt draws itself. With a platform's native dialog the
    // lookups may find nothing, and the columns are then left alone.
    auto* list = dialog.findChild<QTreeView*>();
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!list || !model)
        return;
    QHeaderView* header = list->header();
    // Otherwise the last column would stretch as well and compete with the name column for the
    // spare width.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // The list is the connection's context object, so the connection ends with it and the captured
    // pointers are not used after the list is gone.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, list, [list, header] {
        constexpr int kBreathingRoom = 12;
        for (int column = 1; column < header->count(); ++column) {
            // QTreeView makes sizeHintForColumn protected, so it is called through the base class,
            // where it is public; being virtual, it still measures as the tree does. With entries
            // 90 wide and a heading 70 wide the column becomes 102.
            if (!header->isSectionHidden(column))
                header->resizeSection(column, std::max(static_cast<QAbstractItemView*>(list)->sizeHintForColumn(column), header->sectionSizeHint(column))
                                                  + kBreathingRoom);
        }
    });
}

/// The one file ending a name filter stands for ("Session files (*.json)" gives "json"); empty
/// when it stands for several patterns or for any name.
QString filterSuffix(const QString& nameFilter)
{
    static const QRegularExpression patterns(QStringLiteral("\\(([^)]*)\\)"));
    const QRegularExpressionMatch match = patterns.match(nameFilter);
    // "Images (*.png *.jpg)" yields two globs and so no ending; "All files (*)" yields one that
    // lacks the "*." start. A filter without brackets is read whole, so a bare "*.json" also gives
    // "json".
    const QStringList globs = (match.hasMatch() ? match.captured(1) : nameFilter).split(u' ', Qt::SkipEmptyParts);
    if (globs.size() != 1 || !globs.first().startsWith(QLatin1String("*.")))
        return {};
    const QString suffix = globs.first().mid(2);
    static const QRegularExpression wildcard(QStringLiteral("[*?\\[]"));
    // "*.*" leaves "*" and "*.jp?g" leaves "jp?g"; neither is an ending that could be appended to
    // a name.
    return suffix.contains(wildcard) ? QString() : suffix;
}

/// A name typed without an ending gets the ending of the selected type, as desktop file dialogs
/// do: "s1" under "Session files (*.json)" saves s1.json, which the matching open dialog lists.
void addTypeSuffix(QFileDialog& dialog)
{
    // The signal reports only later changes of type, so the type selected at the start is handled
    // here. An empty result clears the suffix, so after a switch to "All files (*)" a name stays
    // as typed.
    dialog.setDefaultSuffix(filterSuffix(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { dialog.setDefaultSuffix(filterSuffix(filter)); });
}

// Blocks until the dialog closes. A cancelled dialog and an accepted one without a selection both
// give an empty string, so callers have one case to test.
QString runFileDialog(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                      QFileDialog::AcceptMode accept, QFileDialog::FileMode mode)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(accept);
    dialog.setFileMode(mode);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Must follow the constructor's filter and the accept mode set above, since it reads the
    // selected filter. Opening needs no suffix, as the file has to exist already.
    if (accept == QFileDialog::AcceptSave)
        addTypeSuffix(dialog);
    dialog.resize(fileDialogSize(parent));
    fitFileColumns(dialog);
    if (withGilReleased([&] { return dialog.exec(); }) != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

class QtHandler : public Handler {
public:
    void show(QWidget* parent, const Message& message) override
    {
        QMessageBox box(parent);
        box.setIcon(qtIcon(message.icon));
        box.setWindowTitle(message.title);
        box.setTextFormat(message.format);
        box.setText(message.text);
        // No button was added, so Qt supplies its single OK button.
        withGilReleased([&] { return box.exec(); });
    }

    Reply ask(QWidget* parent, const QString& title, const QString& text, Reply defaultReply) override
    {
        const auto preselected = defaultReply == Reply::Yes ? QMessageBox::Yes : QMessageBox::No;
        const auto answer = withGilReleased([&] {
            return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, preselected);
        });
        // Comparing with Yes turns any other outcome into No, even when Yes was the preselected
        // button.
        return answer == QMessageBox::Yes ? Reply::Yes : Reply::No;
    }

    SaveChoice askSave(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                        parent);
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        withGilReleased([&] { return box.exec(); });
        // The clicked button is compared by pointer. Whatever is neither Save nor Discard, a null
        // pointer included, falls through to Cancel, the choice that neither saves nor loses
        // anything.
        const QAbstractButton* clicked = box.clickedButton();
        if (clicked == box.button(QMessageBox::Save))
            return SaveChoice::Save;
        if (clicked == box.button(QMessageBox::Discard))
            return SaveChoice::Discard;
        return SaveChoice::Cancel;
    }

    QString openFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override
    {
        return runFileDialog(parent, caption, folder, filter, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
    }

    QString saveFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override
    {
        return runFileDialog(parent, caption, folder, filter, QFileDialog::AcceptSave, QFileDialog::AnyFile);
    }

    QString folder(QWidget* parent, const QString& caption, const QString& folder) override
    {
        return runFileDialog(parent, caption, folder, QString(), QFileDialog::AcceptOpen, QFileDialog::Directory);
    }
};

// A function-local static is built on first use, so even a prompt made during another file's
// static initialisation finds a handler. It is returned by reference so that setHandler can
// exchange the content.
std::unique_ptr<Handler>& current()
{
    static std::unique_ptr<Handler> installed = std::make_unique<QtHandler>();
    return installed;
}

// Forwards to a handler owned elsewhere (ScopedHandler's).
class Borrowed : public Handler {
public:
    explicit Borrowed(Handler& target) : m_target(target) {}
    void show(QWidget* parent, const Message& message) override { m_target.show(parent, message); }
    Reply ask(QWidget* parent, const QString& title, const QString& text, Reply defaultReply) override
    {
        return m_target.ask(parent, title, text, defaultReply);
    }
    SaveChoice askSave(QWidget* parent, const QString& title, const QString& text) override
    {
        return m_target.askSave(parent, title, text);
    }
    QString openFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override
    {
        return m_target.openFile(parent, caption, folder, filter);
    }
    QString saveFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override
    {
        return m_target.saveFile(parent, caption, folder, filter);
    }
    QString folder(QWidget* parent, const QString& caption, const QString& folder) override
    {
        return m_target.folder(parent, caption, folder);
    }

private:
    // Must stay valid while this wrapper is installed; destroying the wrapper leaves it alone.
    Handler& m_target;
};

} // namespace

// The reference holds until the next setHandler call, which passes ownership of the object to its
// caller.
Handler& handler()
{
    return *current();
}

std::unique_ptr<Handler> setHandler(std::unique_ptr<Handler> replacement)
{
    std::unique_ptr<Handler> previous = std::move(current());
    // Null becomes a new default handler, so the slot is filled again before returning; handler()
    // dereferences it without a check.
    current() = replacement ? std::move(replacement) : std::make_unique<QtHandler>();
    return previous;
}

ScopedHandler::ScopedHandler(Handler& handler)
    : m_previous(setHandler(std::make_unique<Borrowed>(handler)))
{
}

// Guards must end in reverse order of creation. If the outer of two ended first, the inner one
// would later put back the outer's wrapper, which refers to a handler that may be gone.
ScopedHandler::~ScopedHandler()
{
    setHandler(std::move(m_previous));
}

void show(QWidget* parent, const Message& message)
{
    handler().show(parent, message);
}

// Leaves the format at its default, so Qt may show text that looks like markup as rich text; a
// caller wanting a fixed format uses show.
void information(QWidget* parent, const QString& title, const QString& text)
{
    show(parent, {Icon::Information, title, text});
}

void warning(QWidget* parent, const QString& title, const QString& text)
{
    show(parent, {Icon::Warning, title, text});
}

void critical(QWidget* parent, const QString& title, const QString& text)
{
    show(parent, {Icon::Critical, title, text});
}

bool askYesNo(QWidget* parent, const QString& title, const QString& text, Reply defaultReply)
{
    return handler().ask(parent, title, text, defaultReply) == Reply::Yes;
}

SaveChoice askSaveChanges(QWidget* parent, const QString& title, const QString& text)
{
    return handler().askSave(parent, title, text);
}

QString openFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return handler().openFile(parent, caption, folder, filter);
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return handler().saveFile(parent, caption, folder, filter);
}

QString existingFolder(QWidget* parent, const QString& caption, const QString& folder)
{
    return handler().folder(parent, caption, folder);
}

} // namespace plexora::prompts
