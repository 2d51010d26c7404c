// The framework's own drawing of node items: the full look (rounded body, title band, border,
// selection and disabled looks), the low-detail proxy look, the switch between the two and the
// raster title icon.

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainterPath>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/view/look_pictures.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/port_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "common/guard.hpp"

namespace nodegraph {

namespace {

constexpr double kRadius = 5.0;
constexpr double kIconSize = 18.0;
// Hysteresis around the threshold, so a node at the limit does not flicker between modes.
constexpr double kEnterProxyFactor = 0.85;
constexpr double kLeaveProxyFactor = 1.15;
constexpr std::size_t kTitleShapesKept = 256;

int g_switchesAtOnce = 0;
QPointer<QGraphicsScene> g_indexedBeforeSwitching;

struct QueuedSwitch {
    QPointer<NodeItem> node;
    bool proxy;
};

std::vector<QueuedSwitch>& queuedSwitches()
{
    static std::vector<QueuedSwitch> switches;
    return switches;
}

void runQueuedSwitches()
{
    const std::vector<QueuedSwitch> switches = std::exchange(queuedSwitches(), {});
    // Thousands of nodes switch after a zoom out over them (hiding or showing each one's
    // ports, labels and widgets): long work, during which the window is answered. A field being
    // edited keeps its edit (no view is named).
    std::optional<GraphWork> hold;
    if (switches.size() >= GraphWork::kLongFromNodes) {
        hold.emplace(nullptr);
    }
    for (const QueuedSwitch& queued : switches) {
        if (!queued.node) {
            continue;
        }
        queued.node->setProxySwitchPending(false);
        if (queued.node->scene()) {
            plexora::guarded("NodeItem::set_proxy_mode", [&queued] { queued.node->set_proxy_mode(queued.proxy); });
        }
        GraphWork::answerWindowSystem();
    }
}

QColor titleBandColor(const QColor& body)
{
    return QColor(std::min(255, body.red() + 22), std::min(255, body.green() + 22),
                  std::min(255, body.blue() + 24), body.alpha());
}

// The low-detail look: a box in the title colour inside a border. A frame with every node in
// view paints a thousand of them, so they are filled rectangles, which the raster engine fills
// span by span, rather than a stroked outline. The border looks as the pen would draw it: at
// least one pixel wide and, where the pen is thinner than a pixel on screen, that much fainter.
// The painter is left as found.
void paintProxy(NodeItem& item, QPainter* painter)
{
    const QRectF rect = item.boundingRect();
    const bool selected = item.isSelected();
    QColor border = selected ? NodeEnum::SELECTED_BORDER_COLOR.toColor() : item.border_color().toColor();
    const QColor body = titleBandColor(item.color().toColor());
    const double penWidth = selected ? 2.0 : 1.0;
    const QTransform& world = painter->worldTransform();
    if (world.type() > QTransform::TxScale || world.m11() <= 0.0 || world.m22() <= 0.0) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setBrush(body);
        painter->setPen(QPen(border, penWidth));
        painter->drawRect(rect);
        painter->restore();
        return;
    }
    const double scale = std::sqrt(world.m11() * world.m22());
    border.setAlphaF(border.alphaF() * std::min(1.0, penWidth * scale));
    // Half the border's width on screen, in item units, on each side of the outline.
    const double onScreen = std::max(1.0, std::round(penWidth * scale));
    const double halfX = onScreen / world.m11() / 2.0;
    const double halfY = onScreen / world.m22() / 2.0;
    const QRectF outer = rect.adjusted(-halfX, -halfY, halfX, halfY);
    const QRectF inner = rect.adjusted(halfX, halfY, -halfX, -halfY);
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (body.alpha() == 255) {
        // The border over an opaque body is an opaque colour: the ring and then the inside.
        const double a = border.alphaF();
        const QColor ring = QColor::fromRgbF(body.redF() + (border.redF() - body.redF()) * a,
                                             body.greenF() + (border.greenF() - body.greenF()) * a,
                                             body.blueF() + (border.blueF() - body.blueF()) * a);
        painter->fillRect(outer, ring);
        if (inner.isValid()) {
            painter->fillRect(inner, body);
        }
    } else {
        painter->fillRect(outer, body);
        if (!inner.isValid()) {
            painter->fillRect(outer, border);
        } else {
            painter->fillRect(QRectF(outer.left(), outer.top(), outer.width(), inner.top() - outer.top()), border);
            painter->fillRect(QRectF(outer.left(), inner.bottom(), outer.width(), outer.bottom() - inner.bottom()),
                              border);
            painter->fillRect(QRectF(outer.left(), inner.top(), inner.left() - outer.left(), inner.height()), border);
            painter->fillRect(QRectF(inner.right(), inner.top(), outer.right() - inner.right(), inner.height()), border);
        }
    }
    painter->setRenderHint(QPainter::Antialiasing, antialiased);
}

// The title band's outline: rounded on top, square where it meets the body. Nodes of a kind share
// their size, so the outline (a path union, costly to work out) is kept per size; the few sizes
// of a session fit, and the store starts afresh should it ever grow large.
QPainterPath titleBandShape(const QRectF& rect, double band)
{
    static std::map<std::array<double, 4>, QPainterPath> shapes;
    const std::array<double, 4> key{rect.x(), rect.y(), rect.width(), band};
    if (const auto found = shapes.find(key); found != shapes.end()) {
        return found->second;
    }
    QPainterPath title;
    title.addRoundedRect(QRectF(rect.x(), rect.y(), rect.width(), band), kRadius, kRadius);
    QPainterPath square;
    square.addRect(QRectF(rect.x(), rect.y() + band / 2.0, rect.width(), band / 2.0));
    if (shapes.size() >= kTitleShapesKept) {
        shapes.clear();
    }
    return shapes.emplace(key, title.united(square)).first->second;
}

void paintFull(NodeItem& item, QPainter* painter, double lod)
{
    const QRectF rect = item.boundingRect();
    const QColor body = item.color().toColor();
    painter->setRenderHint(QPainter::Antialiasing, lod > 0.3);

    // Soft shadow lifts the node off the grid.
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 70));
    painter->drawRoundedRect(rect.translated(1.5, 2.5), kRadius, kRadius);

    painter->setBrush(body);
    painter->drawRoundedRect(rect, kRadius, kRadius);

    // Title band: rounded on top, square where it meets the body.
    const double band = item.titleHeight();
    if (item.layout_direction() == LayoutDirectionEnum::HORIZONTAL && band < rect.height()) {
        painter->setBrush(titleBandColor(body));
        painter->drawPath(titleBandShape(rect, band));
        painter->setPen(QPen(QColor(0, 0, 0, 90), 1.0));
        painter->drawLine(QPointF(rect.left() + 1, band), QPointF(rect.right() - 1, band));
    }

    if (item.isSelected()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(NodeEnum::SELECTED_COLOR.toColor());
        painter->drawRoundedRect(rect, kRadius, kRadius);
    }

    if (item.disabled()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 110));
        painter->drawRoundedRect(rect, kRadius, kRadius);
        QPen cross(QColor(210, 70, 60, 150), 2.0);
        painter->setPen(cross);
        painter->drawLine(rect.topLeft() + QPointF(4, 4), rect.bottomRight() - QPointF(4, 4));
        painter->drawLine(rect.topRight() + QPointF(-4, 4), rect.bottomLeft() + QPointF(4, -4));
    }

    const bool selected = item.isSelected();
    QPen border(selected ? NodeEnum::SELECTED_BORDER_COLOR.toColor()
                         : item.border_color().toColor(),
                selected ? 1.8 : 1.1);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(border);
    painter->drawRoundedRect(rect, kRadius, kRadius);
}

/// Everything paintFull reads of the item, as bytes.
QByteArray fullLook(NodeItem& item)
{
    const QRectF rect = item.boundingRect();
    return look_pictures::bytesOf(rect.x(), rect.y(), rect.width(), rect.height(), item.titleHeight(),
                                  item.color().toColor().rgba(), item.border_color().toColor().rgba(),
                                  item.layout_direction() == LayoutDirectionEnum::HORIZONTAL, item.isSelected(),
                                  item.disabled());
}

} // namespace

void NodeItem::defaultPaint(NodeItem& item, QPainter* painter,
                            const QStyleOptionGraphicsItem* option, QWidget*)
{
    item.auto_switch_mode();
    // Drawn as it is about to be: a zoom out leaves thousands of nodes switching, and the
    // frame meanwhile need not draw their full looks nor their parts.
    if (item.proxyMode() || item.switchingToProxy()) {
        paintProxy(item, painter);
        return;
    }
    painter->save();
    const double lod = option->levelOfDetailFromTransform(painter->worldTransform());
    // The shadow lies 1.5 x 2.5 below the body and the border's pen half its width outside it.
    const QRectF area = item.boundingRect().adjusted(-1.0, -1.0, 2.5, 3.5);
    if (!look_pictures::draw(painter, area, fullLook(item),
                             [&item, lod](QPainter& onPicture) { paintFull(item, &onPicture, lod); }))
        paintFull(item, painter, lod);
    painter->restore();
}

void NodeItem::defaultSetProxyMode(NodeItem& item, bool proxy)
{
    if (proxy == item.proxyMode()) {
        return;
    }
    item.setProxyModeFlag(proxy);
    const bool full = !proxy;
    if (full) {
        item.setFlag(QGraphicsItem::ItemContainsChildrenInShape, false);
    }
    item.textItem()->setVisible(full);
    for (const auto& [port, label] : item.inputItems()) {
        label->setVisible(full && port->isVisibleTo(item.detailsItem()) && port->display_name());
    }
    for (const auto& [port, label] : item.outputItems()) {
        label->setVisible(full && port->isVisibleTo(item.detailsItem()) && port->display_name());
    }
    item.textsItem()->setVisible(full);
    // A widget hidden for good (collapsed parameters) stays hidden: the layout pending below
    // counts the widgets shown.
    for (const auto& [name, widget] : item.widgets()) {
        widget->setVisible(full && !widget->forceHidden());
    }
    item.widgetsItem()->setVisible(full);
    // The ports and badges go with the item holding them: the ports keep their place and stay
    // shown (pipes follow them) but are neither drawn nor found under the mouse.
    item.detailsItem()->setVisible(full);
    // Any other item put on the node itself stays where it is but is not drawn: a transparent
    // item is passed over before the scene works out its place on screen.
    for (QGraphicsItem* child : item.childItems()) {
        if (child != item.detailsItem())
            child->setOpacity(full ? 1.0 : 0.0);
    }
    // With nothing of its own drawn, no child needs looking at where the node itself is not:
    // a search for the items under the mouse passes over the children of every other node (a
    // thousand nodes in view, a dozen children each, at every mouse move).
    if (proxy) {
        item.setFlag(QGraphicsItem::ItemContainsChildrenInShape, true);
    }
    if (full && item.layoutPending()) {
        item.draw_node();
    }
    if (NodeViewer* view = full ? item.viewer() : nullptr) {
        view->forgetDrawingModes();
    }
    item.update();
}

void NodeItem::defaultAutoSwitchMode(NodeItem& item)
{
    const NodeViewer* view = item.viewer();
    if (!view) {
        return;
    }
    const double onScreen = view->transform().m11() * item.boundingRect().width();
    if (onScreen <= 0.0) {
        return;
    }
    const double threshold = item.proxyModeThreshold() > 0 ? item.proxyModeThreshold() : 70.0;
    const bool current = item.proxyMode();
    const double limit = threshold * (current ? kLeaveProxyFactor : kEnterProxyFactor);
    const bool wanted = onScreen < limit;
    if (wanted == current || item.proxySwitchPending()) {
        return;
    }
    item.switchModeSoon(wanted);
}

NodeItem::SwitchAtOnce::SwitchAtOnce(QGraphicsScene* scene)
{
    if (g_switchesAtOnce++ == 0) {
        g_indexedBeforeSwitching = scene;
    }
}

NodeItem::SwitchAtOnce::~SwitchAtOnce()
{
    if (--g_switchesAtOnce == 0) {
        g_indexedBeforeSwitching = nullptr;
    }
}

void NodeItem::switchModeSoon(bool proxy)
{
    if (g_switchesAtOnce > 0) {
        // Qt brings its index up to date before it searches it.
        if (const QPointer<QGraphicsScene> scene = std::exchange(g_indexedBeforeSwitching, nullptr)) {
            scene->items(QPointF());
        }
        set_proxy_mode(proxy);
        return;
    }
    // Showing and hiding children while the scene paints its item list is unsafe.
    setProxySwitchPending(true);
    m_proxySwitchTarget = proxy;
    if (queuedSwitches().empty()) {
        GraphWork::soon(nullptr, &runQueuedSwitches);
    }
    queuedSwitches().push_back({this, proxy});
}

void NodeItem::defaultSetIcon(NodeItem& item, const QString& path)
{
    item.setIconPath(path);
    QPixmap pixmap;
    if (!path.isEmpty() && pixmap.load(path)) {
        // Nodes of one type share the scaled picture instead of each holding a copy; the key
        // follows the loaded picture, so a changed file scales afresh.
        const QString key = QStringLiteral("nodegraph_title_icon_%1").arg(pixmap.cacheKey());
        QPixmap scaled;
        if (!QPixmapCache::find(key, &scaled)) {
            scaled = pixmap.scaledToHeight(static_cast<int>(kIconSize), Qt::SmoothTransformation);
            QPixmapCache::insert(key, scaled);
        }
        pixmap = scaled;
    }
    item.iconItem()->setPixmap(pixmap);
    // Far out it is hidden with the title, in the item holding both.
    item.iconItem()->setVisible(!pixmap.isNull());
    item.draw_node();
}

} // namespace nodegraph
