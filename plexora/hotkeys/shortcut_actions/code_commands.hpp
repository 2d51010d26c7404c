#pragma once
// Code commands: export the graph's generated script to a file, preview it in a read-only,
// coloured view (with its own export), and turn a script of the generated shape into nodes.
//
// The script is made from the graph's session in memory, so exporting or previewing never changes
// the graph's current session file. A failure is reported in a message box and the status bar,
// never raised; success and failure are never both reported for one action. An imported script is
// only parsed, never run; its function nodes are matched to the registered node types, nodes that
// match none are named in the report, and a failed import leaves the graph as it was.

#include <QDialog>
#include <QString>

#include <functional>

class QPlainTextEdit;
class QSyntaxHighlighter;

namespace nodegraph {
class NodeGraph;
}

namespace plexora::hotkeys {

void export_graph_to_code(nodegraph::NodeGraph& graph);
void preview_graph_code(nodegraph::NodeGraph& graph);
void import_code_to_graph(nodegraph::NodeGraph& graph);

class CodePreviewDialog;

/// Shows the preview: modally by default. Tests install their own to look at the dialog; null
/// puts the default back. Returns the one replaced.
using PreviewPresenter = std::function<void(CodePreviewDialog&)>;
PreviewPresenter setPreviewPresenter(PreviewPresenter presenter);

/// The file name the export proposes: beside the current session file as "<name>_code.py", or
/// "graph_code.py" without one.
QString defaultCodeTarget(const QString& currentSession);

/// The number of lines of `text` as Python's splitlines counts them.
int pythonLineCount(const QString& text);

/// The modal preview of a generated script, with "Export to File" and "Close".
class CodePreviewDialog : public QDialog {
    Q_OBJECT
public:
    CodePreviewDialog(const QString& code, nodegraph::NodeGraph& graph, QWidget* parent = nullptr);

    QString code() const { return m_code; }
    QPlainTextEdit* codeEditor() const { return m_codeEditor; }
    /// Asks for a target and writes the shown script there; closes the preview on success.
    void exportCode();

private:
    QString m_code;
    nodegraph::NodeGraph& m_graph;
    QPlainTextEdit* m_codeEditor;
    QSyntaxHighlighter* m_highlighter = nullptr;
};

} // namespace plexora::hotkeys
