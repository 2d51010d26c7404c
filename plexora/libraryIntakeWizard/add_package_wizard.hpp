#pragma once
// AddPackageWizard: "Multi-step wizard to install, configure, test, and add a package entry."
//
// Four pages with ids 0 to 3: install (InstallPage), configuration (ConfigPage), test (TestPage)
// and confirm (ConfirmPage, a preview of the entry as it will stand in binder_settings.json). The
// wizard writes nothing: its caller, the package manager, reads packageEntry() and configKey()
// after the user pressed Finish ("Add Package") and stores the entry.
//
// Closing the wizard (Cancel, Escape, the window's close button, Finish) while an installer still
// runs asks first: stopping the installer may leave the package half-installed.
// GUI thread only.

#include "libraryIntakeWizard/package_entry.hpp"

#include <QStringList>
#include <QWizard>
#include <QWizardPage>

#include <optional>

class QPlainTextEdit;

namespace plexora::intake {

class ConfigPage;
class InstallPage;
class TestPage;

enum PageId { InstallPageId = 0, ConfigPageId = 1, TestPageId = 2, ConfirmPageId = 3 };

/// The entry under its key, as one member of the settings file, in the JSON text form.
QString entryPreviewText(const PackageEntry& entry);

class ConfirmPage : public QWizardPage {
    Q_OBJECT
public:
    explicit ConfirmPage(QWidget* parent = nullptr);
    void initializePage() override;
    QPlainTextEdit* preview() const { return m_preview; }

private:
    QPlainTextEdit* m_preview;
};

class AddPackageWizard : public QWizard {
    Q_OBJECT
public:
    /// `existingKeys`: keys the settings file holds (a duplicate package name is refused);
    /// `categories`: category names offered besides the built-in ones. Both are copied.
    explicit AddPackageWizard(const QStringList& existingKeys = {}, const QStringList& categories = {},
                              QWidget* parent = nullptr);

    /// The configuration page's entry; nothing when that page is missing.
    std::optional<PackageEntry> packageEntry() const;
    /// The entry's package name: the key to store it under (empty when there is none).
    QString configKey() const;

    const QStringList& existingKeys() const { return m_existingKeys; }
    const QStringList& categories() const { return m_categories; }

    InstallPage* installPage() const;
    ConfigPage* configPage() const;
    TestPage* testPage() const;
    ConfirmPage* confirmPage() const;

    void done(int result) override;

private:
    QStringList m_existingKeys;
    QStringList m_categories;
};

} // namespace plexora::intake
