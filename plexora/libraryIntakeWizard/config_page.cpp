/*
 * Collects the settings for one package and checks them while the user types. Text from the
 * widgets goes through the free functions, which strip it, split it into patterns and look for
 * pattern problems by Python's rules; updateWarning(), isComplete() and entry() each read the
 * widgets anew, so no second copy of the input can go stale. A change of the package name may also
 * rewrite the identifier, as long as m_autoId is set. The page signals completeChanged after edits
 * so that the wizard asks isComplete() again.
 */
#include "libraryIntakeWizard/config_page.hpp"

#include "libraryIntakeWizard/install_page.hpp"
#include "libraryIntakeWizard/package_entry.hpp"

#include "support/guard.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWizard>

#include <algorithm>
#include <utility>

namespace py = pybind11;

namespace plexora::intake {

namespace {

/// Python's str.strip: the white space Python knows, not only Qt's.
QString strip(const QString& text)
{
    py::gil_scoped_acquire gil;
    return qtText(pyText(text).attr("strip")());
}

bool codePointLess(const QString& a, const QString& b)
{
    // QString's own comparison goes by UTF-16 units, which puts U+1F600 (first unit D83D) before
    // U+FF5E. Comparing whole code points puts it after, which is how Python orders strings.
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

} // namespace

QStringList patternsFromText(const QString& text)
{
    py::gil_scoped_acquire gil;
    QStringList patterns;
    for (const py::handle line : pyText(text).attr("splitlines")()) {
        const QString pattern = qtText(line.attr("strip")());
        // Tested after stripping, so an indented "#" line is dropped too: "  # note\n\n .* " gives
        // just ".*". A pattern that really starts with "#" has to be written another way, for
        // example as "\#".
        if (!pattern.isEmpty() && !pattern.startsWith(QLatin1Char('#')))
            patterns << pattern;
    }
    return patterns;
}

QString suggestIdentifierBase(const QString& packageName)
{
    py::gil_scoped_acquire gil;
    const QString name = qtText(pyText(packageName).attr("strip")());
    if (name.isEmpty())
        return {};
    // Splitting decides the form of the result. "numpy" is one part and gets ".functions" added;
    // "PIL.Image" is two parts and becomes "pil.image". A half-typed "PIL." already counts as two,
    // the second one empty, and gives "pil.".
    const QStringList parts = name.split(QLatin1Char('.'));
    QStringList lowered;
    for (const QString& part : parts)
        lowered << qtText(pyText(part).attr("lower")());
    if (lowered.size() == 1)
        return lowered.first() + QStringLiteral(".functions");
    return lowered.join(QLatin1Char('.'));
}

QString patternsProblem(const QStringList& includePatterns, const QStringList& excludePatterns)
{
    py::gil_scoped_acquire gil;
    // Pairs each list with its setting name by pointer, so the lists are not copied. Include
    // patterns come first, and the first problem found ends the search, so one message is reported
    // at a time.
    for (const auto& [setting, patterns] : {std::pair{QStringLiteral("include_patterns"), &includePatterns},
                                            std::pair{QStringLiteral("exclude_patterns"), &excludePatterns}}) {
        for (const QString& pattern : *patterns) {
            const QString problem = patternProblem(pyText(pattern));
            if (!problem.isEmpty())
                return setting + QStringLiteral(": ") + problem;
        }
    }
    return {};
}

ConfigPage::ConfigPage(const QStringList& existingKeys, const QStringList& categories, QWidget* parent)
    : QWizardPage(parent), m_existingKeys(existingKeys.begin(), existingKeys.end())
{
    setTitle(QStringLiteral("Package Configuration"));
    setSubTitle(QStringLiteral("Configure how Plexora will wrap functions from this package."));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    m_packageNameEdit = new QLineEdit();
    m_packageNameEdit->setPlaceholderText(QStringLiteral("Import path, e.g. PIL.Image or numpy"));
    form->addRow(QStringLiteral("Package name (import):"), m_packageNameEdit);

    m_identifierEdit = new QLineEdit();
    m_identifierEdit->setPlaceholderText(QStringLiteral("e.g. pil.image"));
    form->addRow(QStringLiteral("identifier_base:"), m_identifierEdit);

    m_enabledCheck = new QCheckBox(QStringLiteral("Enabled"));
    m_enabledCheck->setChecked(true);
    form->addRow(new QLabel(), m_enabledCheck);

    m_includeEdit = new QPlainTextEdit();
    m_includeEdit->setPlaceholderText(QStringLiteral("One regex per line"));
    // The defaults take everything and then exclude text that contains a double underscore or
    // "test". The second also catches words such as "latest".
    m_includeEdit->setPlainText(QStringLiteral(".*"));
    m_includeEdit->setMaximumHeight(70);
    form->addRow(QStringLiteral("include_patterns:"), m_includeEdit);

    m_excludeEdit = new QPlainTextEdit();
    m_excludeEdit->setPlaceholderText(QStringLiteral("One regex per line"));
    m_excludeEdit->setPlainText(QStringLiteral(".*__.*\n.*test.*"));
    m_excludeEdit->setMaximumHeight(70);
    form->addRow(QStringLiteral("exclude_patterns:"), m_excludeEdit);

    m_maxSpin = new QSpinBox();
    m_maxSpin->setRange(1, 999999);
    m_maxSpin->setValue(1000);
    form->addRow(QStringLiteral("max_functions:"), m_maxSpin);

    m_categoryCombo = new QComboBox();
    // Editable, so the user can type a category that is not in the list; entry() therefore reads
    // the text and not the selected index.
    m_categoryCombo->setEditable(true);
    QStringList items = categories;
    // The built-in names may also be among the given categories. std::unique removes only equal
    // neighbours, so the sort must come before it.
    items << QStringLiteral("Other") << QStringLiteral("Math & Arrays") << QStringLiteral("Image Processing");
    std::sort(items.begin(), items.end(), codePointLess);
    items.erase(std::unique(items.begin(), items.end()), items.end());
    m_categoryCombo->addItems(items);
    m_categoryCombo->setCurrentText(QStringLiteral("Other"));
    form->addRow(QStringLiteral("category:"), m_categoryCombo);
    layout->addLayout(form);

    m_warnLabel = new QLabel();
    m_warnLabel->setWordWrap(true);
    m_warnLabel->setStyleSheet(QStringLiteral("color: #c44;"));
    layout->addWidget(m_warnLabel);

    connect(m_packageNameEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { guarded("ConfigPage.onPackageNameChanged", [&] { onPackageNameChanged(text); }); });
    connect(m_packageNameEdit, &QLineEdit::textChanged, this, [this] { Q_EMIT completeChanged(); });
    connect(m_identifierEdit, &QLineEdit::textChanged, this, [this] { Q_EMIT completeChanged(); });
    for (QPlainTextEdit* patterns : {m_includeEdit, m_excludeEdit}) {
        connect(patterns, &QPlainTextEdit::textChanged, this, [this] {
            guarded("ConfigPage.onPatternsChanged", [&] { updateWarning(); });
            Q_EMIT completeChanged();
        });
    }
    // textEdited is emitted for the user's own edits but not for setText(), so filling the field
    // from code leaves m_autoId alone. Nothing sets the flag back: once edited by hand, the
    // identifier no longer follows the package name, even if it is cleared.
    connect(m_identifierEdit, &QLineEdit::textEdited, this, [this] { m_autoId = false; });
}

void ConfigPage::onPackageNameChanged(const QString& text)
{
    if (m_autoId) {
        // Keeps the identifier field's textChanged from announcing completeChanged in the middle
        // of the update; the signal is sent below, when identifier and warning both match the new
        // name.
        const QSignalBlocker blocker(m_identifierEdit);
        m_identifierEdit->setText(suggestIdentifierBase(text));
    }
    updateWarning();
    Q_EMIT completeChanged();
}

void ConfigPage::updateWarning()
{
    // Stripped as in isComplete() and entry(), so that " numpy " is recognised as the existing key
    // "numpy".
    const QString name = strip(m_packageNameEdit->text());
    if (m_existingKeys.contains(name)) {
        m_warnLabel->setText(QStringLiteral("A package entry named '%1' already exists in the config.").arg(name));
        // The duplicate name takes precedence: pattern problems appear only after the name has
        // been changed.
        return;
    }
    // Without a problem the text is empty, which also clears an earlier warning.
    m_warnLabel->setText(patternsProblem(patternsFromText(m_includeEdit->toPlainText()),
                                         patternsFromText(m_excludeEdit->toPlainText())));
}

void ConfigPage::initializePage()
{
    // A name that is already there is kept, so going back and forth does not overwrite what the
    // user typed.
    if (!wizard() || !strip(m_packageNameEdit->text()).isEmpty())
        return;
    const auto* install = qobject_cast<const InstallPage*>(wizard()->page(0));
    if (!install)
        return;
    const QString pipName = strip(install->pipNameEdit()->text());
    // setText() emits textChanged, so the identifier and the warning follow as if the name had
    // been typed: "scikit-image" becomes "scikit_image", and the identifier
    // "scikit_image.functions". It is only a starting value, as the import name of a package can
    // differ from its pip name.
    if (!pipName.isEmpty())
        m_packageNameEdit->setText(QString(pipName).replace(QLatin1Char('-'), QLatin1Char('_')));
}

bool ConfigPage::isComplete() const
{
    // Applies the same duplicate and pattern checks as updateWarning(). Blank names also make the
    // page incomplete, but they show no warning.
    const QString name = strip(m_packageNameEdit->text());
    if (name.isEmpty() || strip(m_identifierEdit->text()).isEmpty())
        return false;
    if (m_existingKeys.contains(name))
        return false;
    return patternsProblem(patternsFromText(m_includeEdit->toPlainText()), patternsFromText(m_excludeEdit->toPlainText()))
        .isEmpty();
}

PackageEntry ConfigPage::entry() const
{
    PackageEntry entry;
    entry.includePatterns = patternsFromText(m_includeEdit->toPlainText());
    // No usable line, whether the field is empty or holds only "#" lines, means "include
    // everything". An empty exclude list is left empty.
    if (entry.includePatterns.isEmpty())
        entry.includePatterns = {QStringLiteral(".*")};
    entry.excludePatterns = patternsFromText(m_excludeEdit->toPlainText());
    entry.packageName = strip(m_packageNameEdit->text());
    entry.identifierBase = strip(m_identifierEdit->text());
    entry.enabled = m_enabledCheck->isChecked();
    entry.maxFunctions = m_maxSpin->value();
    entry.category = strip(m_categoryCombo->currentText());
    // A blank category is replaced, so the entry carries a category even when the user cleared the
    // box.
    if (entry.category.isEmpty())
        entry.category = QStringLiteral("Other");
    return entry;
}

} // namespace plexora::intake
