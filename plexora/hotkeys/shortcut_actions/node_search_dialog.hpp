#pragma once
// The node search popup (command `add_node`, Tab on the canvas): a frameless popup centred over
// the editor window with a search line and up to five matching node types below it. Typing
// filters (node_search.hpp); Up and Down move through the rows without leaving the line; Return,
// or activating a row, creates that node at the centre of the canvas view and closes the popup.
// While node definitions load in the background, creation is refused with a message. An optional
// information panel beside the list shows the highlighted node type's documentation.

#include "hotkeys/shortcut_actions/node_search.hpp"

#include <QDialog>
#include <QStyledItemDelegate>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QVBoxLayout;

namespace nodegraph {
class NodeGraph;
}

namespace plexora::docs {
class BlockDocsPanel;
}

namespace plexora::hotkeys {

/// Opens the popup for `graph` and runs it modally.
void add_node(nodegraph::NodeGraph& graph);

/// Draws a row's rich text over the background the style paints for it.
class HtmlDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class NodeSearchDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 500;
    static constexpr int kRowsShown = 5;

    /// `withInfoPanel` false builds the popup without the documentation panel.
    NodeSearchDialog(nodegraph::NodeGraph& graph, QWidget* parent = nullptr, bool withInfoPanel = true);

    QLineEdit* line() const { return m_line; }
    QListWidget* list() const { return m_list; }
    plexora::docs::BlockDocsPanel* infoPanel() const { return m_infoPanel; }
    const node_search::Catalogue& catalogue() const { return m_catalogue; }
    QString theming() const { return m_theming; }

    /// Fills the list with the first five of `displays`, the first row current.
    void populateList(const QStringList& displays);
    /// The rich text of a row in the popup's theme.
    QString formatHtml(const QString& display) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onTextChanged(const QString& text);
    void onReturn();
    void onListActivated(QListWidgetItem* item);
    void createNode(const QString& display);
    void moveCurrentRow(int step);
    void updateInfoPanel(QListWidgetItem* item = nullptr);
    bool backgroundLoading() const;

    nodegraph::NodeGraph& m_graph;
    QVBoxLayout* m_outerLayout;
    QLineEdit* m_line;
    QListWidget* m_list;
    plexora::docs::BlockDocsPanel* m_infoPanel = nullptr; ///< a child of the popup, or none
    QString m_theming;
    node_search::Catalogue m_catalogue;
};

} // namespace plexora::hotkeys
