/*
 * Lets a user pick a path by dialog or by typing and sends it downstream as text. The four pickers
 * differ in the Flavour they hand to PathDialogNode, which builds the fields and does the work.
 * Keystrokes, property changes, Refresh and Browse all end in pushPath, which drops a value equal
 * to the last one stored in m_outputValues. While Browse writes the field, m_updatingPathWidget
 * silences the two change handlers, so the chosen path leaves through one explicit push.
 */
#include "core/stdblocks/dialog_nodes.hpp"

#include "core/stdblocks/button_row.hpp"
#include "support/gil.hpp"

#include "nodegraph/dialogs.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <QLineEdit>
#include <QPushButton>

namespace py = pybind11;

namespace plexora::stdblocks {

namespace {

const QString kSelected = QStringLiteral("selected_path");
const QString kFilter = QStringLiteral("filter");
const QString kDefaultName = QStringLiteral("default_name");
const QString kPath = QStringLiteral("path");
const QString kAllFiles = QStringLiteral("All Files (*)");

} // namespace

PathDialogNode::PathDialogNode(const Flavour& flavour)
    : BuiltinNode(flavour.type)
    , m_flavour(flavour)
{
    py::gil_scoped_acquire gil;
    if (m_flavour.hasDefaultName)
        add_text_input(kDefaultName, QStringLiteral("Default Name"), QString());
    if (m_flavour.hasFilter)
        add_text_input(kFilter, QStringLiteral("Filter"), kAllFiles);
    add_text_input(kSelected, QStringLiteral("Selected"), QString());
    // The order of the names fixes the indexes used below: at(0) is Browse, at(1) is Refresh.
    if (ButtonRowWidget* row = addButtonRow(*this, {{"Browse", "Refresh"}})) {
        row->whenMade([this](ButtonRowPanel& made) {
            QObject::connect(made.buttons().at(0), &QPushButton::clicked, context(),
                             [this] { runSlot("dialog Browse", [this] { onBrowseClicked(); }); });
            QObject::connect(made.buttons().at(1), &QPushButton::clicked, context(),
                             [this] { runSlot("dialog Refresh", [this] { onRefreshClicked(); }); });
        });
    }
    add_output(kPath);
    if (nodegraph::NodeBaseWidget* widget = get_widget(kSelected)) {
        // Each keystroke is sent at once; the finished text arrives as a property change. Typing
        // needs the input made: connected once it is.
        widget->whenBuilt(QStringLiteral("keystrokes"), [this, widget] {
            if (auto* edit = qobject_cast<QLineEdit*>(widget->get_custom_widget())) {
                QObject::connect(edit, &QLineEdit::textChanged, context(), [this](const QString& text) {
                    runSlot("dialog selected_path text", [this, text] {
                        if (!m_updatingPathWidget)
                            pushPath(text);
                    });
                });
            }
        });
    }
}

void PathDialogNode::onPropertyChanged(const QString& name, const nodegraph::PropertyValue&)
{
    // Other properties, such as the filter, do not touch the output. With the flag up,
    // setSelectedPath does the push itself.
    if (name == kSelected && !m_updatingPathWidget)
        runSlot("dialog selected_path", [this] { updateOutputValue(); });
}

void PathDialogNode::updateOutputValue()
{
    pushPath(inputText(kSelected));
}

void PathDialogNode::pushPath(const QString& path)
{
    py::gil_scoped_acquire gil;
    const py::str value(path.toStdString());
    const py::str key = pyText(kPath);
    // The contains test lets the first push go out even for an empty path. Typing "/a" sends "/"
    // and then "/a"; the property change that follows brings "/a" again and stops here.
    if (m_outputValues->contains(key) && py::object((*m_outputValues)[key]).equal(value))
        return;
    (*m_outputValues)[key] = value;
    // Stored before it is sent, so a receiver that leads back here with the same path meets the
    // equality test and the round ends.
    pushToConnected(kPath, value, {"", "Error propagating dialog output: %s"});
}

// With "/data/in.csv" selected, isdir fails and dirname gives "/data"; an existing folder "/data"
// is returned as it is; "in.csv" has an empty dirname and comes back whole. The tests go through
// Python's os.path, hence the GIL.
QString PathDialogNode::browseStartPath() const
{
    const QString selected = inputText(kSelected).trimmed();
    if (selected.isEmpty())
        return m_flavour.hasDefaultName ? inputText(kDefaultName).trimmed() : QString();
    py::gil_scoped_acquire gil;
    const py::object path = py::module_::import("os").attr("path");
    const py::str text(selected.toStdString());
    if (path.attr("isdir")(text).cast<bool>())
        return selected;
    const QString folder = QString::fromStdString(py::str(path.attr("dirname")(text)).cast<std::string>());
    return folder.isEmpty() ? selected : folder;
}

void PathDialogNode::setSelectedPath(const QString& path)
{
    // With the flag up, neither textChanged nor the property change pushes; the call at the end
    // sends the path once. The flag must drop on an exception too, or later typing would be
    // ignored.
    m_updatingPathWidget = true;
    try {
        setInputText(kSelected, path);
    } catch (...) {
        m_updatingPathWidget = false;
        throw;
    }
    m_updatingPathWidget = false;
    pushPath(path);
}

void PathDialogNode::onBrowseClicked()
{
    try {
        const QString start = browseStartPath();
        const bool fileKind = m_flavour.kind == Kind::OpenFile || m_flavour.kind == Kind::SaveFile;
        // Folder dialogs take no filter; for files an empty field falls back to all files.
        const QString filter = !fileKind ? QString() : inputText(kFilter).isEmpty() ? kAllFiles : inputText(kFilter);
        nodegraph::DialogProvider& dialogs = nodegraph::dialogs();
        // The dialog runs a nested event loop: Python threads and callbacks go on while it is open.
        const QString chosen = withGilReleased([&] {
            // No default label: both folder kinds leave the switch and share the openFolder call
            // after it.
            switch (m_flavour.kind) {
            case Kind::OpenFile:
                return dialogs.openFile(nullptr, m_flavour.title, start, filter);
            case Kind::SaveFile:
                return dialogs.saveFile(nullptr, m_flavour.title, start, filter);
            case Kind::OpenFolder:
            case Kind::SaveFolder:
                break;
            }
            return dialogs.openFolder(nullptr, m_flavour.title, start);
        });
        // An empty result means nothing was chosen: field and output stay as they were.
        if (!chosen.isEmpty())
            setSelectedPath(chosen);
    } catch (const std::exception& error) {
        log::withArgs(log::Level::Error, "%s error: %s", {py::str(NODE_NAME().toStdString()), errorObject(error)});
    }
}

// --- the four pickers --------------------------------------------------------------------------

nodegraph::NodeType OpenFileDialog::nodeType()
{
    return {QStringLiteral("dialog"), QStringLiteral("Open File Dialog"), QStringLiteral("OpenFileDialog")};
}

const QString& OpenFileDialog::description()
{
    static const QString text = QStringLiteral("Opens a native file-open dialog and outputs the selected file path.");
    return text;
}

// The two flags are hasFilter and hasDefaultName: this picker gets a Filter field but no Default
// Name.
OpenFileDialog::OpenFileDialog()
    : PathDialogNode({nodeType(), Kind::OpenFile, QStringLiteral("Open File"), true, false})
{
}

nodegraph::NodeType OpenFolderDialog::nodeType()
{
    return {QStringLiteral("dialog"), QStringLiteral("Open Folder Dialog"), QStringLiteral("OpenFolderDialog")};
}

const QString& OpenFolderDialog::description()
{
    static const QString text = QStringLiteral("Opens a folder-selection dialog and outputs the chosen folder.");
    return text;
}

OpenFolderDialog::OpenFolderDialog()
    : PathDialogNode({nodeType(), Kind::OpenFolder, QStringLiteral("Select Folder"), false, false})
{
}

nodegraph::NodeType SaveFileDialog::nodeType()
{
    return {QStringLiteral("dialog"), QStringLiteral("Save File Dialog"), QStringLiteral("SaveFileDialog")};
}

const QString& SaveFileDialog::description()
{
    static const QString text = QStringLiteral("Opens a native save-file dialog and outputs the chosen path.");
    return text;
}

// The one flavour with both extra fields; its default name becomes the start path while nothing is
// selected.
SaveFileDialog::SaveFileDialog()
    : PathDialogNode({nodeType(), Kind::SaveFile, QStringLiteral("Save File"), true, true})
{
}

nodegraph::NodeType SaveFolderDialog::nodeType()
{
    return {QStringLiteral("dialog"), QStringLiteral("Save Folder Dialog"), QStringLiteral("SaveFolderDialog")};
}

const QString& SaveFolderDialog::description()
{
    static const QString text = QStringLiteral("Chooses a folder to save into (existing-directory dialog).");
    return text;
}

// Same dialog title and fields as the open-folder picker; the node type and the kind differ.
SaveFolderDialog::SaveFolderDialog()
    : PathDialogNode({nodeType(), Kind::SaveFolder, QStringLiteral("Select Folder"), false, false})
{
}

} // namespace plexora::stdblocks
