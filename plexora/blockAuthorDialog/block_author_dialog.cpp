/*
 * Lets the user write or load Python source, check it and save it as a file in the custom node
 * folder. Both create buttons go through `saveToCustomNodes`, which validates the code, chooses
 * the name, settles conflicts and writes; only after that is the host asked to reload its nodes
 * and, if wanted, to place the first one. The host is the parent window seen as a
 * `CustomNodeHost`; without one, saving still works but nothing is reloaded or placed.
 * `m_openedBasename` decides the name a save uses, while `m_sourcePath` marks the one file that
 * may be replaced without a question.
 */
#include "blockAuthorDialog/block_author_dialog.hpp"

#include "blockAuthorDialog/python_source.hpp"

#include "code_editor/code_view_editor.hpp"
#include "core/code_coloring/python_syntax_highlighter.hpp"
#include "core/theming/theme_styles.hpp"
#include "core/theming/theming.hpp"
#include "support/guard.hpp"
#include "support/prompts.hpp"
#include "support/py_errors.hpp"

#include <pybind11/pybind11.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <dlfcn.h>

namespace plexora::authoring {

// The starting text is itself a valid node: saved unchanged, with no file opened, it becomes
// customNode.py, because the first function names the file.
const QString DEFAULT_CUSTOM_NODE_TEMPLATE = QStringLiteral(
    "def customNode(x):\n"
    "    \"\"\"Pass-through example \u2014 rename and edit this function.\n"
    "\n"
    "    Each top-level function becomes a node:\n"
    "      - parameters \u2192 input ports\n"
    "      - return value \u2192 output port\n"
    "    \"\"\"\n"
    "    return x\n");

const QString INSTRUCTIONS_HTML = QStringLiteral(
    "\n<b>How to create a custom node</b><br>\n"
    "\u2022 Write one or more top-level functions (or <code>@staticmethod</code> methods in a class).<br>\n"
    "\u2022 Function parameters become <b>input ports</b>; the return value becomes the <b>output</b>.<br>\n"
    "\u2022 Click <b>Test</b> to check syntax, then <b>Create</b> to save into <code>customNodes/</code>.<br>\n"
    "\u2022 <b>Create &amp; Add</b> also places the new node on the canvas.<br>\n"
    "\u2022 Rename <code>customNode</code> \u2014 the file name defaults to the first function name.\n");

namespace {

const QString kCustomNodesFolder = QStringLiteral("customNodes");

/// The folder of the file this module was loaded from (the package root).
QString moduleFolder()
{
    // `dladdr` finds the loaded library that contains this very function, so the folder does not
    // depend on where the program was started. Only when that lookup fails does the working
    // directory stand in.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&moduleFolder), &info) == 0 || !info.dli_fname)
        return QDir::currentPath();
    return QFileInfo(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath()).absolutePath();
}

// Brings a path into a form that can be compared as text: made absolute, with "." and ".."
// removed, so /w/x/../a.py equals /w/a.py. Links are not resolved, so a file reached through one
// counts as a different path.
QString normalised(const QString& path)
{
    QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#ifdef Q_OS_WIN
    // File names on Windows ignore case, so A.py and a.py must compare equal.
    clean = clean.toLower();
#endif
    return clean;
}

/// True when `stem` names a module that ships in the custom node folder: a package folder, a
/// compiled module, or the folder's own `__init__`. `fileName` itself does not count.
bool stemBelongsToShippedModule(const QDir& folder, const QString& stem, const QString& fileName)
{
    if (stem == QStringLiteral("__init__"))
        return true;
    const QFileInfoList entries = folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name == fileName)
            continue;
        if (entry.isDir() && name == stem)
            return true;
        // The dot after the stem makes it match a whole name: "math" matches math.so and
        // math.abi3.so but not mathutils.so.
        if (entry.isFile() && name.startsWith(stem + QLatin1Char('.'))
            && (name.endsWith(QStringLiteral(".so")) || name.endsWith(QStringLiteral(".pyd"))))
            return true;
    }
    return false;
}

/// The custom node loader reads only ".py" files whose name does not begin with "_".
bool loaderReads(const QString& fileName)
{
    return fileName.endsWith(QStringLiteral(".py")) && !fileName.startsWith(QLatin1Char('_'));
}

// Returns an empty text for a name the loader reads, so callers can append the result without a
// test. Names such as _helper.py or notes.txt, which an opened file can bring in, get the note.
QString loaderNote(const QString& fileName)
{
    if (loaderReads(fileName))
        return {};
    return QStringLiteral("\n\nNote: \u201c%1\u201d will not be loaded as a custom node source: only "
                          "\u201c.py\u201d files whose name does not begin with \u201c_\u201d are.")
        .arg(fileName);
}

QString errorMessage(const std::exception& error)
{
    return QString::fromStdString(errorText(error));
}

} // namespace

BlockAuthorDialog::BlockAuthorDialog(QWidget* parent, const QString& sourcePath)
    : QDialog(parent), m_parentWindow(parent), m_sourcePath(sourcePath)
{
    setWindowTitle(m_sourcePath.isEmpty() ? QStringLiteral("Create Custom Node") : QStringLiteral("Edit Custom Node"));
    setMinimumSize(720, 560);
    buildUi();
    // The controls must exist before loading, which fills the editor and the status line. If the
    // file cannot be read, the template stays and `m_openedBasename` remains empty, so a save is
    // named after the first function.
    if (!m_sourcePath.isEmpty())
        loadSourcePath(m_sourcePath);
}

BlockAuthorDialog::~BlockAuthorDialog() = default;

// Null when there is no parent or the parent does not implement the interface; each caller tests
// for that.
CustomNodeHost* BlockAuthorDialog::host() const
{
    return dynamic_cast<CustomNodeHost*>(m_parentWindow);
}

void BlockAuthorDialog::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    const QString theme = theming::resolveThemeId(this);

    auto* instructions = new QLabel(INSTRUCTIONS_HTML);
    instructions->setWordWrap(true);
    instructions->setTextFormat(Qt::RichText);
    instructions->setStyleSheet(theming::instructionLabelQss(theme));
    layout->addWidget(instructions);

    // The label is rich text, so the path is escaped: a folder name containing "&" or "<" would
    // otherwise be read as markup.
    m_headerLabel = new QLabel(QStringLiteral("Edit the Python function below. It will be saved to <code>")
                               + customNodesDir().toHtmlEscaped() + QStringLiteral("</code>."));
    m_headerLabel->setWordWrap(true);
    m_headerLabel->setTextFormat(Qt::RichText);
    layout->addWidget(m_headerLabel);

    auto* runNote = new QLabel(QStringLiteral(
        "Saving reloads the Custom Nodes list, which imports the file and so runs its top-level code."));
    runNote->setWordWrap(true);
    runNote->setStyleSheet(QStringLiteral("color: gray; font-size: 9pt;"));
    layout->addWidget(runNote);

    m_editor = new code_editor::CodeViewEditor();
    m_editor->setFont(theming::monospaceFont());
    m_editor->setStyleSheet(theming::codeEditorQss(theme));
    m_editor->set_theme(theme);
    m_editor->setPlainText(DEFAULT_CUSTOM_NODE_TEMPLATE);
    // The highlighter is tied to the document rather than to the text, so it also colours whatever
    // is loaded into the editor later.
    m_highlighter = new code_coloring::PythonSyntaxHighlighter(m_editor->document(), theme);
    layout->addWidget(m_editor);

    m_statusLabel = new QLabel();
    layout->addWidget(m_statusLabel);

    // Changes only the button labels. It follows the path the dialog was created with, so opening
    // another file later does not alter them.
    const bool editMode = !m_sourcePath.isEmpty();
    auto* buttonRow = new QWidget();
    auto* buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    buttons->addStretch();
    const auto addButton = [&](const QString& label) {
        auto* button = new QPushButton(label);
        // Push buttons in a QDialog are auto-default, which would let Return press one of them.
        // Turning that off keeps a key press from starting a save.
        button->setAutoDefault(false);
        button->setMinimumHeight(28);
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        buttons->addWidget(button);
        return button;
    };
    m_openBtn = addButton(QStringLiteral("Open Python File"));
    m_testBtn = addButton(QStringLiteral("Test"));
    m_createBtn = addButton(editMode ? QStringLiteral("Save") : QStringLiteral("Create"));
    m_createBtn->setToolTip(QStringLiteral("Save to customNodes/ and refresh the Custom Nodes list only."));
    // In a button label "&&" shows as one "&"; a single one would mark a shortcut letter.
    m_createAndAddBtn = addButton(editMode ? QStringLiteral("Save && Add") : QStringLiteral("Create && Add"));
    m_createAndAddBtn->setToolTip(
        QStringLiteral("Save, refresh Custom Nodes, and place the first new node on the canvas."));
    m_createAndAddBtn->setDefault(false);
    m_cancelBtn = addButton(QStringLiteral("Cancel"));
    layout->addWidget(buttonRow);

    connect(m_openBtn, &QPushButton::clicked, this, [this] { guarded("BlockAuthorDialog.onOpenFile", [this] { onOpenFile(); }); });
    connect(m_testBtn, &QPushButton::clicked, this, [this] { guarded("BlockAuthorDialog.onTest", [this] { onTest(); }); });
    connect(m_createBtn, &QPushButton::clicked, this, [this] { guarded("BlockAuthorDialog.onCreate", [this] { onCreate(); }); });
    connect(m_createAndAddBtn, &QPushButton::clicked, this,
            [this] { guarded("BlockAuthorDialog.onCreateAndAdd", [this] { onCreateAndAdd(); }); });
    connect(m_cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns the text with "\n" line breaks, or nothing with the reason in `*error`, which must not
// be null and is written only on failure. CRLF pairs are replaced before single CRs; the other way
// round, "a\r\nb" would end up with two breaks.
std::optional<QString> BlockAuthorDialog::readUtf8(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // `readAll` returns whatever it got, even after a read error. Without this test a cut-off text
    // could be loaded and later saved over the full file.
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return std::nullopt;
    }
    // Invalid bytes do not stop the decoder; it puts replacement characters in their place and
    // remembers the error. Decoding happens on the conversion to QString, so `hasError` may be
    // asked only after that. Accepting such a text would lose the original bytes at the next save.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        *error = QStringLiteral("'utf-8' codec can't decode the file: it is not valid UTF-8 text");
        return std::nullopt;
    }
    // Universal newlines: a lone CR is a line break too.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void BlockAuthorDialog::loadSourcePath(const QString& path)
{
    QString error;
    const std::optional<QString> text = readUtf8(path, &error);
    // Leaving here keeps the editor's text and the remembered file name as they were.
    if (!text) {
        prompts::warning(this, QStringLiteral("Open File"), QStringLiteral("Failed to open file:\n") + error);
        return;
    }
    m_editor->setPlainText(*text);
    m_openedBasename = QFileInfo(path).fileName();
    m_statusLabel->setText(QStringLiteral("Editing: ") + m_openedBasename);
}

// Used for the header text as well as for saving, so both show the same place. The folder need not
// exist yet; `saveToCustomNodes` creates it.
QString BlockAuthorDialog::customNodesDir() const
{
    if (const CustomNodeHost* window = host())
        return QDir(window->extensionRoot()).filePath(kCustomNodesFolder);
    return QDir(moduleFolder()).filePath(kCustomNodesFolder);
}

// An opened file keeps its name whatever its functions are called: filters.py with a first
// function `blur` stays filters.py, while the same code typed in by hand becomes blur.py. Returns
// nothing when there is neither an opened file nor a function.
std::optional<QString> BlockAuthorDialog::defaultFileName(const QString& code) const
{
    if (!m_openedBasename.isEmpty())
        return m_openedBasename;
    const QStringList names = extractFunctionNames(code);
    if (names.isEmpty())
        return std::nullopt;
    return names.first() + QStringLiteral(".py");
}

void BlockAuthorDialog::onOpenFile()
{
    const QString path = prompts::openFileName(this, QStringLiteral("Open Python File"), {},
                                               QStringLiteral("Python Files (*.py);;All Files (*)"));
    if (path.isEmpty())
        return;
    QString error;
    const std::optional<QString> text = readUtf8(path, &error);
    if (!text) {
        prompts::warning(this, QStringLiteral("Open File"), QStringLiteral("Failed to open file:\n") + error);
        return;
    }
    m_editor->setPlainText(*text);
    // Only the name is kept, not the folder: /tmp/foo.py is saved as foo.py in the custom node
    // folder. `m_sourcePath` stays as it was, so if that name is already taken there, the user is
    // asked first, unless it is the file this dialog was created to edit.
    m_openedBasename = QFileInfo(path).fileName();
    m_statusLabel->setText(QStringLiteral("Loaded: ") + m_openedBasename);
}

void BlockAuthorDialog::onTest()
{
    const QString code = m_editor->toPlainText();
    // Blank text is valid Python and would pass the syntax check, so it is caught here with a
    // clearer message.
    if (code.trimmed().isEmpty()) {
        prompts::information(this, QStringLiteral("Test"), QStringLiteral("Editor is empty."));
        return;
    }
    // The syntax check has to come before the search for functions: a text with a syntax error
    // yields an empty list, and the user would be told that no function exists.
    if (const auto error = compileCheck(code)) {
        prompts::critical(this, QStringLiteral("Syntax Error"),
                          QStringLiteral("Code contains errors:\n") + error->message + QStringLiteral("\n\nTraceback:\n")
                              + error->traceback);
        m_statusLabel->setText(QStringLiteral("Test failed: syntax error"));
        return;
    }
    const QStringList names = extractFunctionNames(code);
    if (names.isEmpty()) {
        prompts::information(this, QStringLiteral("Test"),
                             QStringLiteral("No top-level function or `@staticmethod` in a class found.\n"
                                            "Define at least one `def myfunc(...):` or a `@staticmethod` inside a class."));
        m_statusLabel->setText(QStringLiteral("Test succeeded: no function found"));
        return;
    }
    prompts::information(this, QStringLiteral("Test"),
                         QStringLiteral("Test succeeded. Found %1 function(s)/staticmethod(s).\nFirst: %2")
                             .arg(names.size())
                             .arg(names.first()));
    m_statusLabel->setText(QStringLiteral("Test succeeded"));
}

// Returns what was saved, or nothing when a check fails, a write fails or the user declines to
// overwrite. The checks on the code come before anything touches the disk, and the file is written
// last, so an early exit leaves existing files as they were. Errors are shown here; callers just
// stop.
std::optional<SaveResult> BlockAuthorDialog::saveToCustomNodes()
{
    const QString title = QStringLiteral("Create Node");
    const QString code = m_editor->toPlainText();
    if (code.trimmed().isEmpty()) {
        prompts::information(this, title, QStringLiteral("Editor is empty."));
        return std::nullopt;
    }
    if (const auto error = compileCheck(code)) {
        prompts::critical(this, QStringLiteral("Syntax Error"),
                          QStringLiteral("Cannot save: code has syntax errors:\n") + error->message
                              + QStringLiteral("\n\nTraceback:\n") + error->traceback);
        return std::nullopt;
    }
    const QStringList names = extractFunctionNames(code);
    if (names.isEmpty()) {
        prompts::information(this, title, QStringLiteral("No top-level function or `@staticmethod` found to wrap as a node."));
        return std::nullopt;
    }
    // The list of names is not empty at this point, so a name is always found. Taking `fileName()`
    // drops any folder part and keeps the target directly in the custom node folder.
    const QString fileName = QFileInfo(defaultFileName(code).value_or(QString())).fileName();

    const QString folderPath = customNodesDir();
    QDir folder(folderPath);
    // `mkpath(".")` creates the folder itself along with missing parents, and also succeeds when
    // it already exists.
    if (!folder.mkpath(QStringLiteral("."))) {
        prompts::critical(this, QStringLiteral("Save Error"),
                          QStringLiteral("Failed to create the custom node folder:\n") + folderPath);
        return std::nullopt;
    }
    const QString target = folder.filePath(fileName);
    // Saving back to the file the dialog was created for skips both the name check and the
    // overwrite question. If that file lies outside the custom node folder, the paths differ and
    // the save is treated as a new file.
    const bool isEditedFile = !m_sourcePath.isEmpty() && normalised(target) == normalised(m_sourcePath);
    // Only the last suffix is removed: my.node.py gives "my.node", where `baseName()` would give
    // "my".
    const QString stem = QFileInfo(fileName).completeBaseName();
    // This comes before the overwrite question because a name taken by a shipped module is refused
    // whatever the user would answer.
    if (!isEditedFile && stemBelongsToShippedModule(folder, stem, fileName)) {
        prompts::warning(this, title,
                         QStringLiteral("The name \u201c%1\u201d belongs to a module that ships in the custom node "
                                        "folder, so it cannot be used for a custom node file.\nRename the function "
                                        "(or open a file with another name) and try again.")
                             .arg(stem));
        return std::nullopt;
    }
    if (QFileInfo::exists(target) && !isEditedFile
        && !prompts::askYesNo(this, QStringLiteral("Overwrite?"),
                              QStringLiteral("File already exists:\n") + target + QStringLiteral("\nOverwrite?"))) {
        return std::nullopt;
    }

    // QSaveFile writes to a temporary file and puts it in place of the target only in `commit()`.
    // If opening, writing or committing fails, the chain stops and the previous file survives
    // intact, so `commit()` must remain the last step.
    QSaveFile file(target);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Text) && file.write(code.toUtf8()) >= 0
                         && file.commit();
    if (!written) {
        prompts::critical(this, QStringLiteral("Save Error"), QStringLiteral("Failed to write file:\n") + file.errorString());
        return std::nullopt;
    }
    m_lastSave = SaveResult{target, stem, names};
    return m_lastSave;
}

// Exceptions from the host are passed on, because by now the file is saved and the callers have to
// report the two results separately.
QStringList BlockAuthorDialog::refreshCustomNodes()
{
    if (CustomNodeHost* window = host())
        return window->reloadCustomNodes();
    return {};
}

// False means there is no host or the host did not place the node. After a successful save the
// list holds at least one function, so the empty name is only a fallback for other callers.
bool BlockAuthorDialog::addFirstNodeToCanvas(const QString& moduleStem, const QStringList& functions)
{
    CustomNodeHost* window = host();
    if (!window)
        return false;
    return window->addCustomNodeToCanvas(moduleStem, functions.isEmpty() ? QString() : functions.first());
}

void BlockAuthorDialog::onCreate()
{
    const std::optional<SaveResult> saved = saveToCustomNodes();
    if (!saved)
        return;
    const QString fileName = QFileInfo(saved->path).fileName();
    // The file is already on disk here, so a failure is reported as a failed refresh, not as a
    // failed save. The dialog then stays open; another attempt under the same name asks about
    // overwriting, unless it is the edited file.
    try {
        refreshCustomNodes();
        m_statusLabel->setText(QStringLiteral("Saved and refreshed Custom Nodes: ") + fileName);
    } catch (const std::exception& error) {
        m_statusLabel->setText(QStringLiteral("Saved, but failed to refresh nodes: ") + errorMessage(error));
        prompts::warning(this, QStringLiteral("Refresh"),
                         QStringLiteral("Saved to:\n") + saved->path
                             + QStringLiteral("\n\nBut refreshing the Custom Nodes list failed:\n") + errorMessage(error));
        return;
    }
    prompts::information(this, QStringLiteral("Created"),
                         QStringLiteral("Saved to:\n") + saved->path + QStringLiteral("\n\nCustom Nodes list refreshed.")
                             + loaderNote(fileName));
    accept();
}

void BlockAuthorDialog::onCreateAndAdd()
{
    const std::optional<SaveResult> saved = saveToCustomNodes();
    if (!saved)
        return;
    const QString fileName = QFileInfo(saved->path).fileName();
    try {
        // The reload must come before placing, since the node to place comes from the file just
        // written. If it fails, nothing is placed and the dialog stays open.
        refreshCustomNodes();
    } catch (const std::exception& error) {
        prompts::warning(this, QStringLiteral("Refresh"),
                         QStringLiteral("Saved to:\n") + saved->path
                             + QStringLiteral("\n\nBut refreshing the Custom Nodes list failed:\n") + errorMessage(error));
        return;
    }
    bool placed = false;
    QString placementError;
    // Unlike a failed reload, a failed placement does not end the method. An exception only adds
    // its text to the message; a plain false leaves `placementError` empty, and both take the
    // warning branch below.
    try {
        placed = addFirstNodeToCanvas(saved->moduleStem, saved->functions);
    } catch (const std::exception& error) {
        placementError = QStringLiteral("\n\n") + errorMessage(error);
    }
    const QString first = saved->functions.isEmpty() ? QString() : saved->functions.first();
    if (placed) {
        m_statusLabel->setText(QStringLiteral("Created and added to canvas: ") + first);
        prompts::information(this, QStringLiteral("Created & Added"),
                             QStringLiteral("Saved to:\n") + saved->path + QStringLiteral("\n\nNode \u201c") + first
                                 + QStringLiteral("\u201d added to the canvas."));
    } else {
        m_statusLabel->setText(QStringLiteral("Created, but could not add node to canvas automatically."));
        prompts::warning(this, QStringLiteral("Created"),
                         QStringLiteral("Saved to:\n") + saved->path
                             + QStringLiteral("\n\nCustom Nodes list refreshed, but the node could not be added to the "
                                              "canvas. Drag it from the node explorer instead.")
                             + placementError + loaderNote(fileName));
    }
    // Closes the dialog even if the node was not placed: the file is saved and the list reloaded,
    // so the user can still drag the node in.
    accept();
}

} // namespace plexora::authoring
