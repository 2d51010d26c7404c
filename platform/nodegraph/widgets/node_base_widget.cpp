#include "nodegraph/widgets/node_base_widget.hpp"

#include <QLayout>
#include <stdexcept>

#include "nodegraph/widgets/node_group_box.hpp"
#include "common/guard.hpp"

namespace nodegraph {

NodeBaseWidget::NodeBaseWidget(QGraphicsItem* parent, const QString& name, const QString& label)
    : QGraphicsProxyWidget(parent)
    , m_name(name)
{
    m_groupBox = new NodeGroupBox(label);
    // Embedded widgets sit on the node's own painted body: no window background of their own.
    m_groupBox->setAttribute(Qt::WA_TranslucentBackground);
    setWidget(m_groupBox);
    // Rendering a widget through its proxy is the dearest part of a frame; keep the picture
    // until the widget changes.
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
}

QString NodeBaseWidget::get_label() const
{
    return m_groupBox->title();
}

void NodeBaseWidget::set_label(const QString& label)
{
    m_groupBox->setTitle(label);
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
    if (m_customWidget) {
        m_groupBox->layout()->removeWidget(m_customWidget);
        m_customWidget->deleteLater();
    }
    m_customWidget = widget;
    if (widget) {
        m_groupBox->layout()->addWidget(widget);
        // The frame is already embedded (and so counts as shown): a child added now stays
        // hidden unless shown explicitly.
        widget->show();
    }
    // The frame is not shown yet, so its layout would settle only on a later event: size it
    // now, so the node can lay itself out straight away.
    m_groupBox->layout()->activate();
    m_groupBox->adjustSize();
    resize(m_groupBox->size());
}

void NodeBaseWidget::on_value_changed()
{
    plexora::guarded("NodeBaseWidget::on_value_changed",
                     [this] { Q_EMIT value_changed(m_name, get_value()); });
}

} // namespace nodegraph
