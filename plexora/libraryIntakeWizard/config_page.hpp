#pragma once
// ConfigPage: the add-package wizard's second page, on which the user describes how one package is
// wrapped as nodes. Its product is one settings entry (entry()).
//
// While the identifier field was never edited by hand it follows the package name
// (suggestIdentifierBase). Entered with an empty package name, the page takes the install page's
// pip name with "-" turned into "_". It is complete when both names are filled in, the name is not
// an existing key (exact comparison; a warning says so) and every pattern means to the package
// wrapper what it means to Python's `re` (the warning names the first one that does not). GUI thread only; takes the GIL for `re` and
// for Python's text rules.

#include "libraryIntakeWizard/package_entry.hpp"

#include <QSet>
#include <QStringList>
#include <QWizardPage>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace plexora::intake {

/// The non-empty lines of `text` (Python's str.splitlines boundaries), stripped, without those
/// beginning with "#", in order; duplicates stay.
QStringList patternsFromText(const QString& text);

/// The identifier base suggested for a package name: "numpy" -> "numpy.functions",
/// "PIL.Image" -> "pil.image" (Python's lower case), empty for a blank name.
QString suggestIdentifierBase(const QString& packageName);

/// The first problem of the patterns (see patternProblem), prefixed with its setting
/// ("exclude_patterns: Pattern '(?i)[a-z]' cannot be matched ..."); empty when all can be used.
QString patternsProblem(const QStringList& includePatterns, const QStringList& excludePatterns);

class ConfigPage : public QWizardPage {
    Q_OBJECT
public:
    ConfigPage(const QStringList& existingKeys, const QStringList& categories, QWidget* parent = nullptr);

    void initializePage() override;
    bool isComplete() const override;

    /// The entry the widgets describe now; never fails.
    PackageEntry entry() const;

    QLineEdit* packageNameEdit() const { return m_packageNameEdit; }
    QLineEdit* identifierEdit() const { return m_identifierEdit; }
    QCheckBox* enabledCheck() const { return m_enabledCheck; }
    QPlainTextEdit* includeEdit() const { return m_includeEdit; }
    QPlainTextEdit* excludeEdit() const { return m_excludeEdit; }
    QSpinBox* maxSpin() const { return m_maxSpin; }
    QComboBox* categoryCombo() const { return m_categoryCombo; }
    QLabel* warnLabel() const { return m_warnLabel; }

private:
    void onPackageNameChanged(const QString& text);
    /// The existing-key warning, else the first pattern problem, else nothing.
    void updateWarning();

    QSet<QString> m_existingKeys;
    bool m_autoId = true;
    QLineEdit* m_packageNameEdit;
    QLineEdit* m_identifierEdit;
    QCheckBox* m_enabledCheck;
    QPlainTextEdit* m_includeEdit;
    QPlainTextEdit* m_excludeEdit;
    QSpinBox* m_maxSpin;
    QComboBox* m_categoryCombo;
    QLabel* m_warnLabel;
};

} // namespace plexora::intake
