#include "nodegraph/view/node_item.hpp"

#include <QFont>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHash>

#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/pipe_item.hpp"
#include "nodegraph/view/port_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"
#include "nodegraph/widgets/widget_sizes.hpp"

namespace nodegraph {

namespace {

QFont titleFont()
{
    QFont font;
    font.setPointSizeF(9.5);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont labelFont()
{
    QFont font;
    font.setPointSizeF(8.5);
    return font;
}

// Roughly how much of Qt's state of an item (which Qt keeps apart from the item) a frame reads.
constexpr std::size_t kItemStateBytes = 384;

void prefetchBytes(const void* start, std::size_t bytes)
{
    const auto* byte = static_cast<const char*>(start);
    for (std::size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(byte + offset);
}

// Holds parts of a node. The details item holds the ports and the two other holders: the title,
// title icon and port labels, which lie below everything else the node shows but its ports (and
// never under them), and the embedded widgets, which lie above its ports. The low-detail drawing
// hides them, and the details item with them: a frame with a thousand nodes far out then passes
// over one child per node (and its badges) instead of each of its parts. A hidden item is passed
// over at once, where a transparent one makes the scene look at each of its children first.
class NodePartsItem : public QGraphicsItem {
public:
    explicit NodePartsItem(QGraphicsItem* parent)
        : QGraphicsItem(parent)
    {
        setFlag(ItemHasNoContents, true);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
    void prefetchState() const { prefetchBytes(d_ptr.data(), kItemStateBytes); }
};

} // namespace

NodeItem::Hooks& NodeItem::hooks()
{
    static Hooks instance{
        decltype(Hooks::paint)(&NodeItem::defaultPaint),
        decltype(Hooks::drawNode)(&NodeItem::defaultDrawNode),
        decltype(Hooks::drawNodeHorizontal)(&NodeItem::defaultDrawNodeHorizontal),
        decltype(Hooks::calcSizeHorizontal)(&NodeItem::defaultCalcSizeHorizontal),
        decltype(Hooks::alignWidgetsHorizontal)(&NodeItem::defaultAlignWidgetsHorizontal),
        decltype(Hooks::alignWidgetsVertical)(&NodeItem::defaultAlignWidgetsVertical),
        decltype(Hooks::setProxyMode)(&NodeItem::defaultSetProxyMode),
        decltype(Hooks::autoSwitchMode)(&NodeItem::defaultAutoSwitchMode),
        decltype(Hooks::setIcon)(&NodeItem::defaultSetIcon),
    };
    return instance;
}

NodeItem::NodeItem(const QString& name, QGraphicsItem* parent)
    : AbstractNodeItem(name, parent)
    , m_details(new NodePartsItem(this))
    , m_texts(new NodePartsItem(m_details))
    , m_textItem(new QGraphicsSimpleTextItem(m_texts))
    , m_iconItem(new QGraphicsPixmapItem(m_texts))
    , m_widgetsItem(new NodePartsItem(m_details))
    , m_drawNodeHook([](NodeItem& item) { NodeItem::hooks().drawNode(item); })
{
    m_textItem->setFont(titleFont());
    m_textItem->setText(name);
    m_textItem->setBrush(text_color().toColor());
    m_textItem->setAcceptedMouseButtons(Qt::NoButton);
    m_iconItem->setTransformationMode(Qt::SmoothTransformation);
    m_iconItem->setVisible(false);
    m_iconItem->setZValue(3);
    m_widgetsItem->setZValue(4);
}

void NodeItem::prefetchForFrame(FramePrefetch step) const
{
    switch (step) {
    case FramePrefetch::Item:
        prefetchBytes(this, sizeof(NodeItem));
        break;
    case FramePrefetch::State:
        prefetchBytes(QGraphicsItem::d_ptr.data(), kItemStateBytes);
        __builtin_prefetch(m_details);
        break;
    case FramePrefetch::Details:
        static_cast<const NodePartsItem*>(m_details)->prefetchState();
        break;
    }
}

NodeItem::~NodeItem()
{
    // Leave the viewer while ports and widgets are still whole; they are child items and go
    // with the item, ports taking their pipes with them.
    if (NodeViewer* view = viewer()) {
        view->remove_node(this);
    }
}

void NodeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    hooks().paint(*this, painter, option, widget);
}

void NodeItem::set_name(const QString& name)
{
    AbstractNodeItem::set_name(name);
    m_textItem->setText(name);
    draw_node();
}

void NodeItem::set_text_color(const Rgba& color)
{
    AbstractNodeItem::set_text_color(color);
    const QColor text = color.toColor();
    m_textItem->setBrush(text);
    for (const auto& pair : m_inputItems) {
        pair.second->setBrush(text);
    }
    for (const auto& pair : m_outputItems) {
        pair.second->setBrush(text);
    }
}

PortItem* NodeItem::add_input(const QString& name, bool multiPort, bool displayName, bool locked)
{
    return addPort(PortTypeEnum::IN, name, multiPort, displayName, locked);
}

PortItem* NodeItem::add_output(const QString& name, bool multiPort, bool displayName, bool locked)
{
    return addPort(PortTypeEnum::OUT, name, multiPort, displayName, locked);
}

PortItem* NodeItem::addPort(int portType, const QString& name, bool multiPort, bool displayName,
                            bool locked)
{
    auto* port = new PortItem(this, name, portType, multiPort, displayName, locked);
    // Font first: each text set lays the text out again.
    auto* label = new QGraphicsSimpleTextItem(m_texts);
    label->setFont(labelFont());
    label->setText(name);
    label->setBrush(text_color().toColor());
    label->setAcceptedMouseButtons(Qt::NoButton);
    label->setVisible(displayName && !m_proxyMode);
    if (portType == PortTypeEnum::IN) {
        m_inputs.append(port);
        m_inputItems.append({port, label});
    } else {
        m_outputs.append(port);
        m_outputItems.append({port, label});
    }
    port->setVisible(true);
    return port;
}

void NodeItem::delete_input(PortItem* port)
{
    deletePort(port);
}

void NodeItem::delete_output(PortItem* port)
{
    deletePort(port);
}

void NodeItem::deletePort(PortItem* port)
{
    if (!port) {
        return;
    }
    auto& ports = port->port_type() == PortTypeEnum::IN ? m_inputs : m_outputs;
    auto& labels = port->port_type() == PortTypeEnum::IN ? m_inputItems : m_outputItems;
    ports.removeOne(port);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (labels[i].first == port) {
            delete labels[i].second;
            labels.removeAt(i);
            break;
        }
    }
    delete port;
}

QGraphicsSimpleTextItem* NodeItem::labelOf(const PortItem* port) const
{
    const auto& labels = port->port_type() == PortTypeEnum::IN ? m_inputItems : m_outputItems;
    for (const auto& pair : labels) {
        if (pair.first == port) {
            return pair.second;
        }
    }
    return nullptr;
}

void NodeItem::add_widget(NodeBaseWidget* widget)
{
    if (!widget) {
        return;
    }
    widget->setParentItem(m_widgetsItem);
    widget->setZValue(4);
    widget->setVisible(!m_proxyMode);
    const QString name = widget->get_name();
    for (auto& entry : m_widgets) {
        if (entry.first == name && entry.second != widget) {
            entry.second->deleteLater();
            entry.second->setVisible(false);
            entry.second = widget;
            return;
        }
        if (entry.second == widget) {
            return;
        }
    }
    m_widgets.append({name, widget});
}

NodeBaseWidget* NodeItem::get_widget(const QString& name) const
{
    for (const auto& entry : m_widgets) {
        if (entry.first == name) {
            return entry.second;
        }
    }
    return nullptr;
}

bool NodeItem::remove_widget(const QString& name)
{
    for (auto it = m_widgets.begin(); it != m_widgets.end(); ++it) {
        if (it->first != name) {
            continue;
        }
        NodeBaseWidget* widget = it->second;
        m_widgets.erase(it);
        widget->setVisible(false);
        widget->setParentItem(nullptr);
        if (QGraphicsScene* owner = widget->scene()) {
            owner->removeItem(widget);
        }
        widget->deleteLater();
        return true;
    }
    return false;
}

double NodeItem::titleHeight() const
{
    return m_textItem->boundingRect().height() + 8.0;
}

void NodeItem::set_widget_order(const QStringList& names)
{
    QList<NamedWidget> ordered;
    for (const QString& name : names) {
        for (const NamedWidget& entry : m_widgets) {
            if (entry.first == name && !ordered.contains(entry)) {
                ordered.append(entry);
            }
        }
    }
    for (const NamedWidget& entry : m_widgets) {
        if (!ordered.contains(entry)) {
            ordered.append(entry);
        }
    }
    m_widgets = ordered;
}

void NodeItem::draw_node()
{
    if (m_layoutHolds > 0) {
        m_layoutDue = true;
        return;
    }
    m_drawNodeHook(*this);
}

bool NodeItem::holdLayout(bool hold)
{
    if (hold) {
        ++m_layoutHolds;
        return false;
    }
    if (m_layoutHolds == 0 || --m_layoutHolds > 0 || !m_layoutDue)
        return false;
    m_layoutDue = false;
    // Placing a widget may restyle it (its frame's title alignment), which can change its size:
    // lay out again until the widgets keep their sizes, as the passes of an unheld build would.
    for (int pass = 0; pass < 3; ++pass) {
        const QList<QSizeF> before = widgetSizes();
        draw_node();
        if (widgetSizes() == before)
            break;
    }
    return true;
}

const NodeItem* NodeItem::owning(const QGraphicsItem* part)
{
    for (; part; part = part->parentItem()) {
        if (const auto* node = qgraphicsitem_cast<const NodeItem*>(part))
            return node;
    }
    return nullptr;
}

void NodeItem::beginBuild()
{
    m_building = true;
    holdLayout(true);
}

bool NodeItem::endBuild(bool noteSizes)
{
    if (!m_building)
        return false;
    QList<NodeBaseWidget*> deferred;
    // Widgets made on the node and not yet added to it are among its own children.
    for (QGraphicsItem* child : childItems() + m_widgetsItem->childItems()) {
        auto* widget = qobject_cast<NodeBaseWidget*>(child->toGraphicsObject());
        if (widget && !widget->isEmbedded())
            deferred.append(widget);
    }
    // The size each widget embedded here is first given.
    QHash<const NodeBaseWidget*, QSizeF> embeddedAt;
    for (NodeBaseWidget* widget : deferred) {
        // Sized already, by whoever fitted it while the node was built.
        if (widget->hasMeasuredSize())
            continue;
        const auto measured = get_widget(widget->get_name()) == widget
            ? WidgetSizes::find(WidgetSizes::keyOf(*widget)) : std::nullopt;
        if (measured) {
            widget->takeMeasuredSize(*measured);
        } else {
            widget->embed();
            embeddedAt.insert(widget, widget->size());
        }
    }
    m_building = false;
    bool laidOut = holdLayout(false);
    // An input embedded just now was sized before the layout gave its frame its final look
    // (the title's alignment). One that kept that size (a node may size its inputs itself as it
    // is laid out) is fitted again in that look, so it measures as it will after an edit.
    bool refitted = false;
    for (const auto& [name, widget] : m_widgets) {
        auto* line = qobject_cast<NodeLineEdit*>(widget);
        if (!line)
            continue;
        // Loaded or set while the node was built: the text it is sized for now.
        if (!line->isBuilt() || line->lineEdit())
            line->setFittedText(line->text());
        const auto first = embeddedAt.constFind(widget);
        if (first != embeddedAt.constEnd() && line->isEmbedded() && line->size() == *first) {
            const QSizeF before = line->size();
            line->fitToFrame();
            refitted = refitted || line->size() != before;
        }
    }
    if (refitted) {
        draw_node();
        laidOut = true;
    }
    for (const auto& [name, widget] : m_widgets) {
        if (noteSizes && widget->isEmbedded() && deferred.contains(widget))
            WidgetSizes::note(WidgetSizes::keyOf(*widget), widget->size());
    }
    return laidOut;
}

void NodeItem::measureAgain()
{
    beginBuild();
    for (const auto& [name, widget] : m_widgets)
        widget->forgetSizeOfAnotherLook();
    // A widget embedded and measured here, its frame styled at once, can come out smaller than
    // the same widget on a new node, whose frame is styled after it is measured.
    endBuild(false);
    // A new node is laid out once more as it joins the canvas, which fits its inputs to their
    // port rows: so is this one.
    draw_node();
}

void NodeItem::refitWidget(NodeLineEdit& widget)
{
    // An input not made yet knows its text too.
    if (m_building || (widget.isBuilt() && !widget.lineEdit()) || widget.text() == widget.fittedText())
        return;
    const QSizeF before = widget.size();
    const QString key = WidgetSizes::keyOf(widget);
    const QString refitKey = WidgetSizes::keyOf(widget, QStringLiteral("refitted from %1 at %2x%3")
                                                            .arg(widget.fittedText()).arg(before.width()).arg(before.height()));
    widget.setFittedText(widget.text());
    const bool deferred = !widget.isEmbedded();
    // The same text typed into many nodes nobody draws embeds the first one only.
    std::optional<QSizeF> known = deferred ? WidgetSizes::find(key) : std::nullopt;
    if (deferred && !known)
        known = WidgetSizes::find(refitKey);
    if (known) {
        widget.takeMeasuredSize(*known);
    } else {
        widget.embed();
        widget.fitToFrame();
    }
    // Laid out again in any case: a node that sizes its inputs itself as it is laid out reads
    // the hints dropped above.
    if (widget.size() != before || widget.isEmbedded())
        draw_node();
    if (deferred && widget.isEmbedded())
        WidgetSizes::note(refitKey, widget.size());
}

QList<QSizeF> NodeItem::widgetSizes() const
{
    QList<QSizeF> sizes;
    sizes.reserve(m_widgets.size());
    for (const auto& [name, widget] : m_widgets)
        sizes.append(widget->size());
    return sizes;
}

void NodeItem::set_layout_direction(int direction)
{
    m_layoutDirection = direction;
    draw_node();
}

void NodeItem::set_icon(const QString& path)
{
    hooks().setIcon(*this, path);
}

void NodeItem::set_proxy_mode(bool proxy)
{
    hooks().setProxyMode(*this, proxy);
}

void NodeItem::auto_switch_mode()
{
    hooks().autoSwitchMode(*this);
}

void NodeItem::redrawPipes()
{
    for (PortItem* port : m_inputs) {
        port->redraw_connected_pipes();
    }
    for (PortItem* port : m_outputs) {
        port->redraw_connected_pipes();
    }
}

void NodeItem::highlight_pipes(bool highlighted)
{
    for (const QList<PortItem*>* ports : {&m_inputs, &m_outputs}) {
        for (PortItem* port : *ports) {
            for (PipeItem* pipe : port->connected_pipes()) {
                pipe->set_highlighted(highlighted);
            }
        }
    }
}

} // namespace nodegraph
