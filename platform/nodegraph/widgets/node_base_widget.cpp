#include "nodegraph/widgets/node_base_widget.hpp"

#include <QApplication>
#include <QGraphicsScene>
#include <QLayout>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "nodegraph/view/node_item.hpp"
#include "nodegraph/widgets/node_group_box.hpp"
#include "nodegraph/widgets/widget_sizes.hpp"
#include "common/guard.hpp"

namespace nodegraph {

NodeBaseWidget::NodeBaseWidget(QGraphicsItem* parent, const QString& name, const QString& label)
    : QGraphicsProxyWidget(parent)
    , m_name(name)
    , m_label(label)
{
    // Rendering a widget through its proxy is the dearest part of a frame; keep the picture
    // until the widget changes.
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    const auto* node = qgraphicsitem_cast<const NodeItem*>(parent);
    if (!node || !node->building()) {
        build();
        setWidget(m_groupBox);
        return;
    }
    // Deferred: the frame is made when first needed, by the kind's own build or later
    // (buildLater), and is not styled or polished until it is embedded.
    m_deferred = true;
}

NodeBaseWidget::~NodeBaseWidget()
{
    // An embedded frame goes with the proxy; a deferred one belongs to nobody else.
    if (!isEmbedded())
        delete m_groupBox;
}

void NodeBaseWidget::build()
{
    if (m_groupBox)
        return;
    m_groupBox = new NodeGroupBox(m_label);
    m_released = false;
    // Embedded widgets sit on the node's own painted body: no window background of their own.
    m_groupBox->setAttribute(Qt::WA_TranslucentBackground);
    if (m_deferred && !isEmbedded())
        m_groupBox->deferLook(true);
    if (m_titleAlign)
        m_groupBox->setTitleAlign(*m_titleAlign);
    if (m_build)
        m_build();
    // A copy: an action may add another.
    const auto actions = m_whenBuilt;
    for (const auto& [key, action] : actions)
        action();
}

void NodeBaseWidget::buildLater(std::function<void()> build)
{
    m_build = std::move(build);
    if (m_groupBox)
        m_build();
}

void NodeBaseWidget::whenBuilt(const QString& key, std::function<void()> action)
{
    auto kept = m_whenBuilt.end();
    if (!key.isEmpty()) {
        kept = std::find_if(m_whenBuilt.begin(), m_whenBuilt.end(),
                            [&key](const auto& pending) { return pending.first == key; });
    }
    if (kept != m_whenBuilt.end())
        kept->second = std::move(action);
    else
        kept = m_whenBuilt.insert(m_whenBuilt.end(), {key, std::move(action)});
    if (m_groupBox) {
        // A copy: the action may add another, moving the one kept.
        const std::function<void()> now = kept->second;
        now();
    }
}

WidgetLife NodeBaseWidget::life() const
{
    if (isEmbedded())
        return WidgetLife::Embedded;
    if (m_groupBox)
        return WidgetLife::Made;
    return m_released ? WidgetLife::Released : WidgetLife::Planned;
}

bool NodeBaseWidget::mayRelease() const
{
    if (!isEmbedded() || !releasable() || m_inUse > 0 || QApplication::activePopupWidget() || isUnderMouse())
        return false;
    const QWidget* frame = widget();
    const auto inHere = [this, frame](const QWidget* other) { return other && (other == frame || frame->isAncestorOf(other)); };
    if (inHere(QApplication::focusWidget()) || inHere(QWidget::mouseGrabber()) || inHere(QWidget::keyboardGrabber()))
        return false;
    const QGraphicsScene* canvas = scene();
    if (!canvas)
        return true;
    // Embedded widgets take the keyboard focus and the mouse through their proxy (or a proxy of
    // their own popups, a child of it).
    const auto itemHere = [this](const QGraphicsItem* item) { return item && (item == this || isAncestorOf(item)); };
    return !itemHere(canvas->focusItem()) && !itemHere(canvas->mouseGrabberItem());
}

bool NodeBaseWidget::release()
{
    if (!mayRelease())
        return false;
    keepState();
    m_label = m_groupBox->title();
    const QSizeF kept = size();
    const QPointF place = pos();
    NodeGroupBox* frame = m_groupBox;
    setWidget(nullptr);
    m_groupBox = nullptr;
    m_customWidget = nullptr;
    m_deferred = true;
    m_released = true;
    // Out of the proxy, the frame would be a window of its own until it is freed: it stays
    // unshown, and nothing in it speaks to the node any more.
    frame->setAttribute(Qt::WA_DontShowOnScreen);
    frame->hide();
    frame->blockSignals(true);
    for (QObject* part : frame->findChildren<QObject*>())
        part->blockSignals(true);
    frame->deleteLater();
    // Made again at the size it had: the node keeps its layout.
    takeMeasuredSize(kept);
    setPos(place);
    return true;
}

NodeBaseWidget::InUse::InUse(NodeBaseWidget* widget)
    : m_widget(widget)
{
    if (m_widget)
        ++m_widget->m_inUse;
}

NodeBaseWidget::InUse::~InUse()
{
    // The holder may have deleted the widget (a node removed by its own button).
    if (m_widget)
        --m_widget->m_inUse;
}

NodeBaseWidget* NodeBaseWidget::holding(const QWidget* inner)
{
    const QWidget* frame = inner ? inner->window() : nullptr;
    return frame ? qobject_cast<NodeBaseWidget*>(frame->graphicsProxyWidget()) : nullptr;
}

bool NodeBaseWidget::sceneEvent(QEvent* event)
{
    const InUse handling(this);
    return QGraphicsProxyWidget::sceneEvent(event);
}

bool NodeBaseWidget::event(QEvent* event)
{
    const InUse handling(this);
    return QGraphicsProxyWidget::event(event);
}

QWidget* NodeBaseWidget::make()
{
    build();
    return m_customWidget;
}

void NodeBaseWidget::setTitleAlign(const QString& align)
{
    m_titleAlign = align;
    if (m_groupBox)
        m_groupBox->setTitleAlign(align);
}

void NodeBaseWidget::embed()
{
    if (isEmbedded())
        return;
    if (measuredInAnotherLook()) {
        // Its node measures it again as its build does, which embeds it or gives it the size an
        // identical widget was measured at in this look. A node being built measures its widgets
        // as its build ends.
        NodeItem* node = NodeItem::owning(this);
        if (node && !node->building())
            node->measureAgain();
        else
            m_measuredSize = false;
        if (isEmbedded())
            return;
    }
    // Embedding follows the frame's visibility; the proxy's own (proxy mode, collapsed
    // parameters) is what holds.
    const bool shown = parentItem() ? isVisibleTo(parentItem()) : isVisible();
    build();
    m_groupBox->deferLook(false);
    if (m_measuredSize) {
        // The node is laid out around this place and size: the frame takes the size, and the
        // proxy, which takes both from the frame, is put back in its place.
        const QPointF place = pos();
        m_groupBox->resize(size().toSize());
        setWidget(m_groupBox);
        setPos(place);
    } else {
        setWidget(m_groupBox);
        fitToFrame();
    }
    if (!shown) {
        setVisible(false);
        m_groupBox->hide();
    }
}

bool NodeBaseWidget::measuredInAnotherLook() const
{
    return m_measuredSize && !isEmbedded() && m_measuredLook != WidgetSizes::lookOf(*this);
}

void NodeBaseWidget::forgetSizeOfAnotherLook()
{
    if (measuredInAnotherLook())
        m_measuredSize = false;
}

void NodeBaseWidget::takeMeasuredSize(const QSizeF& size)
{
    if (isEmbedded())
        return;
    m_measuredSize = true;
    m_measuredLook = WidgetSizes::lookOf(*this);
    m_sizingDeferred = true;
    // Hints cached while the widget held its earlier size would bound the new one.
    QGraphicsLayoutItem::updateGeometry();
    resize(size);
    m_sizingDeferred = false;
    // Forget the hints the resize read: from now on they are the size just taken (the base's
    // own call: the widget's would resize again).
    QGraphicsLayoutItem::updateGeometry();
}

QSizeF NodeBaseWidget::sizeHint(Qt::SizeHint which, const QSizeF& constraint) const
{
    // A deferred widget holds the size it was given: Qt's own re-checks of the geometry leave
    // it be. Whoever changes the frame embeds it first (embed), and the frame decides again.
    if (!isEmbedded() && !m_sizingDeferred && which != Qt::MinimumDescent)
        return size();
    return QGraphicsProxyWidget::sizeHint(which, constraint);
}

void NodeBaseWidget::fitToFrame(FrameFit fit)
{
    if (!isEmbedded())
        return;
    // The input's hint follows its text, which neither the frame's layout nor this proxy's
    // cached hints know: drop them. The frame's layout would settle only on a later event:
    // settle it now and size the frame, so the node can lay itself out straight away.
    if (m_customWidget)
        m_customWidget->updateGeometry();
    QLayout* layout = m_groupBox->layout();
    layout->invalidate();
    layout->activate();
    if (fit == FrameFit::Window)
        m_groupBox->adjustSize();
    else
        m_groupBox->resize(m_groupBox->sizeHint());
    // The base's own call: the widget's would resize to the hints before the frame's size.
    QGraphicsLayoutItem::updateGeometry();
    resize(m_groupBox->size());
}

QString NodeBaseWidget::get_label() const
{
    return m_groupBox ? m_groupBox->title() : m_label;
}

void NodeBaseWidget::set_label(const QString& label)
{
    if (m_groupBox)
        m_groupBox->setTitle(label);
    else
        m_label = label;
}

QVariant NodeBaseWidget::get_value() const
{
    throw std::logic_error("NodeBaseWidget::get_value is not implemented for this widget kind");
}

void NodeBaseWidget::set_value(const QVariant&)
{
    throw std::logic_error("NodeBaseWidget::set_value is not implemented for this widget kind");
}

void NodeBaseWidget::set_custom_widget(QWidget* widget)
{
    if (m_customWidget == widget) {
        return;
    }
    build();
    if (m_customWidget) {
        m_groupBox->layout()->removeWidget(m_customWidget);
        m_customWidget->deleteLater();
    }
    m_customWidget = widget;
    if (widget) {
        m_groupBox->layout()->addWidget(widget);
        m_groupBox->holdPolishOf(widget);
        // An embedded frame counts as shown: a child added now stays hidden unless shown
        // explicitly. A deferred frame shows its children when it is embedded.
        if (isEmbedded())
            widget->show();
    }
    if (isEmbedded())
        fitToFrame();
}

void NodeBaseWidget::on_value_changed()
{
    plexora::guarded("NodeBaseWidget::on_value_changed",
                     [this] { Q_EMIT value_changed(m_name, get_value()); });
}

} // namespace nodegraph
