#pragma once
// The seams between the graph model and its views.
//
// The model owns nodes, ports, properties, connections, selection state and undo. The views
// (node items, port items, pipes, the canvas viewer, embedded widgets) show it and turn user
// gestures into model edits. The model only knows these interfaces; the view side implements
// them and installs its ViewFactory once (`setViewFactory`). Without a factory the model runs
// headless: nodes have no view, the graph has no viewer, and embedded widgets are not made
// (their properties still are).
//
// Model -> view: the model calls NodeView / GraphView right after it changed, before it sends
// its public signals, and for every change (user edits, code, undo/redo, session loads).
// View -> model: the view calls the public model API (BaseNode::set_property, Port::connect_to,
// NodeGraph::applyViewSelection, NodeGraph::applyViewMoves, ...), which records undo steps.

#include "nodegraph/property_value.hpp"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QWidget;

namespace nodegraph {

class BaseNode;
class NodeGraph;
class NodeModel;
class Port;
class NodeItem;
class NodeViewer;
class PortItem;
class NodeBaseWidget;

enum class NodeViewKind {
    Node,     ///< an ordinary node
    Backdrop, ///< a frame drawn behind other nodes
};

enum class EmbeddedWidgetKind {
    LineEdit, ///< single-line text; value: text
    TextEdit, ///< multi-line plain text; value: text
    Button,   ///< push button; announces its value when clicked
    CheckBox, ///< value: bool
    ComboBox, ///< value: the chosen item text
    SpinBox,  ///< value: number
};

/// What a node asks of its view when it adds an embedded widget.
struct EmbeddedWidgetSpec {
    EmbeddedWidgetKind kind = EmbeddedWidgetKind::LineEdit;
    QString name;             ///< widget name = property name
    QString label;            ///< title above the widget
    PropertyValue value;      ///< initial value (text, bool, number)
    QString text;             ///< button / check box text
    QString placeholder_text; ///< line and text edits
    QString tooltip;
    QStringList items;        ///< combo box choices
};

/// The view of one node (implemented by the node item). Owned by its BaseNode; made in the
/// node's constructor, so nodes can build widgets before they are on a graph.
class NodeView {
public:
    virtual ~NodeView() = default;

    /// The graphics item (lives as long as this object).
    virtual NodeItem* item() = 0;

    /// A property of the node changed (any source): show the new value. Widgets named `name`
    /// take the value without announcing it again.
    virtual void propertyChanged(const QString& name, const PropertyValue& value) = 0;
    /// All properties may have changed (after a session load): show the model as it is.
    virtual void syncFromModel(const NodeModel& model) = 0;

    /// A port was added (at the end of its list): make its item, return it (may be null).
    virtual PortItem* addPort(Port& port) = 0;
    /// A port is about to be removed (its pipes are already gone).
    virtual void removePort(Port& port) = 0;
    /// A port's visibility or lock changed.
    virtual void portChanged(Port& port) = 0;
    /// While held, ports come and go without a layout each; releasing lays the node out once.
    /// Restoring thousands of stored ports holds it, so that loading stays linear.
    virtual void holdLayout(bool /*hold*/) {}
    /// The node's view is held from its construction until the node first enters the graph's
    /// view, so that building it costs one layout; this ends that hold. True when it laid the
    /// node out.
    virtual bool endBuildHold() { return false; }

    /// Makes an embedded widget, adds it below the existing ones and redraws the node. The
    /// widget's value_changed(name, value) must call BaseNode::set_property(name, value).
    virtual NodeBaseWidget* addEmbeddedWidget(const EmbeddedWidgetSpec& spec) = 0;
    /// Embedded widget by name (however it was added), or null.
    virtual NodeBaseWidget* embeddedWidget(const QString& name) const = 0;
    /// Names of the embedded widgets in their stacking order.
    virtual QStringList embeddedWidgetNames() const = 0;
    /// Takes the embedded widget of that name off the node and redraws it; a property of the
    /// same name stays (the node removes it from its model if it wants). False when absent.
    virtual bool removeEmbeddedWidget(const QString& name) = 0;

    /// Copies view-held state into the model (the framework's update_model).
    virtual void updateModel(NodeModel& model) = 0;
};

/// The graph's canvas (implemented by an adapter around NodeViewer). Owned by the NodeGraph.
/// The viewer widget may be reparented into a window and be destroyed with it: the adapter must
/// cope with that (hold it in a QPointer) and must take node items out of the scene before the
/// scene is destroyed, because node items belong to their nodes.
class GraphView {
public:
    virtual ~GraphView() = default;

    virtual NodeViewer* viewer() = 0;
    /// The canvas widget for layouts.
    virtual QWidget* widget() = 0;

    /// A node joined the graph (created, pasted, loaded, or back by undo): show its item.
    virtual void nodeAdded(BaseNode& node) = 0;
    /// A node is leaving the graph (it may come back by undo): hide its item, drop its pipes.
    virtual void nodeRemoved(BaseNode& node) = 0;
    /// A pipe appeared or disappeared.
    virtual void connectionAdded(Port& out, Port& in) = 0;
    virtual void connectionRemoved(Port& out, Port& in) = 0;

    /// Zoom relative to the default scale: 0 at default, < 0 zoomed out. The view owns limits.
    virtual double zoom() const = 0;
    virtual void setZoom(double zoom) = 0;
    virtual void resetZoom() = 0;
    virtual void fitToNodes(const std::vector<BaseNode*>& nodes) = 0;
    /// Where a node without a position goes (scene coordinates of its top-left corner).
    virtual QPointF freePosition() const = 0;

    virtual void setGridMode(int mode) = 0;            ///< a ViewerEnum GRID_DISPLAY_* value
    virtual void setPipeStyle(int style) = 0;          ///< a PipeLayoutEnum value
    virtual void setBackgroundColor(int r, int g, int b) = 0;
    virtual void setGridColor(int r, int g, int b) = 0;
    virtual void setLayoutDirection(int direction) = 0; ///< a LayoutDirectionEnum value

    /// Selected pipes as (output, input) pairs.
    virtual std::vector<std::pair<Port*, Port*>> selectedPipes() const = 0;
    /// Unselects every selected pipe.
    virtual void unselectPipes() {}

    /// While held (holds nest), a pipe made or redrawn is drawn once when the last hold ends: a
    /// load lays each node out more than once, and each layout redraws the node's pipes.
    virtual void holdPipeRedraws(bool /*hold*/) {}
    /// Held (holds nest) while many nodes leave at once: the canvas keeps an item index that
    /// takes many items out cheaply.
    virtual void holdForRemovals(bool /*hold*/) {}
    /// Held (holds nest) while many nodes come or go at once: the canvas reports the change of
    /// selection they make once, when the last hold ends, instead of at each node.
    virtual void holdSelectionReports(bool /*hold*/) {}
};

/// Holds a view's reports of the selection while it lives (GraphView::holdSelectionReports).
class SelectionReportHold {
public:
    explicit SelectionReportHold(GraphView* view)
        : m_view(view)
    {
        if (m_view)
            m_view->holdSelectionReports(true);
    }
    ~SelectionReportHold()
    {
        if (m_view)
            m_view->holdSelectionReports(false);
    }
    SelectionReportHold(const SelectionReportHold&) = delete;
    SelectionReportHold& operator=(const SelectionReportHold&) = delete;

private:
    GraphView* m_view;
};

/// Holds a view for the removal of many nodes while it lives (GraphView::holdForRemovals and
/// its selection reports).
class RemovalHold {
public:
    explicit RemovalHold(GraphView* view)
        : m_view(view)
        , m_reports(view)
    {
        if (m_view)
            m_view->holdForRemovals(true);
    }
    ~RemovalHold()
    {
        if (m_view)
            m_view->holdForRemovals(false);
    }
    RemovalHold(const RemovalHold&) = delete;
    RemovalHold& operator=(const RemovalHold&) = delete;

private:
    GraphView* m_view;
    SelectionReportHold m_reports;
};

/// Makes the views. Installed once by the view side.
class ViewFactory {
public:
    virtual ~ViewFactory() = default;
    virtual std::unique_ptr<NodeView> createNodeView(BaseNode& node, NodeViewKind kind) = 0;
    virtual std::unique_ptr<GraphView> createGraphView(NodeGraph& graph, QWidget* parent) = 0;
};

/// The installed factory, or null (headless).
ViewFactory* viewFactory();
/// Installs `factory` (not owned; null = headless) and returns the previous one.
ViewFactory* setViewFactory(ViewFactory* factory);

} // namespace nodegraph
