#pragma once
// LibraryRegistryDialog: "Dialog for managing auto-wrapper package configuration."
//
// It edits the package wrapper settings file binder_settings.json in two views of one working
// copy (the parsed document, members in file order):
//   - "Package List": the entries grouped by category (sorted by code point, as are the keys in a
//     group), each row with an enable check box and an "ℹ" details button; a filter on the keys,
//     Enable All / Disable All over the shown rows, Add Package (the add-package wizard), and a
//     summary line;
//   - "JSON Editor": the whole document as JSON text, with Format and Validate.
// Switching tabs takes the view being left over into the working copy. Members whose key begins
// with "_" and members that are not objects get no row but are kept and written back in place.
//
// Save writes the whole document (from the current tab) and accepts the dialog; adding a package
// writes it at once. Both write atomically (QSaveFile) in the JSON text form: json.dumps with
// indent 2 and ASCII escapes, no final line break. A JSON text whose top level is not an object is
// refused, never taken over or saved. A file that cannot be loaded (missing, not UTF-8, not JSON,
// not an object) is reported once during construction and exec() then returns Rejected at once.
//
// `configModified()` tells the caller, after an accepted dialog, whether to offer a node reload:
// set by the list actions, by taking edited JSON text over into the list and by adding a package;
// never reset. Names and texts shown in rich text are HTML-escaped. Every box goes through
// plexora::prompts. GUI thread only; the slots take the GIL, exec() releases it while it runs.

#include "libraryIntakeWizard/package_entry.hpp"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSyntaxHighlighter;
class QTabWidget;
class QVBoxLayout;

namespace plexora::registry {

/// One row of the package list.
struct PackageRow {
    QWidget* widget = nullptr;
    QCheckBox* checkbox = nullptr; ///< labelled with the entry key; its state is the enable flag shown
    QPushButton* infoButton = nullptr;
};

/// What the add-package wizard produced when the user finished it.
struct WizardResult {
    QString key;
    std::optional<intake::PackageEntry> entry;
};

class LibraryRegistryDialog : public QDialog {
    Q_OBJECT
public:
    explicit LibraryRegistryDialog(const QString& configPath, QWidget* parent = nullptr);
    ~LibraryRegistryDialog() override;

    /// Rejected at once when loading failed; otherwise the modal loop, with the GIL released.
    int exec() override;

    bool loadFailed() const { return m_loadFailed; }
    bool configModified() const { return m_configModified; }
    bool textEditorModified() const { return m_textEditorModified; }
    const QString& configPath() const { return m_configPath; }
    /// The working copy in the JSON text form.
    QString configText() const;

    /// The rows in list order, by entry key.
    const std::vector<std::pair<QString, PackageRow>>& packageWidgets() const { return m_rows; }

    QTabWidget* tabWidget() const { return m_tabWidget; }
    QLineEdit* filterEdit() const { return m_filterEdit; }
    QPushButton* enableAllButton() const { return m_enableAllBtn; }
    QPushButton* disableAllButton() const { return m_disableAllBtn; }
    QPushButton* addPackageButton() const { return m_addPkgBtn; }
    QVBoxLayout* packageLayout() const { return m_packageLayout; }
    QLabel* infoLabel() const { return m_infoLabel; }
    QPlainTextEdit* textEditor() const { return m_textEditor; }
    QPushButton* formatButton() const { return m_formatBtn; }
    QPushButton* validateButton() const { return m_validateBtn; }
    QLabel* editorStatusLabel() const { return m_editorStatusLabel; }
    QPushButton* saveButton() const { return m_saveBtn; }
    QPushButton* cancelButton() const { return m_cancelBtn; }

public Q_SLOTS:
    void onPackageToggled(const QString& key);
    void showPackageInfo(const QString& key);
    void filterPackages(const QString& text);
    void enableAll();
    void disableAll();
    void updateInfoLabel();
    void onTextEditorChanged();
    void onTabChanged(int index);
    void formatJSON();
    void validateJSON();
    void saveConfig();
    void onAddPackage();

protected:
    /// Runs the add-package wizard modally; nothing when the user did not finish it.
    virtual std::optional<WizardResult> runAddPackageWizard(const QStringList& existingKeys,
                                                            const QStringList& categories);

private:
    void initUI();
    void loadConfig();
    void populatePackages();
    PackageRow createPackageWidget(const QString& key, bool enabled);
    void setAllShown(bool checked);
    /// Copies every row's check box into its entry's "enabled" member.
    void copyRowStates();
    void setEditorText(const QString& text);
    /// Writes the working copy; the error text when it failed.
    std::optional<QString> writeConfig();

    QString m_configPath;
    bool m_configModified = false;
    bool m_textEditorModified = false;
    bool m_loadFailed = false;
    std::vector<std::pair<QString, PackageRow>> m_rows;

    struct State; ///< the Python values: the working copy and the entries the rows were built from
    std::unique_ptr<State> m_state;

    QTabWidget* m_tabWidget = nullptr;
    QLineEdit* m_filterEdit = nullptr;
    QPushButton* m_enableAllBtn = nullptr;
    QPushButton* m_disableAllBtn = nullptr;
    QPushButton* m_addPkgBtn = nullptr;
    QWidget* m_packageContainer = nullptr;
    QVBoxLayout* m_packageLayout = nullptr;
    QLabel* m_infoLabel = nullptr;
    QPlainTextEdit* m_textEditor = nullptr;
    QSyntaxHighlighter* m_jsonColoring = nullptr;
    QPushButton* m_formatBtn = nullptr;
    QPushButton* m_validateBtn = nullptr;
    QLabel* m_editorStatusLabel = nullptr;
    QPushButton* m_saveBtn = nullptr;
    QPushButton* m_cancelBtn = nullptr;
};

/// The standalone program: opens the dialog on `configPath` without a parent, writes its two result
/// lines through `printLine` and returns the exit status (1 when the file does not exist).
int runStandalone(const QString& configPath, const std::function<void(const QString&)>& printLine);

/// binder_settings.json in the "config" folder beside this module.
QString moduleConfigPath();

} // namespace plexora::registry
