/*
 * Shows a node in the properties panel, then works on the editor that has appeared. add_node fills
 * an empty info text first, lets the framework build the editor, and only then measures widths and
 * calls enhanceInfoTab, since both need the finished editor. Two members carry state between
 * calls: enhanceInfoTab records the highlighters it makes in m_infoHighlighters, and set_theme
 * walks that record to recolour the live ones with m_currentTheme. Info text and highlighting are
 * extras whose standard exceptions end in a log line, while a failed editor build reaches the
 * caller unless its message contains 'icon'.
 */
#include "ui/canvas_window/safe_properties_bin.hpp"

#include "ui/canvas_window/host_highlighter.hpp"

#include "support/log.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/widgets/properties_bin/node_prop_editor_widget.hpp"

#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <stdexcept>

namespace plexora::ui {
namespace {

// Compared with the tab's text exactly, case included, so a renamed or translated tab would not be
// found.
const QString kInfoTab = QStringLiteral("Info");

std::string nameOf(const nodegraph::BaseNode& node) { return node.name().toStdString(); }

} // namespace

SafePropertiesBinWidget::SafePropertiesBinWidget(nodegraph::NodeGraph& graph, QWidget* parent)
    : PropertiesBinWidget(graph, parent)
{
}

void SafePropertiesBinWidget::showNodeEditor(nodegraph::BaseNode* node)
{
    // The qualified call goes straight to the base class. An unqualified add_node would dispatch
    // to the override below, which calls this method, and recurse without end.
    PropertiesBinWidget::add_node(node);
}

void SafePropertiesBinWidget::add_node(nodegraph::BaseNode* node)
{
    // The node is dereferenced before the try block, so callers must pass a non-null pointer.
    log::debug("Adding node " + nameOf(*node) + " (type: " + node->type_().toStdString() + ") to properties bin");
    try {
        ensureNodeInfo(node);
        showNodeEditor(node);
        // Measured after showNodeEditor, because the widths come from the cell widgets it puts in
        // the list. With no editors the result is 0, which sets no minimum.
        setMinimumWidth(editorsWidth(&QWidget::minimumSizeHint));
        updateGeometry();
        log::debug("Successfully added node " + nameOf(*node) + " to properties bin");
        enhanceInfoTab(node);
    } catch (const std::exception& error) {
        // The error is recognised by its message alone. On a match the remaining steps, from the
        // minimum width to the Info tab, are skipped for this node; other exceptions go on to the
        // caller unchanged.
        if (std::string(error.what()).find("'icon'") == std::string::npos)
            throw;
        log::warning("Node " + nameOf(*node) + " doesn't have icon() method, skipping icon display");
    }
}

void SafePropertiesBinWidget::ensureNodeInfo(nodegraph::BaseNode* node)
{
    try {
        // Text made of white space counts as empty: " \n" is filled in, while "a note" is kept.
        if (!node->has_property(QStringLiteral("info")) || !node->info().trimmed().isEmpty())
            return;
        const QString text = m_infoTextSource ? m_infoTextSource(*node) : QString();
        if (text.isEmpty())
            return;
        node->model().set_property(QStringLiteral("info"), nodegraph::fromQString(text));
        log::debug("Populated info for node " + nameOf(*node));
    } catch (...) {
        log::debug("Could not auto-populate info for node");
    }
}

void SafePropertiesBinWidget::enhanceInfoTab(nodegraph::BaseNode* node)
{
    // The factory is fetched anew on each call, so a highlighter that becomes available later is
    // used from the next node on.
    DocstringHighlighterFactory factory = docstringHighlighterFactory();
    if (!factory) {
        log::debug("DocstringHighlighter not available, skipping Info tab enhancement");
        return;
    }
    try {
        if (propList()->rowCount() == 0) {
            log::debug("No properties in the properties list");
            return;
        }
        auto* editor = qobject_cast<nodegraph::NodePropEditorWidget*>(propList()->cellWidget(0, 0));
        if (!editor) {
            log::debug("No property editor widget found");
            return;
        }
        QTabWidget* tabs = editor->tabWidget();
        if (!tabs) {
            log::debug("No tab widget found in property editor");
            return;
        }
        log::debug("Property editor has " + std::to_string(tabs->count()) + " tabs for node " + nameOf(*node));
        int infoIndex = -1;
        for (int i = 0; i < tabs->count(); ++i) {
            log::debug("Tab " + std::to_string(i) + ": '" + tabs->tabText(i).toStdString() + "'");
            if (tabs->tabText(i) == kInfoTab) {
                infoIndex = i;
                break;
            }
        }
        if (infoIndex < 0) {
            log::info("No Info tab found for node " + nameOf(*node));
            return;
        }
        log::info("Found Info tab for node " + nameOf(*node));
        QWidget* page = tabs->widget(infoIndex);
        if (!page) {
            log::warning("Info tab widget is None");
            return;
        }
        const QList<QTextEdit*> textEdits = page->findChildren<QTextEdit*>();
        log::info("Found " + std::to_string(textEdits.size()) + " QTextEdit widgets in Info tab");
        // Without a plain text edit the page may hold a custom widget that does its own colouring,
        // so its direct children are offered the theme instead. The loop below then has nothing to
        // do.
        if (textEdits.isEmpty()) {
            for (QObject* child : page->children())
                if (invokeSetTheme(child, m_currentTheme))
                    log::debug(std::string("Updated theme on custom widget: ") + child->metaObject()->className());
        }
        for (QTextEdit* textEdit : textEdits) {
            // A syntax highlighter is a child of the document it colours, so the document's
            // children show whether one is attached already, whoever made it.
            QTextDocument* document = textEdit->document();
            bool highlighted = false;
            if (document)
                for (QObject* child : document->children())
                    highlighted = highlighted || isDocstringHighlighter(child);
            if (highlighted) {
                log::debug("Text edit already has highlighter");
                continue;
            }
            // The text edit's address, written in decimal, tells apart several edits of one node:
            // node "n7" with an edit at address 4096 gives "n7_4096".
            const QString key = node->id() + QLatin1Char('_') + QString::number(reinterpret_cast<quintptr>(textEdit));
            const bool known = std::any_of(m_infoHighlighters.begin(), m_infoHighlighters.end(),
                                           [&](const auto& entry) { return entry.first == key; });
            if (known) {
                log::debug("Highlighter already exists for widget " + key.toStdString());
                continue;
            }
            QObject* highlighter = factory(document, m_currentTheme.toUtf8().constData());
            m_infoHighlighters.emplace_back(key, highlighter);
            log::info("\u2713 Added backup syntax highlighting to Info tab for node " + nameOf(*node));
        }
    } catch (const std::exception& error) {
        log::warning(std::string("Could not add syntax highlighting to Info tab: ") + error.what());
    }
}

void SafePropertiesBinWidget::set_theme(const QString& theme)
{
    // Stored before the loop, so highlighters that enhanceInfoTab makes later start in this theme
    // too.
    m_currentTheme = theme;
    for (const auto& [key, highlighter] : m_infoHighlighters)
        if (highlighter)
            invokeSetTheme(highlighter, theme);
}

int SafePropertiesBinWidget::editorsWidth(QSize (QWidget::*measure)() const) const
{
    const QTableWidget* list = propList();
    int widest = 0;
    for (int row = 0; row < list->rowCount(); ++row)
        if (const QWidget* editor = list->cellWidget(row, 0))
            widest = std::max(widest, (editor->*measure)().width());
    // No editor means no demand at all; adding the frame and scroll bar here would force a width
    // on an empty panel.
    if (widest == 0)
        return 0;
    // For example, a widest editor of 240, a frame of 1 and a scroll bar of 16 give 240 + 2 + 16 =
    // 258, so the editor still fits when the vertical scroll bar appears.
    return widest + 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
}

QSize SafePropertiesBinWidget::sizeHint() const
{
    QSize hint = PropertiesBinWidget::sizeHint();
    // Only ever raises the framework's hint: with a hint of 200 and editors needing 258 the result
    // is 258, with a hint of 300 it stays 300.
    hint.setWidth(std::max(hint.width(), editorsWidth(&QWidget::sizeHint)));
    return hint;
}

std::vector<QString> SafePropertiesBinWidget::infoHighlighterKeys() const
{
    std::vector<QString> keys;
    for (const auto& entry : m_infoHighlighters)
        keys.push_back(entry.first);
    return keys;
}

} // namespace plexora::ui
