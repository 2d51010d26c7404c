#pragma once
// SafePropertiesBinWidget: the window's properties panel, the framework's properties bin with
// three additions:
//   1. before a node is shown, an empty "info" property is filled with the node class's
//      information text (text a node or the user set is never overwritten);
//   2. a node type whose editor cannot be built for want of an icon ("'icon'" in the error) is
//      logged as a warning and skipped, never breaking the panel;
//   3. the text editors of the node editor's "Info" tab get the host's docstring highlighter in
//      the current theme (one per text edit), and follow theme changes;
//   4. the panel is never narrower than its widest editor needs, and asks for the width the
//      editors would like, so no label or field of an editor is cut.
// Highlighters belong to their documents; the panel keeps guarded pointers and skips dead ones.

#include "support/export.hpp"

#include "nodegraph/widgets/properties_bin/properties_bin_widget.hpp"

#include <QPointer>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace plexora::ui {

class PLEXORA_API SafePropertiesBinWidget : public nodegraph::PropertiesBinWidget {
    Q_OBJECT
public:
    /// Gives the information text of a node's class; empty when nothing is known.
    using InfoTextSource = std::function<QString(const nodegraph::BaseNode&)>;

    explicit SafePropertiesBinWidget(nodegraph::NodeGraph& graph, QWidget* parent = nullptr);

    void add_node(nodegraph::BaseNode* node) override;
    void ensureNodeInfo(nodegraph::BaseNode* node);
    void enhanceInfoTab(nodegraph::BaseNode* node);
    /// Stores the theme for new highlighters and re-themes the live ones.
    void set_theme(const QString& theme = QStringLiteral("dark"));

    QString currentTheme() const { return m_currentTheme; }
    void setInfoTextSource(InfoTextSource source) { m_infoTextSource = std::move(source); }
    /// Keys of the highlighters made so far, in order ("<node id>_<text edit identity>").
    std::vector<QString> infoHighlighterKeys() const;

    QSize sizeHint() const override;

protected:
    /// The framework's own add_node (shows the node's editor).
    virtual void showNodeEditor(nodegraph::BaseNode* node);

private:
    /// Widest editor width by `measure` (a size hint), plus the list's frame and scroll bar.
    int editorsWidth(QSize (QWidget::*measure)() const) const;

    std::vector<std::pair<QString, QPointer<QObject>>> m_infoHighlighters;
    QString m_currentTheme = QStringLiteral("dark");
    InfoTextSource m_infoTextSource;
};

} // namespace plexora::ui
