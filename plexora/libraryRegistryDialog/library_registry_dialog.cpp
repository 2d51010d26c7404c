/*
 * Shows a JSON settings file both as a list of packages with check boxes and as editable text, and
 * writes it back. The constructor builds the widgets, then loadConfig fills the dict in State,
 * which both tabs share. Changing tabs moves the data: edited text is parsed into the dict and the
 * rows are rebuilt, while opening the editor dumps the dict again. m_textEditorModified marks
 * typed text that the dict does not hold yet, and m_configModified marks other changes. Saving
 * takes its data from the current tab, and adding a package writes the file at once.
 */
#include "libraryRegistryDialog/library_registry_dialog.hpp"

#include "code_editor/paste_guard.hpp"
#include "libraryIntakeWizard/add_package_wizard.hpp"

#include "core/json_coloring/json_syntax_highlighter.hpp"
#include "core/theming/theme_styles.hpp"
#include "core/theming/theming.hpp"
#include "support/export.hpp"
#include "support/gil.hpp"
#include "support/guard.hpp"
#include "support/prompts.hpp"
#include "support/py_convert.hpp"
#include "support/qt_text.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <dlfcn.h>

#include <algorithm>

namespace py = pybind11;
using plexora::intake::jsonText;
using plexora::intake::parseJson;

namespace plexora::registry {

// Hidden like the pybind11 types it holds.
struct PLEXORA_INTERNAL LibraryRegistryDialog::State {
    // The whole document, including members that get no row, so that writing it back loses
    // nothing.
    py::dict config;
    /// The entry each row was built from, by key (the entry object itself, not a copy).
    std::vector<std::pair<QString, py::object>> rowEntries;
};

namespace {

// The values must match the order of the addTab calls in initUI.
enum Tab { PackageListTab = 0, JsonEditorTab = 1 };

// Orders as Python orders str. Comparing QStrings directly goes by UTF-16 units: U+1F600 starts
// with the unit D83D and would sort before U+FF01, although its code point is the larger one.
bool codePointLess(const QString& a, const QString& b)
{
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

enum class Status { Pending, Success, Failure };

/// The status colour of the theme `widget` shows.
QString statusColor(QWidget* widget, Status status)
{
    const theming::StatusColors colors = theming::statusColors(theming::resolveThemeId(widget));
    const QColor& color = status == Status::Pending ? colors.pending : status == Status::Success ? colors.success : colors.failure;
    return color.name();
}

QString span(QWidget* widget, Status status, const QString& text)
{
    // The text goes in as markup, unescaped. The callers pass fixed words; text from the settings
    // would have to be escaped first. The two-argument arg() replaces both markers in one pass.
    return QStringLiteral("<span style=\"color: %1;\">%2</span>").arg(statusColor(widget, status), text);
}

/// The settings document parsed from JSON text; the error text when it is not JSON or its top
/// level is not an object (`syntaxError` tells which).
struct ParsedDocument {
    // Set exactly when parsing succeeded; otherwise error holds the reason.
    std::optional<py::dict> document;
    QString error;
    bool syntaxError = false;
};

// Needs the GIL. It takes a Python object so that loadConfig can pass the file's text on without a
// detour through QString.
ParsedDocument parseDocument(const py::handle& text)
{
    ParsedDocument parsed;
    py::object value;
    try {
        value = py::module_::import("json").attr("loads")(text);
    } catch (py::error_already_set& error) {
        // Only a syntax error becomes a message. Others, such as a RecursionError from very deep
        // nesting, go on to the caller.
        if (!error.matches(py::module_::import("json").attr("JSONDecodeError")))
            throw;
        parsed.error = qtText(error.value());
        parsed.syntaxError = true;
        return parsed;
    }
    // Valid JSON can still be unusable: the text "[1]" ends here with "not list" and syntaxError
    // left false.
    if (!py::isinstance<py::dict>(value)) {
        parsed.error = QStringLiteral("The settings must be a JSON object at the top level, not %1.")
                           .arg(qtText(py::type::handle_of(value).attr("__name__")));
        return parsed;
    }
    parsed.document = py::reinterpret_borrow<py::dict>(value);
    return parsed;
}

ParsedDocument parseDocument(const QString& text)
{
    return parseDocument(pyText(text));
}

// Keys with a leading underscore get no row but stay in the dict, so saving from the package list
// writes them back unchanged.
bool isPackageKey(const QString& key)
{
    return !key.startsWith(QLatin1Char('_'));
}

/// Text of a details value: a list of more than three items as its count, a shorter one joined.
QString detailsValue(const py::handle& value)
{
    if (py::isinstance<py::list>(value)) {
        const py::list items = py::reinterpret_borrow<py::list>(value);
        // Four items show as "4 patterns", two as "a, b", and an empty list as empty text.
        if (items.size() > 3)
            return QStringLiteral("%1 patterns").arg(items.size());
        QStringList texts;
        for (const py::handle item : items)
            texts << qtText(item);
        return texts.join(QStringLiteral(", "));
    }
    return qtText(value);
}

} // namespace

LibraryRegistryDialog::LibraryRegistryDialog(const QString& configPath, QWidget* parent)
    : QDialog(parent), m_configPath(configPath), m_state(std::make_unique<State>())
{
    setWindowTitle(QStringLiteral("Manage Auto-Wrapper Packages"));
    setMinimumSize(550, 450);
    // The widgets must exist before loadConfig, which fills the rows, the info label and the
    // editor.
    initUI();
    loadConfig();
}

LibraryRegistryDialog::~LibraryRegistryDialog()
{
    // Dropping the dict and the row entries changes Python reference counts, which needs the GIL.
    // Without the explicit reset, the member would be destroyed after this function's GIL scope
    // has ended.
    py::gil_scoped_acquire gil;
    m_state.reset();
}

int LibraryRegistryDialog::exec()
{
    // A failed load calls reject() in the constructor, before any event loop runs, and that alone
    // would not keep exec() from showing the dialog.
    if (m_loadFailed)
        return QDialog::Rejected;
    // Other Python threads can run while the dialog waits for input; the methods called from its
    // signals take the GIL again where they use Python.
    return withGilReleased([this] { return QDialog::exec(); });
}

void LibraryRegistryDialog::initUI()
{
    // Small print in the theme's secondary text colour, readable on the dialog's background.
    const QString theme = theming::resolveThemeId(this);
    const QString hintQss = QStringLiteral("color: %1; font-size: 9pt;").arg(theming::hintTextColor(theme).name());
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral("<h2>Auto-Wrapper Package Configuration</h2><p>Enable/disable packages "
                                             "or edit the JSON configuration directly.</p>"));
    header->setWordWrap(true);
    layout->addWidget(header);

    m_tabWidget = new QTabWidget();
    auto* guiTab = new QWidget();
    auto* guiLayout = new QVBoxLayout(guiTab);
    auto* filterLayout = new QHBoxLayout();
    filterLayout->addWidget(new QLabel(QStringLiteral("Filter:")));
    m_filterEdit = new QLineEdit();
    m_filterEdit->setPlaceholderText(QStringLiteral("Search packages..."));
    filterLayout->addWidget(m_filterEdit);
    guiLayout->addLayout(filterLayout);
    connect(m_filterEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { guarded("LibraryRegistryDialog.filterPackages", [&] { filterPackages(text); }); });

    auto* toolbar = new QHBoxLayout();
    m_enableAllBtn = new QPushButton(QStringLiteral("Enable All"));
    m_disableAllBtn = new QPushButton(QStringLiteral("Disable All"));
    m_addPkgBtn = new QPushButton(QStringLiteral("Add Package"));
    m_addPkgBtn->setToolTip(QStringLiteral("Install and configure a new auto-wrapper package"));
    toolbar->addWidget(m_enableAllBtn);
    toolbar->addWidget(m_disableAllBtn);
    toolbar->addWidget(m_addPkgBtn);
    toolbar->addStretch();
    guiLayout->addLayout(toolbar);
    connect(m_enableAllBtn, &QPushButton::clicked, this, [this] { guarded("LibraryRegistryDialog.enableAll", [this] { enableAll(); }); });
    connect(m_disableAllBtn, &QPushButton::clicked, this, [this] { guarded("LibraryRegistryDialog.disableAll", [this] { disableAll(); }); });
    connect(m_addPkgBtn, &QPushButton::clicked, this, [this] { guarded("LibraryRegistryDialog.onAddPackage", [this] { onAddPackage(); }); });

    auto* scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_packageContainer = new QWidget();
    m_packageLayout = new QVBoxLayout(m_packageContainer);
    // Keeps a short list at the top of the scroll area instead of spreading its rows over the full
    // height.
    m_packageLayout->setAlignment(Qt::AlignTop);
    m_packageLayout->setSpacing(0);
    scroll->setWidget(m_packageContainer);
    guiLayout->addWidget(scroll);

    m_infoLabel = new QLabel();
    m_infoLabel->setWordWrap(true);
    m_infoLabel->setStyleSheet(hintQss);
    guiLayout->addWidget(m_infoLabel);
    m_tabWidget->addTab(guiTab, QStringLiteral("Package List"));

    auto* editorTab = new QWidget();
    auto* editorLayout = new QVBoxLayout(editorTab);
    auto* editorInfo = new QLabel(QStringLiteral("Edit the JSON configuration directly. Changes will be validated when saving."));
    editorInfo->setWordWrap(true);
    editorInfo->setStyleSheet(hintQss + QStringLiteral(" padding: 5px;"));
    editorLayout->addWidget(editorInfo);

    m_textEditor = new QPlainTextEdit();
    m_textEditor->setFont(theming::monospaceFont());
    m_textEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_textEditor->setStyleSheet(theming::codeEditorQss(theme));
    m_jsonColoring = new json_coloring::JsonSyntaxHighlighter(m_textEditor->document(), theme);
    editorLayout->addWidget(m_textEditor);
    // Fires for typing and pasting, but not for text placed by setEditorText, which blocks the
    // signal.
    connect(m_textEditor, &QPlainTextEdit::textChanged, this,
            [this] { guarded("LibraryRegistryDialog.onTextEditorChanged", [this] { onTextEditorChanged(); }); });

    auto* editorToolbar = new QHBoxLayout();
    m_formatBtn = new QPushButton(QStringLiteral("Format JSON"));
    m_formatBtn->setToolTip(QStringLiteral("Format and indent the JSON"));
    m_validateBtn = new QPushButton(QStringLiteral("Validate JSON"));
    m_validateBtn->setToolTip(QStringLiteral("Check if JSON is valid"));
    m_editorStatusLabel = new QLabel();
    m_editorStatusLabel->setStyleSheet(hintQss);
    editorToolbar->addWidget(m_formatBtn);
    editorToolbar->addWidget(m_validateBtn);
    editorToolbar->addStretch();
    editorToolbar->addWidget(m_editorStatusLabel);
    editorLayout->addLayout(editorToolbar);
    connect(m_formatBtn, &QPushButton::clicked, this, [this] { guarded("LibraryRegistryDialog.formatJSON", [this] { formatJSON(); }); });
    connect(m_validateBtn, &QPushButton::clicked, this, [this] { guarded("LibraryRegistryDialog.validateJSON", [this] { validateJSON(); }); });
    m_tabWidget->addTab(editorTab, QStringLiteral("JSON Editor"));
    // Connected after both tabs exist: adding the first one already changes the current index and
    // would call onTabChanged before a configuration is loaded.
    connect(m_tabWidget, &QTabWidget::currentChanged, this,
            [this](int index) { guarded("LibraryRegistryDialog.onTabChanged", [&] { onTabChanged(index); }); });
    layout->addWidget(m_tabWidget);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_cancelBtn = new QPushButton(QStringLiteral("Cancel"));
    m_saveBtn = new QPushButton(QStringLiteral("Save"));
    m_saveBtn->setDefault(true);
    buttons->addWidget(m_cancelBtn);
    buttons->addWidget(m_saveBtn);
    layout->addLayout(buttons);
    connect(m_saveBtn, &QPushButton::clicked, this, [this] { guarded("LibraryRegistryDialog.saveConfig", [this] { saveConfig(); }); });
    connect(m_cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void LibraryRegistryDialog::loadConfig()
{
    // Stays null when loading succeeds. The message box opens after the block below, once the GIL
    // scope and the Python error objects are gone.
    QString failure;
    {
        py::gil_scoped_acquire gil;
        try {
            const py::object file = py::module_::import("builtins").attr("open")(pyText(m_configPath), "r",
                                                                                  py::arg("encoding") = "utf-8");
            py::object text;
            try {
                text = file.attr("read")();
            } catch (...) {
                // Closes the file on a failed read too, for example when its bytes are not UTF-8;
                // the rethrown error is then reported by the handlers below.
                file.attr("close")();
                throw;
            }
            file.attr("close")();
            // Straight from Python's text: a leading byte order mark must reach the parser, which refuses it.
            const ParsedDocument parsed = parseDocument(text);
            if (!parsed.document) {
                failure = parsed.error;
            } else {
                m_state->config = *parsed.document;
                // The order matters: the rows are built from the dict, and the label counts the
                // rows. The editor then shows the dict's standard JSON form, not the file's own
                // spacing.
                populatePackages();
                updateInfoLabel();
                setEditorText(jsonText(m_state->config));
                m_textEditorModified = false;
            }
        } catch (py::error_already_set& error) {
            failure = qtText(error.value());
        } catch (const std::exception& error) {
            failure = QString::fromStdString(error.what());
        }
    }
    if (failure.isNull())
        return;
    prompts::critical(this, QStringLiteral("Error Loading Config"), QStringLiteral("Failed to load configuration file:\n") + failure);
    // Read by exec(), which then returns Rejected at once.
    m_loadFailed = true;
    reject();
}

void LibraryRegistryDialog::populatePackages()
{
    py::gil_scoped_acquire gil;
    // Runs backwards so that removing an item does not shift those still to come. takeAt hands
    // over the layout item but not its widget, so both need deleting; spacing items have no
    // widget.
    for (int i = m_packageLayout->count() - 1; i >= 0; --i) {
        QLayoutItem* item = m_packageLayout->takeAt(i);
        if (QWidget* widget = item->widget()) {
            // deleteLater acts only when the event loop runs again, so the old row is hidden now
            // to keep it from showing among the new ones.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The row list points to the widgets just scheduled for deletion, so it is emptied before
    // anything can use it again.
    m_rows.clear();
    m_state->rowEntries.clear();

    std::vector<std::pair<QString, std::vector<std::pair<QString, py::object>>>> categories;
    for (const auto& [keyObject, value] : m_state->config) {
        const QString key = qtText(keyObject);
        if (!isPackageKey(key) || !py::isinstance<py::dict>(value))
            continue;
        const py::dict entry = py::reinterpret_borrow<py::dict>(value);
        const QString category = entry.contains("category") ? qtText(entry["category"]) : QStringLiteral("Other");
        auto group = std::find_if(categories.begin(), categories.end(), [&](const auto& c) { return c.first == category; });
        // Opens a group the first time a category turns up. Entries without a category share the
        // group "Other" with those that name it.
        if (group == categories.end())
            group = categories.insert(categories.end(), {category, {}});
        group->second.emplace_back(key, entry);
    }
    // Code point order puts capitals first: "Zeta" comes before "alpha". The keys within a group
    // are sorted the same way.
    std::sort(categories.begin(), categories.end(), [](const auto& a, const auto& b) { return codePointLess(a.first, b.first); });

    for (auto& [category, packages] : categories) {
        auto* header = new QLabel(QStringLiteral("<b>") + category.toHtmlEscaped() + QStringLiteral("</b>"));
        header->setStyleSheet(QStringLiteral("font-size: 11pt; padding: 5px 0px;"));
        m_packageLayout->addWidget(header);
        std::sort(packages.begin(), packages.end(), [](const auto& a, const auto& b) { return codePointLess(a.first, b.first); });
        for (const auto& [key, entry] : packages) {
            // An entry without the member counts as disabled, and any value that Python holds true
            // counts as enabled.
            const py::object enabled = entry.attr("get")("enabled", false);
            const PackageRow row = createPackageWidget(key, pyTruthy(enabled));
            m_packageLayout->addWidget(row.widget);
            m_rows.emplace_back(key, row);
            // Keeps the same dict that sits in the configuration, so a change made by
            // copyRowStates is visible through this reference too.
            m_state->rowEntries.emplace_back(key, entry);
        }
        m_packageLayout->addSpacing(5);
    }
}

PackageRow LibraryRegistryDialog::createPackageWidget(const QString& key, bool enabled)
{
    PackageRow row;
    row.widget = new QWidget();
    auto* layout = new QHBoxLayout(row.widget);
    layout->setContentsMargins(5, 2, 5, 2);
    row.checkbox = new QCheckBox(key);
    // Set before the signal is connected; otherwise building the list would itself mark the
    // configuration as modified.
    row.checkbox->setChecked(enabled);
    // The lambda keeps its own copy of the key, since the reference parameter is valid only during
    // this call.
    connect(row.checkbox, &QCheckBox::stateChanged, this,
            [this, key] { guarded("LibraryRegistryDialog.onPackageToggled", [&] { onPackageToggled(key); }); });
    row.infoButton = new QPushButton(QStringLiteral("\u2139"));
    row.infoButton->setMaximumWidth(30);
    // The host's button padding would leave no room for the sign in 30 pixels.
    row.infoButton->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 4px; }"));
    row.infoButton->setToolTip(QStringLiteral("View package details"));
    connect(row.infoButton, &QPushButton::clicked, this,
            [this, key] { guarded("LibraryRegistryDialog.showPackageInfo", [&] { showPackageInfo(key); }); });
    layout->addWidget(row.checkbox);
    layout->addStretch();
    layout->addWidget(row.infoButton);
    return row;
}

void LibraryRegistryDialog::onPackageToggled(const QString&)
{
    // The dict is not touched here. The check boxes hold the new state until copyRowStates
    // transfers it.
    m_configModified = true;
    updateInfoLabel();
}

void LibraryRegistryDialog::showPackageInfo(const QString& key)
{
    QString markup;
    {
        py::gil_scoped_acquire gil;
        // Looks the entry up among the rows shown; a key without a row opens nothing.
        const auto found = std::find_if(m_state->rowEntries.begin(), m_state->rowEntries.end(),
                                        [&](const auto& row) { return row.first == key; });
        if (found == m_state->rowEntries.end())
            return;
        markup = QStringLiteral("<h3>") + key.toHtmlEscaped() + QStringLiteral("</h3><table cellpadding=\"4\">");
        for (const auto& [field, value] : py::reinterpret_borrow<py::dict>(found->second)) {
            const QString name = qtText(field);
            // The dict's value can lag behind the check box until copyRowStates runs, so it is
            // left out of the table.
            if (name == QStringLiteral("enabled"))
                continue;
            // Names and values come from the settings file and are escaped, because the prompt
            // displays them as rich text.
            markup += QStringLiteral("<tr><td><b>") + name.toHtmlEscaped() + QStringLiteral(":</b></td><td>")
                      + detailsValue(value).toHtmlEscaped() + QStringLiteral("</td></tr>");
        }
        markup += QStringLiteral("</table>");
    }
    prompts::show(this, {prompts::Icon::None, QStringLiteral("Package Info: ") + key, markup, Qt::RichText});
}

void LibraryRegistryDialog::filterPackages(const QString& text)
{
    py::gil_scoped_acquire gil;
    // Case and outer blanks do not count: " NumP " becomes "nump" and finds "numpy". An empty or
    // blank filter shows all rows again.
    const QString needle = qtText(pyText(text).attr("lower")().attr("strip")());
    for (const auto& [key, row] : m_rows)
        row.widget->setHidden(!needle.isEmpty() && !qtText(pyText(key).attr("lower")()).contains(needle));
}

void LibraryRegistryDialog::setAllShown(bool checked)
{
    for (const auto& [key, row] : m_rows) {
        // Rows filtered out keep their state. isHidden() reports an explicit hide, so rows still
        // count as shown while the tab or dialog around them is not on screen; isVisible() would
        // be false then.
        if (!row.widget->isHidden())
            row.checkbox->setChecked(checked);
    }
    m_configModified = true;
    updateInfoLabel();
}

void LibraryRegistryDialog::enableAll()
{
    setAllShown(true);
}

void LibraryRegistryDialog::disableAll()
{
    setAllShown(false);
}

void LibraryRegistryDialog::updateInfoLabel()
{
    const auto total = static_cast<int>(m_rows.size());
    // Counts the check boxes, not the dict, and includes filtered rows. Five rows with two ticked
    // give "Total packages: 5 | Enabled: 2 | Disabled: 3".
    const auto enabled = static_cast<int>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const auto& row) { return row.second.checkbox->isChecked(); }));
    QString text = QStringLiteral("Total packages: %1 | Enabled: %2 | Disabled: %3").arg(total).arg(enabled).arg(total - enabled);
    if (m_configModified || m_textEditorModified)
        text += QStringLiteral(" | <b style='color: %1;'>Unsaved changes</b>").arg(statusColor(this, Status::Pending));
    m_infoLabel->setText(text);
}

void LibraryRegistryDialog::onTextEditorChanged()
{
    m_textEditorModified = true;
    m_editorStatusLabel->setText(span(this, Status::Pending, QStringLiteral("Modified")));
    updateInfoLabel();
}

void LibraryRegistryDialog::copyRowStates()
{
    py::gil_scoped_acquire gil;
    for (const auto& [key, row] : m_rows) {
        const py::str pyKey = pyText(key);
        // Skips a row whose key has left the dict or no longer holds an object. An entry that had
        // no "enabled" member gains one here.
        if (m_state->config.contains(pyKey) && py::isinstance<py::dict>(m_state->config[pyKey]))
            m_state->config[pyKey]["enabled"] = row.checkbox->isChecked();
    }
}

void LibraryRegistryDialog::setEditorText(const QString& text)
{
    // Without the blocker, text set by the program would count as typed by the user and raise the
    // unsaved mark. setPlainText also clears the editor's undo history.
    const QSignalBlocker blocker(m_textEditor);
    m_textEditor->setPlainText(text);
}

QString LibraryRegistryDialog::configText() const
{
    py::gil_scoped_acquire gil;
    return jsonText(m_state->config);
}

// Runs after the switch, with the index of the tab now showing, so refusing a change means
// switching back.
void LibraryRegistryDialog::onTabChanged(int index)
{
    py::gil_scoped_acquire gil;
    if (index == PackageListTab) {
        // Without typed changes the rows are left alone, and with them check box changes that have
        // not been copied yet.
        if (!m_textEditorModified)
            return;
        ParsedDocument parsed = parseDocument(m_textEditor->toPlainText());
        if (!parsed.document) {
            prompts::warning(this, QStringLiteral("Invalid JSON"),
                             QStringLiteral("Cannot switch to Package List view because the JSON is invalid:\n")
                                 + parsed.error + QStringLiteral("\n\nPlease fix the JSON syntax first or discard changes."));
            // The switch back must not emit currentChanged: this method would run again for the
            // editor tab and replace the user's faulty text with the dict's last good state.
            const QSignalBlocker blocker(m_tabWidget);
            m_tabWidget->setCurrentIndex(JsonEditorTab);
            return;
        }
        // Checked before the dict is replaced, so a document with an unusable pattern leaves both
        // the dict and the rows as they were.
        const QString patternError = intake::documentPatternProblem(*parsed.document);
        if (!patternError.isEmpty()) {
            prompts::warning(this, QStringLiteral("Invalid Pattern"),
                             QStringLiteral("Cannot switch to Package List view because a pattern cannot be used:\n")
                                 + patternError);
            const QSignalBlocker blocker(m_tabWidget);
            m_tabWidget->setCurrentIndex(JsonEditorTab);
            return;
        }
        // Must precede populatePackages, which reads the dict. The typed text then counts as a
        // configuration change, so one flag is cleared, the other set, and the label still reports
        // unsaved changes.
        m_state->config = *parsed.document;
        populatePackages();
        m_textEditorModified = false;
        m_configModified = true;
        updateInfoLabel();
    } else if (index == JsonEditorTab) {
        // Without changes the dict already agrees with the check boxes, and copying would add
        // "enabled" to entries that lack it.
        if (m_configModified)
            copyRowStates();
        setEditorText(configText());
        m_textEditorModified = false;
    }
}

void LibraryRegistryDialog::formatJSON()
{
    QString formatted;
    QString error;
    {
        py::gil_scoped_acquire gil;
        try {
            // Parsing and dumping normalises the layout while members keep their order. Of
            // duplicate keys only the last value survives, as json.loads does it.
            formatted = jsonText(parseJson(m_textEditor->toPlainText()));
        } catch (py::error_already_set& failure) {
            if (!failure.matches(py::module_::import("json").attr("JSONDecodeError")))
                throw;
            error = qtText(failure.value());
        }
    }
    if (!error.isNull()) {
        prompts::warning(this, QStringLiteral("Invalid JSON"), QStringLiteral("Cannot format JSON:\n") + error);
        m_editorStatusLabel->setText(span(this, Status::Failure, QStringLiteral("Invalid JSON")));
        return;
    }
    // Leaves m_textEditorModified as it was, so typed changes are still parsed when the user goes
    // to the package list.
    setEditorText(formatted);
    m_editorStatusLabel->setText(span(this, Status::Success, QStringLiteral("Formatted successfully")));
}

void LibraryRegistryDialog::validateJSON()
{
    QString error;
    {
        py::gil_scoped_acquire gil;
        try {
            // The result is dropped because only the syntax matters here. A top-level list passes,
            // whereas saving and changing tabs also ask for an object and for usable patterns.
            parseJson(m_textEditor->toPlainText());
        } catch (py::error_already_set& failure) {
            if (!failure.matches(py::module_::import("json").attr("JSONDecodeError")))
                throw;
            error = qtText(failure.value());
        }
    }
    if (error.isNull()) {
        m_editorStatusLabel->setText(span(this, Status::Success, QStringLiteral("\u2713 Valid JSON")));
        prompts::information(this, QStringLiteral("Valid JSON"), QStringLiteral("The JSON syntax is valid!"));
    } else {
        m_editorStatusLabel->setText(span(this, Status::Failure, QStringLiteral("\u2717 Invalid JSON")));
        prompts::warning(this, QStringLiteral("Invalid JSON"), QStringLiteral("JSON syntax error:\n") + error);
    }
}

std::optional<QString> LibraryRegistryDialog::writeConfig()
{
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed write
    // leaves the previous settings intact. The chain stops at the first step that fails, and
    // errorString() then describes it.
    QSaveFile file(m_configPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text) && file.write(configText().toUtf8()) >= 0 && file.commit())
        return std::nullopt;
    return file.errorString();
}

void LibraryRegistryDialog::saveConfig()
{
    py::gil_scoped_acquire gil;
    // The current tab decides the source: the editor's text replaces the dict as a whole, whereas
    // the package list only updates the "enabled" members.
    if (m_tabWidget->currentIndex() == JsonEditorTab) {
        const ParsedDocument parsed = parseDocument(m_textEditor->toPlainText());
        if (!parsed.document) {
            prompts::critical(this, QStringLiteral("Invalid JSON"),
                              QStringLiteral("Cannot save invalid JSON:\n") + parsed.error
                                  + QStringLiteral("\n\nPlease fix the JSON syntax first."));
            return;
        }
        // Runs before the dict is replaced; on a problem the dialog stays open with the text as
        // typed.
        const QString patternError = intake::documentPatternProblem(*parsed.document);
        if (!patternError.isEmpty()) {
            prompts::critical(this, QStringLiteral("Invalid Pattern"),
                              QStringLiteral("Cannot save a pattern that cannot be used:\n") + patternError);
            return;
        }
        m_state->config = *parsed.document;
    } else {
        copyRowStates();
    }
    if (const std::optional<QString> error = writeConfig()) {
        prompts::critical(this, QStringLiteral("Error Saving Config"), QStringLiteral("Failed to save configuration file:\n") + *error);
        // Returns without accept(), so the dialog stays open and the user can try again.
        return;
    }
    prompts::information(this, QStringLiteral("Success"), QStringLiteral("Configuration saved successfully!"));
    accept();
}

std::optional<WizardResult> LibraryRegistryDialog::runAddPackageWizard(const QStringList& existingKeys,
                                                                       const QStringList& categories)
{
    intake::AddPackageWizard wizard(existingKeys, categories, this);
    // Released for the wizard's own event loop; its test page takes the GIL again when it runs a
    // test.
    if (withGilReleased([&] { return wizard.exec(); }) != QDialog::Accepted)
        return std::nullopt;
    // Built while the wizard still exists, since the local object is destroyed on return.
    return WizardResult{wizard.configKey(), wizard.packageEntry()};
}

void LibraryRegistryDialog::onAddPackage()
{
    QStringList existingKeys;
    QStringList categories;
    {
        py::gil_scoped_acquire gil;
        for (const auto& [keyObject, value] : m_state->config) {
            const QString key = qtText(keyObject);
            if (!isPackageKey(key))
                continue;
            // Recorded before the type test: a key whose value is not an object is taken all the
            // same. Categories can repeat in their list.
            existingKeys << key;
            if (!py::isinstance<py::dict>(value))
                continue;
            const py::object category = py::reinterpret_borrow<py::dict>(value).attr("get")("category");
            if (pyTruthy(category))
                categories << qtText(category);
        }
    }
    const std::optional<WizardResult> result = runAddPackageWizard(existingKeys, categories);
    if (!result)
        return;
    // Guards the dereference of the entry further down, and an empty key cannot name a package.
    if (result->key.isEmpty() || !result->entry) {
        prompts::warning(this, QStringLiteral("Add Package"), QStringLiteral("No package configuration was produced."));
        return;
    }
    const QString& key = result->key;
    bool exists = false;
    {
        py::gil_scoped_acquire gil;
        exists = m_state->config.contains(pyText(key));
    }
    // Asks before an existing package is replaced, with No as the preset answer; declining leaves
    // the dict and the file unchanged.
    if (exists && isPackageKey(key)
        && !prompts::askYesNo(this, QStringLiteral("Overwrite Package?"),
                              QStringLiteral("'%1' already exists in the configuration.\n\nOverwrite it?").arg(key),
                              prompts::Reply::No)) {
        return;
    }
    // The whole dict is written below, so pending check box changes go in first. Copying them
    // after the new entry is stored would let the old row's check box override the enabled state
    // of an entry being replaced.
    copyRowStates();
    {
        py::gil_scoped_acquire gil;
        // Replaces the complete value. An existing key keeps its place in the dict, and a new one
        // goes to the end.
        m_state->config[pyText(key)] = intake::toPython(*result->entry);
    }
    m_configModified = true;
    if (const std::optional<QString> error = writeConfig()) {
        prompts::critical(this, QStringLiteral("Error Saving Config"),
                          QStringLiteral("Package was configured but writing the JSON file failed:\n") + *error);
        // The new entry stays in the dict, so a later Save from the package list writes it as
        // well.
        return;
    }
    // The new entry has no row yet, so the list is rebuilt from the dict and the editor text is
    // brought to the same state.
    populatePackages();
    setEditorText(configText());
    m_textEditorModified = false;
    updateInfoLabel();
    prompts::information(this, QStringLiteral("Package Added"),
                         QStringLiteral("Added '%1' to:\n%2\n\nSave & close the package manager, then reload nodes to use it.")
                             .arg(key, m_configPath));
}

QString moduleConfigPath()
{
    Dl_info info{};
    QString folder = QDir::currentPath();
    // dladdr names the shared object that contains this very function, so the path does not depend
    // on the working directory: a library in /opt/app gives /opt/app/config/binder_settings.json.
    // If the lookup fails, the current directory is used.
    if (dladdr(reinterpret_cast<const void*>(&moduleConfigPath), &info) != 0 && info.dli_fname)
        folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QDir(folder).filePath(QStringLiteral("config/binder_settings.json"));
}

int runStandalone(const QString& configPath, const std::function<void(const QString&)>& printLine)
{
    if (!QFileInfo::exists(configPath)) {
        printLine(QStringLiteral("Config file not found: ") + configPath);
        return 1;
    }
    code_editor::installPasteGuard();
    LibraryRegistryDialog dialog(configPath);
    const int result = dialog.exec();
    // Saving gives 1 and cancelling gives 0. A file that exists but cannot be loaded also gives 0,
    // and the exit status is 0 in all three cases.
    printLine(QStringLiteral("Dialog result: %1").arg(result));
    printLine(QStringLiteral("Config modified: ") + (dialog.configModified() ? QStringLiteral("True") : QStringLiteral("False")));
    return 0;
}

} // namespace plexora::registry
