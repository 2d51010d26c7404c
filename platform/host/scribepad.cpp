/*
 * Provides a tabbed editor for scripts, which it hands on for running rather than running them
 * itself. The button and the shortcut both lead to runCurrent, which emits runRequested with the
 * selection or the whole text. Tabs are built in newTab, and setCode and insertCode open one first
 * when none is left. The theme is remembered so that tabs opened later match the existing ones.
 */
#include "host/scribepad.hpp"

#include "code_editor/code_view_editor.hpp"
#include "host/python_highlighter.hpp"
#include "host/scribepad_indent.hpp"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

Scribepad::Scribepad(QWidget* parent) : QWidget(parent), m_tabs(new QTabWidget), m_theme(QStringLiteral("dark"))
{
    m_tabs->setMovable(true);
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setDrawBase(false);

    auto* newButton = new QToolButton;
    newButton->setText(tr("+ New"));
    newButton->setToolTip(tr("New script tab"));
    auto* runButton = new QToolButton;
    runButton->setText(tr("▶ Run"));
    runButton->setToolTip(tr("Run the script (or the selection) in Kernelboard (Ctrl+Enter)"));

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 3, 6, 3);
    bar->addWidget(newButton);
    bar->addStretch(1);
    bar->addWidget(runButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(m_tabs, 1);

    // The lambda calls newTab with its default text instead of passing on the bool that clicked
    // carries.
    connect(newButton, &QToolButton::clicked, this, [this] { newTab(); });
    connect(runButton, &QToolButton::clicked, this, &Scribepad::runCurrent);
    auto* runShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // The shortcut acts only while the focus is in this widget or its children, which leaves
    // Ctrl+Enter free for other parts of the window.
    runShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(runShortcut, &QShortcut::activated, this, &Scribepad::runCurrent);
    newTab();
}

void Scribepad::newTab(const QString& code)
{
    auto* editor = new code_editor::CodeViewEditor;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(10);
    editor->setFont(mono);
    editor->setFrameShape(QFrame::NoFrame);
    editor->set_theme(m_theme);
    // The document is the highlighter's parent and deletes it; setTheme finds it again as the
    // document's child.
    new PythonHighlighter(editor->document(), m_theme);
    editor->setPlainText(code);
    editor->moveCursor(QTextCursor::End);
    ScribepadIndent::install(editor);
    // The number only goes up: after three tabs, closing the second still makes the next one
    // "Untitled 4".
    const int index = m_tabs->addTab(editor, tr("Untitled %1").arg(++m_untitled));
    // A plain "×" in the theme's colours instead of the style's bitmap.
    auto* close = new QToolButton;
    close->setText(QStringLiteral("×"));
    close->setToolTip(tr("Close this script"));
    close->setAutoRaise(true);
    close->setFixedSize(18, 18);
    close->setStyleSheet(QStringLiteral("QToolButton { padding: 0; border: none; }"));
    // Tabs can be moved and closed, so the index is looked up at the click; one captured here
    // could later point to another script.
    connect(close, &QToolButton::clicked, this, [this, editor] { closeTab(m_tabs->indexOf(editor)); });
    m_tabs->tabBar()->setTabButton(index, QTabBar::RightSide, close);
    m_tabs->setCurrentIndex(index);
    editor->setFocus();
}

code_editor::CodeViewEditor* Scribepad::currentEditor() const
{
    return qobject_cast<code_editor::CodeViewEditor*>(m_tabs->currentWidget());
}

code_editor::CodeViewEditor* Scribepad::ensureEditor()
{
    if (!currentEditor())
        newTab();
    return currentEditor();
}

void Scribepad::setCode(const QString& code)
{
    auto* editor = ensureEditor();
    // This replaces the current tab's text without asking, and setPlainText also clears the undo
    // history.
    editor->setPlainText(code);
    editor->moveCursor(QTextCursor::End);
}

// Inserts at the cursor and, as Qt's insertPlainText does, replaces a selection.
void Scribepad::insertCode(const QString& code) { ensureEditor()->insertPlainText(code); }

QString Scribepad::currentCode() const
{
    auto* editor = currentEditor();
    return editor ? editor->toPlainText() : QString();
}

int Scribepad::tabCount() const { return m_tabs->count(); }

void Scribepad::setTheme(const QString& theme)
{
    m_theme = theme;
    for (int i = 0; i < m_tabs->count(); ++i) {
        auto* editor = qobject_cast<code_editor::CodeViewEditor*>(m_tabs->widget(i));
        if (!editor)
            continue;
        editor->set_theme(theme);
        for (auto* highlighter : editor->document()->findChildren<PythonHighlighter*>())
            highlighter->set_theme(theme);
    }
}

void Scribepad::closeTab(int index)
{
    QWidget* page = m_tabs->widget(index);
    auto* editor = qobject_cast<code_editor::CodeViewEditor*>(page);
    // Scripts live only here: closing one with text asks first.
    if (editor && !editor->toPlainText().trimmed().isEmpty()
        && QMessageBox::question(this, tr("Close Script"),
                                 tr("Close \"%1\"? Its text will be lost.").arg(m_tabs->tabText(index)))
               != QMessageBox::Yes)
        return;
    m_tabs->removeTab(index);
    // removeTab takes the page out of the tab widget but does not delete it, so the editor is
    // deleted here together with its document.
    delete page;
}

void Scribepad::runCurrent()
{
    auto* editor = currentEditor();
    if (!editor)
        return;
    // Qt separates the lines of a selection with U+2029, which Python does not accept as a line
    // end, so they become newlines.
    QString code = editor->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n'));
    // A selection of nothing but white space counts as none, and the whole script is taken.
    if (code.trimmed().isEmpty())
        code = editor->toPlainText();
    if (!code.trimmed().isEmpty())
        Q_EMIT runRequested(code);
}

} // namespace orvane
