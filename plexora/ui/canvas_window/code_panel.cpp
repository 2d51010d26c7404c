// The code panel under the canvas: the live Python script of the graph, regenerated on every
// structural or value change while the panel is shown, with the selected nodes' lines marked.
//
// The panel is the window's single source of the current script: generatedCode() returns the
// view's text and regenerates only when the view is empty.

#include "ui/canvas_window/canvas_window.hpp"

#include "ui/canvas_window/window_support.hpp"

#include "code_editor/code_view_editor.hpp"
#include "core/code_coloring/python_syntax_highlighter.hpp"
#include "core/script_bridge/graph_to_code_converter.hpp"
#include "core/theming/theme_styles.hpp"
#include "core/theming/theming.hpp"
#include "support/guard.hpp"
#include "support/log.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/progress/graph_work.hpp"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

#include <set>
#include <utility>

namespace py = pybind11;

namespace plexora::ui {
namespace {

// Side of the square copy button and of its icon, in pixels; the right margin below is given to
// the whole grid.
constexpr int kCopyButtonSize = 28;
constexpr int kCopyIconSize = 18;
constexpr int kCodeRightMargin = 10;

// Property changes that only concern the view never change the script.
const std::set<QString>& viewOnlyProperties()
{
    // Built on the first call and shared afterwards. Names are compared exactly, and a property
    // absent from this set causes a regeneration when it changes while the panel is shown.
    static const std::set<QString> names{
        QStringLiteral("selected"), QStringLiteral("pos"),      QStringLiteral("width"),
        QStringLiteral("height"),   QStringLiteral("color"),    QStringLiteral("text_color"),
        QStringLiteral("disabled"), QStringLiteral("visible"),  QStringLiteral("layout_direction"),
    };
    return names;
}

// A final newline ends the last line and does not start another, so "a\nb" and "a\nb\n" both count
// as 2 lines.
int lineCount(const QString& script)
{
    if (script.isEmpty())
        return 0;
    return int(script.count(QLatin1Char('\n'))) + (script.endsWith(QLatin1Char('\n')) ? 0 : 1);
}

} // namespace

// Builds the editor and its button, then connects the graph's signals. m_graph and
// m_codeViewPanel, with its layout, must exist already. It is meant to run once: a second call
// would add another editor and double every connection.
void Plexora::initCodeView()
{
    auto* container = new QWidget(m_codeViewPanel);
    auto* grid = new QGridLayout(container);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    m_codeEditor = new code_editor::CodeViewEditor(container);
    m_codeEditor->setReadOnly(true);
    // setReadOnly() resets the interaction flags, so selection by keyboard has to be enabled after
    // it.
    m_codeEditor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_codeEditor->setPlaceholderText(QStringLiteral("The Python code generated from the graph will appear here."));
    m_codeEditor->setFont(theming::monospaceFont());
    const QString theme = theming::resolveThemeId(this, appContext());
    m_codeEditor->setStyleSheet(theming::codeEditorQss(theme));
    m_codeEditor->set_theme(theme);
    m_codeHighlighter = new code_coloring::PythonSyntaxHighlighter(m_codeEditor->document(), theme);
    grid->addWidget(m_codeEditor, 0, 0);

    m_copyCodeButton = new QToolButton(container);
    QIcon copyIcon = QIcon::fromTheme(QStringLiteral("edit-copy"));
    // Platforms without an icon theme give a null icon here; the style's standard icon then stands
    // in.
    if (copyIcon.isNull())
        copyIcon = style()->standardIcon(QStyle::SP_FileDialogContentsView);
    m_copyCodeButton->setIcon(copyIcon);
    m_copyCodeButton->setIconSize(QSize(kCopyIconSize, kCopyIconSize));
    m_copyCodeButton->setToolTip(QStringLiteral("Copy generated code (Ctrl+C)"));
    m_copyCodeButton->setCursor(Qt::PointingHandCursor);
    m_copyCodeButton->setAutoRaise(false);
    m_copyCodeButton->setFixedSize(kCopyButtonSize, kCopyButtonSize);
    m_copyCodeButton->setStyleSheet(theming::copyButtonQss(theming::resolveThemeId(this, appContext())));
    connect(m_copyCodeButton, &QToolButton::clicked, this, [this] {
        guarded("Plexora._on_copy_code", [&] { onCopyCode(); });
    });
    // The button shares cell 0,0 with the editor and so floats over its top right corner. The
    // raise() below keeps it above the text.
    grid->addWidget(m_copyCodeButton, 0, 0, Qt::AlignTop | Qt::AlignRight);
    m_copyCodeButton->setContentsMargins(0, 0, 0, 0);
    QMargins margins = grid->contentsMargins();
    margins.setRight(kCodeRightMargin);
    grid->setContentsMargins(margins);
    m_copyCodeButton->raise();

    auto* selectAll = new QShortcut(QKeySequence::SelectAll, m_codeEditor);
    // Limits the shortcut to the time the editor or a child of it has the focus, so that the same
    // keys keep their meaning on the canvas.
    selectAll->setContext(Qt::WidgetWithChildrenShortcut);
    connect(selectAll, &QShortcut::activated, m_codeEditor, &QPlainTextEdit::selectAll);
    auto* copy = new QShortcut(QKeySequence::Copy, m_codeEditor);
    copy->setContext(Qt::WidgetWithChildrenShortcut);
    // Goes through onCopyCode() and not the editor's own copy, because that takes the whole script
    // when nothing is selected.
    connect(copy, &QShortcut::activated, this, [this] { guarded("Plexora._on_copy_code", [&] { onCopyCode(); }); });

    m_codeViewPanel->layout()->addWidget(container);
    // The panel starts hidden, and onGraphChanged() makes no script until onToggleCodeView() shows
    // it.
    m_codeViewPanel->hide();

    // A null name stands for a structural change, which is never filtered; a property change
    // passes its name so that view-only ones can be dropped.
    auto changed = [this](const QString* name) {
        guarded("Plexora._on_graph_changed", [&] { onGraphChanged(name); });
    };
    m_graph->node_created.connect(this, [changed](nodegraph::BaseNode*) { changed(nullptr); });
    m_graph->nodes_deleted.connect(this, [changed](const QStringList&) { changed(nullptr); });
    m_graph->port_connected.connect(this, [changed](nodegraph::Port*, nodegraph::Port*) { changed(nullptr); });
    m_graph->port_disconnected.connect(this, [changed](nodegraph::Port*, nodegraph::Port*) { changed(nullptr); });
    m_graph->property_changed.connect(
        this, [changed](nodegraph::BaseNode*, const QString& name, const nodegraph::PropertyValue&) { changed(&name); });
    // A null node gives an empty list, which clears the marks.
    m_graph->node_selected.connect(this, [this](nodegraph::BaseNode* node) {
        guarded("Plexora._on_code_view_node_selected", [&] {
            if (!m_codeViewPanel->isHidden())
                highlightCodeForNodes(node ? std::vector<nodegraph::BaseNode*>{node}
                                           : std::vector<nodegraph::BaseNode*>{});
        });
    });
    m_graph->node_selection_changed.connect(
        this, [this](const std::vector<nodegraph::BaseNode*>& selected, const std::vector<nodegraph::BaseNode*>&) {
            guarded("Plexora._on_code_view_selection_changed", [&] { onCodeViewSelectionChanged(selected); });
        });
    m_codeNodeLineRanges.clear();
    m_codeViewGen = 0;
}

void Plexora::onGraphChanged(const QString* propertyName)
{
    if (propertyName && viewOnlyProperties().count(*propertyName))
        return;
    // isHidden() is true only after an explicit hide, so a panel inside a minimised window still
    // counts as shown and stays current.
    if (!m_codeViewPanel || m_codeViewPanel->isHidden())
        return;
    // A load changes the graph once per node and pipe: the script is made once, after it (by
    // the end of the load itself when it tells, as a session load does).
    if (nodegraph::GraphWork::active()) {
        // The flag lets a load queue one callback however many changes it makes. The generation is
        // taken at the first of them: if it was 7 and the load's own refresh has made it 8 by the
        // time the callback runs, the script is already new and nothing more is done.
        if (!std::exchange(m_codeRefreshHeld, true))
            nodegraph::GraphWork::whenDone(this, [this, generation = m_codeViewGen] {
                guarded("Plexora._refresh_code_view_after_load", [&] {
                    m_codeRefreshHeld = false;
                    if (generation == m_codeViewGen && !m_codeViewPanel->isHidden())
                        refreshCodeView();
                });
            });
        return;
    }
    refreshCodeView();
}

void Plexora::onCodeViewSelectionChanged(const std::vector<nodegraph::BaseNode*>& selected)
{
    if (m_codeViewPanel && !m_codeViewPanel->isHidden())
        highlightCodeForNodes(selected);
}

// Replaces the text and the node line ranges together, since ranges of an older script would mark
// the wrong lines. An exception does not leave this method; the panel shows it as text instead.
void Plexora::refreshCodeView()
{
    try {
        const nodegraph::PropertyValue session = m_graph->serialize_session();
        QMap<QString, std::pair<long, long>> ranges;
        QString script;
        {
            // The converter is declared after the lock, so it is also destroyed while the GIL is
            // still held.
            py::gil_scoped_acquire gil;
            script_bridge::GraphToCodeConverter converter;
            script = QString::fromStdString(converter.convertSession(session));
            for (const auto& [id, range] : converter.nodeLineRanges())
                ranges.insert(QString::fromStdString(id), range);
        }
        m_codeNodeLineRanges = ranges;
        m_codeEditor->setPlainText(script);
        statusBar()->showMessage(QStringLiteral("Generated %1 lines of Python code").arg(lineCount(script)));
        // Makes callbacks queued by earlier refreshes stale: after two refreshes in a row only the
        // second one marks lines.
        const int generation = ++m_codeViewGen;
        if (!m_codeViewPanel->isHidden())
            nodegraph::GraphWork::soon(this, [this, generation] {
                guarded("Plexora code view re-highlight", [&] {
                    if (generation != m_codeViewGen || m_codeViewPanel->isHidden())
                        return;
                    // The selection is read when the callback runs, not when it was queued, so the
                    // marks follow what is selected by then.
                    highlightCodeForNodes(m_graph->selected_nodes());
                });
            });
    } catch (...) {
        const std::string text = currentErrorText();
        log::error("Failed to generate code from graph: " + text);
        // Without ranges the error text gets no marks. The generation stays as it was, so a
        // re-highlight queued earlier may still run, but it finds no range and only clears.
        m_codeNodeLineRanges.clear();
        m_codeEditor->setPlainText(QStringLiteral("# Failed to generate code from the current graph:\n# ")
                                   + QString::fromStdString(text));
        statusBar()->showMessage(QStringLiteral("Failed to generate code"));
    }
}

// Looks the nodes up by id in the ranges of the last refresh. Null nodes, empty ids and nodes
// without lines in the script are skipped; if no range remains, the old marks are removed.
void Plexora::highlightCodeForNodes(const std::vector<nodegraph::BaseNode*>& nodes)
{
    if (!m_codeEditor)
        return;
    QList<QPair<int, int>> ranges;
    for (nodegraph::BaseNode* node : nodes) {
        const QString key = node ? node->id() : QString();
        if (key.isEmpty())
            continue;
        auto it = m_codeNodeLineRanges.constFind(key);
        if (it != m_codeNodeLineRanges.constEnd())
            ranges.append({int(it->first), int(it->second)});
    }
    if (ranges.isEmpty())
        m_codeEditor->clear_line_highlights();
    else
        m_codeEditor->highlight_line_ranges(ranges);
}

void Plexora::onToggleCodeView(bool checked)
{
    if (checked) {
        // The first showing gives the panel its share of the splitter (canvas 3 : code 2).
        auto* splitter = qobject_cast<QSplitter*>(m_codeViewPanel->parentWidget());
        // Must be read before show(), which resets it. Without this test, a repeated call with
        // true would override a splitter position the user has set.
        const bool wasHidden = m_codeViewPanel->isHidden();
        m_codeViewPanel->show();
        if (splitter && wasHidden) {
            // With sizes of 1000 and 0 the total is 1000, giving 600 for the canvas and 400 for
            // the code.
            const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
            splitter->setSizes({total * 3 / 5, total * 2 / 5});
        }
        m_toggleCodeButton->setText(QStringLiteral("Hide Code"));
        // Catches up with the graph changes that onGraphChanged() ignored while the panel was
        // hidden.
        refreshCodeView();
        return;
    }
    m_codeViewPanel->hide();
    m_toggleCodeButton->setText(QStringLiteral("Show Code"));
    if (m_codeEditor)
        m_codeEditor->clear_line_highlights();
}

QString Plexora::generatedCode()
{
    // Trimming makes a text of mere whitespace count as empty. The result therefore lacks outer
    // blank lines, unlike the text onCopyCode() takes from the view.
    QString code = m_codeEditor ? m_codeEditor->toPlainText().trimmed() : QString();
    if (code.isEmpty()) {
        refreshCodeView();
        code = m_codeEditor ? m_codeEditor->toPlainText().trimmed() : QString();
    }
    return code;
}

void Plexora::onCopyCode()
{
    if (!m_codeEditor)
        return;
    // QTextCursor separates the lines of a selection with U+2029, which other programs would not
    // read as line breaks.
    QString text = m_codeEditor->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n'));
    if (text.isEmpty())
        text = m_codeEditor->toPlainText();
    if (text.isEmpty()) {
        statusBar()->showMessage(QStringLiteral("Nothing to copy"));
        return;
    }
    QApplication::clipboard()->setText(text);
    statusBar()->showMessage(QStringLiteral("Code copied to clipboard"));
}

} // namespace plexora::ui
