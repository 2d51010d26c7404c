#pragma once
// BlockAuthorDialog: the window in which the user writes a custom node, a Python source with one
// or more functions saved as a file in the custom node folder `customNodes`, where the custom node
// loader turns its functions into node types.
//
// Two modes, fixed at construction by the source path:
//   - create mode (no path): the editor starts with DEFAULT_CUSTOM_NODE_TEMPLATE; buttons "Create"
//     and "Create && Add";
//   - edit mode (the path of an existing custom node file): the editor starts with that file's
//     text; buttons "Save" and "Save && Add".
//
// Actions: Open Python File loads any text file into the editor (its name becomes the name the
// next save writes under); Test compiles the text and lists its functions; Create writes the file
// and has the window reload its custom nodes; Create & Add also places the first function's node on
// the canvas. The dialog itself never runs the user's code; the window's reload imports the saved
// file, which runs its top-level statements (the dialog says so under its header).
//
// The dialog reaches the window that opened it only through CustomNodeHost, found on its parent
// with dynamic_cast. Without one, the custom node folder is the one beside this module, nothing is
// reloaded and no node is placed.
//
// Files are written atomically (QSaveFile) as UTF-8 without BOM with the platform's line breaks,
// under the last path component of the proposed name only. A name whose stem belongs to a module
// that ships in the custom node folder (a compiled module, a package, `__init__`) is refused.
// Every box goes through plexora::prompts. GUI thread only; the slots take the GIL for their
// Python work.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QSyntaxHighlighter;

namespace code_editor {
class CodeViewEditor;
}

namespace plexora::authoring {

/// A new custom node's text: one pass-through function with a short docstring.
extern const QString DEFAULT_CUSTOM_NODE_TEMPLATE;
/// The rich text shown above the editor in both modes.
extern const QString INSTRUCTIONS_HTML;

/// What the dialog needs of the editor window that opened it. The window implements it.
class CustomNodeHost {
public:
    virtual ~CustomNodeHost() = default;
    /// The package root folder; the custom node folder is "customNodes" in it.
    virtual QString extensionRoot() const = 0;
    /// Reloads the custom node sources only and returns the reloaded node types (empty when the
    /// folder holds none). May throw; the dialog reports the error.
    virtual QStringList reloadCustomNodes() = 0;
    /// Places one node of the custom node file `moduleStem` (preferring function `functionName`,
    /// empty for none) on the canvas. True when a node was placed.
    virtual bool addCustomNodeToCanvas(const QString& moduleStem, const QString& functionName) = 0;
};

/// The result of a successful save.
struct SaveResult {
    QString path;          ///< the written file, full path
    QString moduleStem;    ///< its name without the last extension: the module the loader imports
    QStringList functions; ///< the functions found in the saved text, in source order
};

class BlockAuthorDialog : public QDialog {
    Q_OBJECT
public:
    /// `sourcePath` non-empty: edit mode on that file. A file that cannot be read (missing, not
    /// UTF-8) shows a warning "Open File" and the template stays in the editor.
    explicit BlockAuthorDialog(QWidget* parent = nullptr, const QString& sourcePath = {});
    ~BlockAuthorDialog() override;

    /// The custom node folder: the window's extension root joined with "customNodes", else the
    /// folder beside this module. Only computed, never created.
    QString customNodesDir() const;

    /// The file name the next save writes under: the file last loaded into the editor, else the
    /// first function of `code` plus ".py"; nothing when `code` defines no function.
    std::optional<QString> defaultFileName(const QString& code) const;

    const std::optional<SaveResult>& lastSave() const { return m_lastSave; }
    const QString& sourcePath() const { return m_sourcePath; }
    /// File name of the file last loaded into the editor (empty until one is loaded).
    const QString& openedBasename() const { return m_openedBasename; }

    code_editor::CodeViewEditor* editor() const { return m_editor; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QLabel* headerLabel() const { return m_headerLabel; }
    QPushButton* openButton() const { return m_openBtn; }
    QPushButton* testButton() const { return m_testBtn; }
    QPushButton* createButton() const { return m_createBtn; }
    QPushButton* createAndAddButton() const { return m_createAndAddBtn; }
    QPushButton* cancelButton() const { return m_cancelBtn; }

public Q_SLOTS:
    void onOpenFile();
    void onTest();
    void onCreate();
    void onCreateAndAdd();

private:
    void buildUi();
    void loadSourcePath(const QString& path);
    std::optional<SaveResult> saveToCustomNodes();
    QStringList refreshCustomNodes();
    bool addFirstNodeToCanvas(const QString& moduleStem, const QStringList& functions);
    CustomNodeHost* host() const;
    /// Reads `path` strictly as UTF-8; on failure sets `error` and returns nothing.
    static std::optional<QString> readUtf8(const QString& path, QString* error);

    QWidget* m_parentWindow;
    QString m_sourcePath;
    QString m_openedBasename;
    std::optional<SaveResult> m_lastSave;

    code_editor::CodeViewEditor* m_editor = nullptr;
    QSyntaxHighlighter* m_highlighter = nullptr;
    QLabel* m_headerLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_openBtn = nullptr;
    QPushButton* m_testBtn = nullptr;
    QPushButton* m_createBtn = nullptr;
    QPushButton* m_createAndAddBtn = nullptr;
    QPushButton* m_cancelBtn = nullptr;
};

} // namespace plexora::authoring
