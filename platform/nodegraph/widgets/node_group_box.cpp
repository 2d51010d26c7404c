#include "nodegraph/widgets/node_group_box.hpp"

#include <QChildEvent>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <QVBoxLayout>

#include "nodegraph/widgets/widget_style.hpp"

namespace nodegraph {

NodeGroupBox::Hooks& NodeGroupBox::hooks()
{
    static Hooks instance{
        HookSlot<void(NodeGroupBox&, const QString&)>(&NodeGroupBox::defaultInit),
        HookSlot<void(NodeGroupBox&, const QString&)>(&NodeGroupBox::defaultSetTitle),
        HookSlot<void(NodeGroupBox&, const QString&)>(&NodeGroupBox::defaultSetTitleAlign),
    };
    return instance;
}

NodeGroupBox::NodeGroupBox(const QString& label, QWidget* parent)
    : QGroupBox(parent)
{
    hooks().init(*this, label);
}

void NodeGroupBox::setTitle(const QString& text)
{
    hooks().setTitle(*this, text);
}

void NodeGroupBox::setTitleAlign(const QString& align)
{
    if (m_lookDeferred) {
        m_deferredAlign = align;
        return;
    }
    hooks().setTitleAlign(*this, align);
}

void NodeGroupBox::deferLook(bool defer)
{
    if (m_lookDeferred == defer)
        return;
    m_lookDeferred = defer;
    if (defer) {
        holdPolishOf(this);
        return;
    }
    // Polishing is Qt's again: the proxy polishes the frame and all in it when it takes it.
    for (QWidget* child : findChildren<QWidget*>())
        child->removeEventFilter(this);
    if (!m_deferredAlign)
        return;
    const QString align = *m_deferredAlign;
    m_deferredAlign.reset();
    hooks().setTitleAlign(*this, align);
}

void NodeGroupBox::holdPolishOf(QWidget* widget)
{
    if (!m_lookDeferred || !widget)
        return;
    if (widget != this)
        widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool NodeGroupBox::event(QEvent* event)
{
    if (m_lookDeferred) {
        if (event->type() == QEvent::PolishRequest) {
            // The frame's request comes before those of the widgets made in it: from here on
            // they leave theirs too, however deep they sit.
            holdPolishOf(this);
            return true;
        }
        // A child made inside the frame (its own request is on its way).
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType())
                child->installEventFilter(this);
        }
    }
    return QGroupBox::event(event);
}

bool NodeGroupBox::eventFilter(QObject* watched, QEvent* event)
{
    if (m_lookDeferred && event->type() == QEvent::PolishRequest)
        return true;
    return QGroupBox::eventFilter(watched, event);
}

void NodeGroupBox::paintEvent(QPaintEvent* event)
{
    // Without a title there is nothing to draw; asking the style would have it work out (and
    // keep, per frame) the title's look all the same.
    if (title().isEmpty())
        return;
    if (!styleSheet().isEmpty()) {
        QGroupBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    option.subControls &= ~QStyle::SC_GroupBoxFrame;
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

void NodeGroupBox::defaultInit(NodeGroupBox& box, const QString& label)
{
    auto* layout = new QVBoxLayout(&box);
    layout->setSpacing(1);
    box.setFlat(true);
    widget_style::applyFrame(&box);
    box.setTitle(label);
    box.setTitleAlign(QStringLiteral("center"));
}

void NodeGroupBox::defaultSetTitle(NodeGroupBox& box, const QString& text)
{
    if (auto* layout = box.layout()) {
        layout->setContentsMargins(0, text.isEmpty() ? 0 : 2, 0, 0);
    }
    box.setQtTitle(text);
}

void NodeGroupBox::defaultSetTitleAlign(NodeGroupBox& box, const QString& align)
{
    Qt::Alignment alignment = Qt::AlignHCenter;
    if (align == QLatin1String("left")) {
        alignment = Qt::AlignLeft;
    } else if (align == QLatin1String("right")) {
        alignment = Qt::AlignRight;
    }
    box.setAlignment(alignment);
}

} // namespace nodegraph
