/*
 * Assembles the four wizard pages and turns the configuration page's widgets into the entry the
 * caller stores. The entry is not kept anywhere in the wizard: packageEntry() asks the
 * configuration page for it on each call, and both the confirm page's preview and configKey() go
 * through that call. Leaving the wizard passes through done(), which deals with a running
 * installer first.
 */
#include "libraryIntakeWizard/add_package_wizard.hpp"

#include "libraryIntakeWizard/config_page.hpp"
#include "libraryIntakeWizard/install_page.hpp"
#include "libraryIntakeWizard/test_page.hpp"
#include "libraryIntakeWizard/view_fonts.hpp"

#include "support/prompts.hpp"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace py = pybind11;

namespace plexora::intake {

QString entryPreviewText(const PackageEntry& entry)
{
    // Taken before the dict is created, so that the dict is also destroyed while the GIL is still
    // held.
    py::gil_scoped_acquire gil;
    py::dict member;
    member[py::str(entry.packageName.toStdString())] = toPython(entry);
    return jsonText(member);
}

ConfirmPage::ConfirmPage(QWidget* parent) : QWizardPage(parent)
{
    setTitle(QStringLiteral("Confirm"));
    setSubTitle(QStringLiteral("Review the entry that will be written to binder_settings.json."));
    auto* layout = new QVBoxLayout(this);
    m_preview = new QPlainTextEdit();
    m_preview->setReadOnly(true);
    m_preview->setFont(wizardViewFont());
    layout->addWidget(m_preview);
}

void ConfirmPage::initializePage()
{
    // QWizard calls this when the page is entered with Next, so changes made after going back show
    // up in the preview. The owner is null when the page stands outside an AddPackageWizard.
    const auto* owner = qobject_cast<const AddPackageWizard*>(wizard());
    const std::optional<PackageEntry> entry = owner ? owner->packageEntry() : std::nullopt;
    if (entry) {
        m_preview->setPlainText(entryPreviewText(*entry));
    } else {
        py::gil_scoped_acquire gil;
        py::dict empty;
        // Without an entry the preview still shows the shape of the settings member: an empty key
        // with an empty object.
        empty[""] = py::dict();
        m_preview->setPlainText(jsonText(empty));
    }
}

AddPackageWizard::AddPackageWizard(const QStringList& existingKeys, const QStringList& categories, QWidget* parent)
    : QWizard(parent), m_existingKeys(existingKeys), m_categories(categories)
{
    setWindowTitle(QStringLiteral("Add Auto-Wrapper Package"));
    setMinimumSize(640, 520);
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    // The pages are visited in ascending id order. ConfigPage finds the install page with page(0),
    // so InstallPageId has to remain 0.
    setPage(InstallPageId, new InstallPage(this));
    setPage(ConfigPageId, new ConfigPage(m_existingKeys, m_categories, this));
    setPage(TestPageId, new TestPage(this));
    setPage(ConfirmPageId, new ConfirmPage(this));
    setButtonText(QWizard::FinishButton, QStringLiteral("Add Package"));
}

InstallPage* AddPackageWizard::installPage() const
{
    return qobject_cast<InstallPage*>(page(InstallPageId));
}

ConfigPage* AddPackageWizard::configPage() const
{
    return qobject_cast<ConfigPage*>(page(ConfigPageId));
}

TestPage* AddPackageWizard::testPage() const
{
    return qobject_cast<TestPage*>(page(TestPageId));
}

ConfirmPage* AddPackageWizard::confirmPage() const
{
    return qobject_cast<ConfirmPage*>(page(ConfirmPageId));
}

std::optional<PackageEntry> AddPackageWizard::packageEntry() const
{
    if (const ConfigPage* config = configPage())
        return config->entry();
    return std::nullopt;
}

QString AddPackageWizard::configKey() const
{
    const std::optional<PackageEntry> entry = packageEntry();
    return entry ? entry->packageName : QString();
}

void AddPackageWizard::done(int result)
{
    // QWizard ends through done() for Finish as well as Cancel, so one check here covers both.
    InstallPage* install = installPage();
    if (install && install->isInstalling()) {
        if (!prompts::askYesNo(this, QStringLiteral("Install Running"),
                               QStringLiteral("An install is still running.\n\nClosing now stops it, which may leave "
                                              "the package half-installed. Close anyway?"))) {
            // Returning without calling the base class keeps the wizard open and the install
            // running.
            return;
        }
        // stopInstall() looks at the process state again, so it does nothing if the installer
        // ended while the question was open.
        install->stopInstall();
    }
    QWizard::done(result);
}

} // namespace plexora::intake
