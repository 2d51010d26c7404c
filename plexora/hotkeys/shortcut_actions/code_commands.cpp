// Python before Qt: Qt's "slots" keyword clashes with Python's headers.
#include <pybind11/pybind11.h>

#include "hotkeys/shortcut_actions/code_commands.hpp"

#include "core/code_coloring/python_syntax_highlighter.hpp"
#include "core/script_bridge/code_to_graph_converter.hpp"
#include "core/script_bridge/graph_to_code_converter.hpp"
#include "core/theming/theme_styles.hpp"
#include "core/theming/theming.hpp"
#include "hotkeys/shortcut_actions/modal_run.hpp"
#include "hotkeys/shortcut_actions/shortcut_actions.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "support/guard.hpp"
#include "support/prompts.hpp"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

namespace py = pybind11;

namespace plexora::hotkeys {

using nodegraph::NodeGraph;

namespace {

// Shared by both export dialogs and the import dialog; the second entry lets a script without the
// .py ending be picked too.
const QString kPythonFilter = QStringLiteral("Python Files (*.py);;All Files (*)");

// Gives dialogs the top-level window around the canvas as their parent, so that they centre on it
// and block it. Without a viewer the result is null and the dialogs have no parent.
QWidget* dialogParent(NodeGraph& graph)
{
    nodegraph::NodeViewer* viewer = graph.viewer();
    QWidget* window = viewer ? viewer->window() : nullptr;
    return window ? window : viewer;
}

// What a message box can show on screen: at most kBoxLines lines (the first and the last ones,
// where a traceback has its cause) of at most kBoxLineLength characters each.
constexpr qsizetype kBoxLines = 30;
// The head takes 10 lines and the ellipsis one, which leaves 30 - 10 - 1 = 19 for the tail. The
// tail gets the larger share because Python prints the exception itself last.
constexpr qsizetype kBoxHead = 10;
constexpr qsizetype kBoxLineLength = 160;
const QString kEllipsis = QStringLiteral("\u2026");

// Cuts in two independent passes, first the number of lines and then the length of those that are
// left, so the result stays within both limits. Text within the limits comes back unchanged.
QString fitForBox(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > kBoxLines)
        lines = lines.mid(0, kBoxHead) + QStringList{kEllipsis} + lines.mid(lines.size() - (kBoxLines - kBoxHead - 1));
    // The ellipsis counts towards the limit: a line of 200 characters keeps its first 159 and ends
    // as 160, while one of exactly 160 stays whole.
    for (QString& line : lines)
        if (line.size() > kBoxLineLength)
            line = line.left(kBoxLineLength - 1) + kEllipsis;
    return lines.join(QLatin1Char('\n'));
}

// "<lead>\n<message>\n\n<traceback>" for a failure; Python errors bring their traceback. Cut to
// fit a message box.
QString failureText(const QString& lead, const std::exception& error)
{
    QString text = lead + QLatin1Char('\n');
    // The callers catch std::exception, so the cast is what tells a Python error from a C++ one.
    // By then the lock taken in generateScript or convertScript has been released with its block,
    // so it has to be taken again before the exception's Python objects are touched.
    if (const auto* python = dynamic_cast<const py::error_already_set*>(&error)) {
        py::gil_scoped_acquire gil;
        text += QString::fromStdString(py::str(python->value()).cast<std::string>());
        // format_exception gives a list of strings that already end in line breaks, hence the join
        // with an empty separator below.
        const py::object lines = py::module_::import("traceback")
                                     .attr("format_exception")(python->type(), python->value(), python->trace());
        text += QStringLiteral("\n\n") + QString::fromStdString(py::str("").attr("join")(lines).cast<std::string>());
    } else {
        // The messages thrown by writeUtf8 are built with toStdString, which encodes as UTF-8, so
        // paths with non-ASCII characters come back intact here.
        text += QString::fromUtf8(error.what());
    }
    return fitForBox(text);
}

// The chosen name with ".py" unless it has it (any case); a file the ending now names is only
// replaced after a question, since the dialog asked about the name without it.
std::optional<QString> withPythonEnding(QWidget* parent, const QString& chosen)
{
    // Only the comparison is in lower case; the name keeps its spelling, so "Graph.PY" is returned
    // as it is. Any other ending is kept and extended: "plot.txt" becomes "plot.txt.py".
    if (chosen.toLower().endsWith(QLatin1String(".py")))
        return chosen;
    const QString path = chosen + QStringLiteral(".py");
    // Declining gives nullopt, which both export paths treat like a cancelled file dialog: they
    // return without writing.
    if (QFileInfo::exists(path)
        && !prompts::askYesNo(parent, QStringLiteral("Overwrite?"),
                              QStringLiteral("File already exists:\n%1\nOverwrite?").arg(path)))
        return std::nullopt;
    return path;
}

// Writes through QSaveFile, which fills a temporary file and puts it in the target's place only on
// commit. When anything fails before that, an existing file at `path` keeps its old content.
// Failures are thrown as std::runtime_error with the path and the system's reason, for the callers
// to show.
void writeUtf8(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    // The result is not tested here because QSaveFile remembers a failed write and then makes
    // commit() return false.
    file.write(text.toUtf8());
    if (!file.commit())
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

// Turns the graph as it is in memory into script text; nothing is read from or written to a
// session file here. Errors of the conversion pass through to the caller, which formats them with
// failureText.
QString generateScript(NodeGraph& graph)
{
    const nodegraph::PropertyValue session = graph.serialize_session();
    // Taken before the converter is built, so that the converter is also destroyed while the lock
    // is still held: locals go in reverse order.
    py::gil_scoped_acquire gil;
    script_bridge::GraphToCodeConverter converter;
    return QString::fromStdString(converter.convertSession(session));
}

// Function nodes come back with their identifier ("cv2.functions.GaussianBlur") or, for custom
// functions, "custom.func.<name>": the registered type they name, or nothing.
std::optional<QString> registeredTypeFor(const QString& type, const nodegraph::NodeFactory& factory)
{
    // A type that is registered under exactly this name needs no search and wins over the looser
    // matches below.
    if (factory.has(type))
        return type;
    const QString customPrefix = QStringLiteral("custom.func.");
    for (const nodegraph::NodeFactory::Entry& entry : factory.entries()) {
        // The script's name can equal an entry's identifier alone, whereas the session needs the
        // full registered type, so the entry's type() is returned instead of the name passed in.
        if (entry.type.identifier == type)
            return entry.type.type();
        // For "custom.func.blur" the part after the prefix is "blur", so an entry matches when its
        // identifier starts with "custom.nodes." and its class name ends in "_blur". The first
        // entry that fits decides.
        if (type.startsWith(customPrefix) && entry.type.identifier.startsWith(QLatin1String("custom.nodes."))
            && entry.type.className.endsWith(QLatin1Char('_') + type.mid(customPrefix.size())))
            return entry.type.type();
    }
    return std::nullopt;
}

// Puts the registered types into the converted session and the print pipes onto the print node's
// input; returns the names of the nodes no registered type matches.
QStringList placeImportedNodes(nodegraph::PropertyValue& session, const nodegraph::NodeFactory& factory)
{
    QStringList unplaced;
    // Ids are gathered first and erased after the loop, since erasing an entry while items() is
    // being walked would invalidate the iteration.
    std::vector<std::string> dropped;
    for (auto& [id, node] : session["nodes"].items()) {
        const QString type = QString::fromStdString(node.value("type_", std::string()));
        if (const auto registered = registeredTypeFor(type, factory)) {
            node["type_"] = registered->toStdString();
        } else {
            // A node stored without a name is reported by its id, so the list shown to the user
            // has an entry for each dropped node.
            unplaced.append(QString::fromStdString(node.value("name", id)));
            dropped.push_back(id);
        }
    }
    // What no loaded type matches is not placed (a session load would keep it as stored).
    for (const std::string& id : dropped)
        session["nodes"].erase(id);
    // Runs after the erasing above: a link goes as soon as either of its ends names an id that is
    // no longer in "nodes". Otherwise the session would hold links to nodes that are not there.
    auto& links = session["connections"];
    if (links.is_array())
        links.erase(std::remove_if(links.begin(), links.end(),
                                   [&](const nodegraph::PropertyValue& c) {
                                       // Each end of a link is an array with the node's id first
                                       // and the port's name second.
                                       return !session["nodes"].contains(c["out"][0].get<std::string>())
                                              || !session["nodes"].contains(c["in"][0].get<std::string>());
                                   }),
                    links.end());
    // Has to come after the types were replaced, because the comparison uses the registered name.
    // A link ending in ["n3", "x"] becomes ["n3", "in"] when n3 is a print node; links to other
    // nodes keep their port name.
    for (auto& connection : session["connections"]) {
        const std::string target = connection["in"][0].get<std::string>();
        if (session["nodes"].contains(target) && session["nodes"][target].value("type_", std::string()) == "basic.print.Print")
            connection["in"][1] = "in";
    }
    return unplaced;
}

// The converted session; `leftOut` receives what the conversion passed over.
nodegraph::PropertyValue convertScript(const QString& scriptPath, const QTemporaryDir& folder, QStringList& leftOut)
{
    // The file lies in the caller's temporary folder, so it is removed together with that folder.
    const std::string sessionPath = folder.filePath(QStringLiteral("imported.json")).toStdString();
    {
        // The block limits the lock to the Python work; reading the result back below needs none.
        py::gil_scoped_acquire gil;
        script_bridge::CodeToGraphConverter converter;
        // The result travels through a file: the converter writes the session as JSON to
        // sessionPath, and the parse below reads it. A missing or malformed file makes the parse
        // throw, which import_code_to_graph reports.
        converter.convert(scriptPath.toStdString(), sessionPath);
        for (const std::string& line : converter.leftOut())
            leftOut.append(QString::fromStdString(line));
    }
    std::ifstream file(sessionPath);
    return nodegraph::PropertyValue::parse(file);
}

// Holds the one presenter all previews share, created with the modal default on first use. It
// returns a reference, so setPreviewPresenter can replace the stored function in place.
PreviewPresenter& previewPresenter()
{
    static PreviewPresenter presenter = [](CodePreviewDialog& dialog) { runModal(dialog); };
    return presenter;
}

/// Undoes the steps pushed after `index` and removes them, so that the history reads as before
/// them (no step is left to redo).
void takeBackSteps(QUndoStack& history, int index)
{
    // The command at index - 1 is the one done last. With a start of 3 and an index of 4, command
    // 3 is undone and removed, the index drops to 3 and the loop ends. If nothing was pushed, the
    // loop does not run at all.
    while (history.index() > index && history.count() > 0) {
        // The stack hands out its commands as const, but undo() and setObsolete() change the
        // command.
        auto* step = const_cast<QUndoCommand*>(history.command(history.index() - 1));
        step->undo();
        // An obsolete step is dropped by the stack instead of being undone a second time.
        step->setObsolete(true);
        // Deletes the obsolete command and lowers the index, so `step` must not be used after this
        // line.
        history.undo();
    }
}

} // namespace

// Returns the former presenter so that a caller can put it back later by passing it in again.
PreviewPresenter setPreviewPresenter(PreviewPresenter presenter)
{
    PreviewPresenter previous = std::move(previewPresenter());
    // Must follow the move above, which leaves the stored function in an unspecified state. An
    // empty presenter is replaced by the modal default, so preview_graph_code always has something
    // to call.
    previewPresenter() = presenter ? std::move(presenter) : [](CodePreviewDialog& dialog) { runModal(dialog); };
    return previous;
}

QString defaultCodeTarget(const QString& currentSession)
{
    if (currentSession.isEmpty())
        return QStringLiteral("graph_code.py");
    const QFileInfo session(currentSession);
    // completeBaseName drops only the last ending: "/work/flow.v2.json" gives
    // "/work/flow.v2_code.py".
    return session.dir().filePath(session.completeBaseName() + QStringLiteral("_code.py"));
}

// Counts line breaks and adds one for a last line that has text but no break. So "" gives 0, "a\n"
// gives 1, "a\nb" gives 2 and "\n\n" gives 2.
int pythonLineCount(const QString& text)
{
    int lines = 0;
    bool open = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // splitlines also breaks at these separators, not just at \n and \r. All of them fit in
        // one UTF-16 unit, so looking at single units is enough.
        const bool lineBreak = c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || (c >= 0x1c && c <= 0x1e)
                               || c == 0x85 || c == 0x2028 || c == 0x2029;
        if (!lineBreak) {
            open = true;
            continue;
        }
        ++lines;
        open = false;
        // "\r\n" is one break: the \n is skipped here, or "a\r\nb" would count as 3 lines instead
        // of 2.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
    }
    return lines + (open ? 1 : 0);
}

// Asks for the target before generating anything, so a cancelled dialog costs no conversion.
void export_graph_to_code(NodeGraph& graph)
{
    showStatus(graph, QStringLiteral("Exporting graph to code..."));
    QWidget* parent = dialogParent(graph);
    const QString chosen = prompts::saveFileName(parent, QStringLiteral("Export Graph to Python"),
                                                 defaultCodeTarget(graph.current_session()), kPythonFilter);
    if (chosen.isEmpty())
        return;
    const std::optional<QString> target = withPythonEnding(parent, chosen);
    if (!target)
        return;
    try {
        // The script is complete before writeUtf8 starts, so a failed conversion leaves the chosen
        // file untouched.
        writeUtf8(*target, generateScript(graph));
    } catch (const std::exception& error) {
        graph.message_dialog(failureText(QStringLiteral("Failed to export graph to code:"), error), QStringLiteral("Export Failed"));
        showStatus(graph, QStringLiteral("Export failed"));
        return;
    }
    graph.message_dialog(QStringLiteral("Graph exported to Python code:\n") + *target, QStringLiteral("Export Successful"));
    showStatus(graph, QStringLiteral("Graph exported to: ") + *target);
}

void preview_graph_code(NodeGraph& graph)
{
    showStatus(graph, QStringLiteral("Generating code preview..."));
    // Declared outside the try block so that only the generation is covered by it; an error from
    // building or showing the dialog is not reported as a failed generation but goes to the
    // caller.
    QString code;
    try {
        code = generateScript(graph);
    } catch (const std::exception& error) {
        graph.message_dialog(failureText(QStringLiteral("Failed to generate code preview:"), error), QStringLiteral("Preview Failed"));
        showStatus(graph, QStringLiteral("Preview failed"));
        return;
    }
    CodePreviewDialog dialog(code, graph, dialogParent(graph));
    // The dialog is a local object and is gone when this function returns, so a presenter must not
    // keep a reference to it.
    previewPresenter()(dialog);
    showStatus(graph, QStringLiteral("Code preview closed"));
}

void import_code_to_graph(NodeGraph& graph)
{
    showStatus(graph, QStringLiteral("Importing code to graph..."));
    const QString script = prompts::openFileName(dialogParent(graph), QStringLiteral("Import Python Code"),
                                                 graph.current_session(), kPythonFilter);
    if (script.isEmpty())
        return;

    // Clearing and importing are one undo step, so that a failure takes back exactly that step:
    // the nodes (with their computed state), the undo history and the session file stay as they
    // were. Once it has worked, a cleared graph is a new session, as after Clear Session.
    QUndoStack* history = graph.undo_stack();
    // The mark for a rollback: whatever lies above this index after a failure was pushed by this
    // import.
    const int startIndex = history->index();
    bool cleared = false;
    // Held in an optional so that its end can be set by hand: the step has to be closed before the
    // history is rolled back or cleared.
    std::optional<nodegraph::UndoStep> step;
    QStringList unplaced;
    QStringList leftOut;
    try {
        // Holds both intermediate files and removes them when the try block is left, by success or
        // by exception.
        QTemporaryDir folder;
        if (!folder.isValid())
            throw std::runtime_error("no temporary folder: " + folder.errorString().toStdString());
        // Converting, matching and writing all happen before the undo step opens and before the
        // user is asked about clearing. A script that cannot be converted therefore fails with the
        // graph untouched and nothing to take back.
        nodegraph::PropertyValue session = convertScript(script, folder, leftOut);
        unplaced = placeImportedNodes(session, graph.node_factory());
        const QString sessionPath = folder.filePath(QStringLiteral("placed.json"));
        writeUtf8(sessionPath, QString::fromStdString(session.dump(2)));
        // An empty graph skips the question. Declining keeps the existing nodes in place and goes
        // on with the import.
        const bool clear = !graph.all_nodes().empty()
                           && graph.question_dialog(QStringLiteral("Do you want to clear the current session before importing?"),
                                                    QStringLiteral("Import Code"));
        step.emplace(graph, QStringLiteral("Import Code"));
        if (clear) {
            graph.delete_nodes(graph.all_nodes(), true);
            cleared = true;
        }
        graph.import_session(sessionPath);
        step.reset();
    } catch (const std::exception& error) {
        // Does nothing when the failure came before emplace; otherwise it closes the step, so that
        // takeBackSteps finds it as a finished command.
        step.reset();
        takeBackSteps(*history, startIndex);
        graph.message_dialog(failureText(QStringLiteral("Failed to import code to graph:"), error),
                             QStringLiteral("Import Failed"));
        showStatus(graph, QStringLiteral("Import failed"));
        return;
    }
    // Reached only on success. Without clearing, the history keeps the import as a step that can
    // be undone, and the current session stays the same.
    if (cleared) {
        graph.clear_undo_stack();
        graph.forgetCurrentSession();
    }
    if (!unplaced.isEmpty() || !leftOut.isEmpty()) {
        // Say what the graph lacks: a plain success would hide every argument and connection.
        QString text = QStringLiteral("Code imported from:\n") + script;
        // The number is filled in first and the names last, so a "%" in a node's name is not taken
        // for a placeholder.
        if (!unplaced.isEmpty())
            text += QStringLiteral("\n\n%1 node(s) could not be placed, since no loaded node type matches them:\n%2")
                        .arg(unplaced.size())
                        .arg(unplaced.join(QStringLiteral(", ")));
        if (!leftOut.isEmpty())
            text += QStringLiteral("\n\nNot carried over (call arguments and connections other than print's are not "
                                   "imported; set them on the canvas):\n") + leftOut.join(QLatin1Char('\n'));
        graph.message_dialog(text, QStringLiteral("Import Incomplete"));
        // The short form for the status bar: 2 unplaced nodes and 3 other items read "2 node(s)
        // not placed, 3 item(s) not carried over".
        QStringList missing;
        if (!unplaced.isEmpty())
            missing << QStringLiteral("%1 node(s) not placed").arg(unplaced.size());
        if (!leftOut.isEmpty())
            missing << QStringLiteral("%1 item(s) not carried over").arg(leftOut.size());
        // Both values go into one arg() call, which replaces them in a single pass; a "%2" inside
        // the script's path stays as it is.
        showStatus(graph, QStringLiteral("Code imported from: %1 (%2)").arg(script, missing.join(QStringLiteral(", "))));
        return;
    }
    graph.message_dialog(QStringLiteral("Code imported from:\n") + script, QStringLiteral("Import Successful"));
    showStatus(graph, QStringLiteral("Code imported from: ") + script);
}

// Keeps its own copy of the code but only a reference to the graph, which must outlive the dialog.
// The editor is created without a parent and belongs to the dialog once the layout takes it in.
CodePreviewDialog::CodePreviewDialog(const QString& code, NodeGraph& graph, QWidget* parent)
    : QDialog(parent), m_code(code), m_graph(graph), m_codeEditor(new QPlainTextEdit(code))
{
    setWindowTitle(QStringLiteral("Preview Generated Python Code"));
    setModal(true);
    resize(800, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);

    auto* row = new QHBoxLayout;
    auto* exportButton = new QPushButton(QStringLiteral("Export to File"));
    exportButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: #3a7bd5; color: white; border: none; padding: 8px 16px; border-radius: 4px;"
        " font-weight: bold; font-size: 13px; }"
        "QPushButton:hover { background: #2d6bc7; } QPushButton:pressed { background: #245aa8; }"));
    auto* closeButton = new QPushButton(QStringLiteral("Close"));
    closeButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: #616972; color: white; border: none; padding: 8px 16px; border-radius: 4px;"
        " font-size: 13px; font-weight: normal; }"
        "QPushButton:hover { background: #505762; }"));
    // Goes through guarded because Qt does not support exceptions that leave a slot.
    connect(exportButton, &QPushButton::clicked, this, [this] { guarded("CodePreviewDialog.export", [&] { exportCode(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(exportButton);
    row->addWidget(closeButton);
    row->addStretch();
    layout->addLayout(row);

    // Since the text cannot be edited, it stays the same as m_code, which is what exportCode
    // writes.
    m_codeEditor->setReadOnly(true);
    QFont font(QStringLiteral("DejaVu Sans Mono"), 11);
    // Lets Qt pick another fixed-width font where the named one is not installed.
    font.setStyleHint(QFont::Monospace);
    m_codeEditor->setFont(font);
    // Theming is optional for the preview: if any of these calls throws, the editor gets a fixed
    // dark style, m_highlighter stays null and the code is shown without colours.
    try {
        const QString theme = theming::resolveThemeId(this);
        m_codeEditor->setStyleSheet(theming::codeEditorQss(theme));
        m_highlighter = new code_coloring::PythonSyntaxHighlighter(m_codeEditor->document(), theme);
    } catch (...) {
        m_codeEditor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #1e1e1e; color: #d4d4d4;"
                                                   " border: 1px solid #3e3e3e; border-radius: 4px; padding: 8px; }"));
    }
    // The stretch of 1 gives the editor the spare height when the dialog grows.
    layout->addWidget(m_codeEditor, 1);

    auto* footer = new QLabel(QStringLiteral("Generated %1 lines of Python code").arg(pythonLineCount(code)));
    footer->setStyleSheet(QStringLiteral("color: #888; font-size: 11px;"));
    layout->addWidget(footer);
}

// Writes the stored text instead of generating it again, so the file holds exactly what the
// preview shows. The dialog itself is the parent of the prompts, which keeps them in front of it.
void CodePreviewDialog::exportCode()
{
    const QString chosen = prompts::saveFileName(this, QStringLiteral("Export Graph to Python"),
                                                 defaultCodeTarget(m_graph.current_session()), kPythonFilter);
    if (chosen.isEmpty())
        return;
    const std::optional<QString> target = withPythonEnding(this, chosen);
    if (!target)
        return;
    try {
        writeUtf8(*target, m_code);
    } catch (const std::exception& error) {
        // The preview stays open after a failure, so another target can be tried.
        prompts::critical(this, QStringLiteral("Export Failed"), failureText(QStringLiteral("Failed to export code:"), error));
        return;
    }
    prompts::information(this, QStringLiteral("Export Successful"), QStringLiteral("Graph exported to Python code:\n") + *target);
    accept();
}

} // namespace plexora::hotkeys
