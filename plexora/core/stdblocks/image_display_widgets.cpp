/*
 * Draws a pixmap to fit its widget, and runs a frame slider and a row of three buttons that only
 * emit signals. The picture and the slider each have a node-side wrapper, whose constructor hands
 * buildLater a recipe for the Qt widgets. Until that recipe runs, calls on the wrapper are stored
 * as plain data, and the recipe puts that data into the new widget. Once built, the picture gets
 * each pixmap in addition to the stored copy, while the slider's panel alone holds the range and
 * frame.
 */
#include "core/stdblocks/image_display_widgets.hpp"

#include "core/stdblocks/button_row.hpp"

#include "nodegraph/widgets/node_group_box.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

namespace plexora::stdblocks {

// --- picture -----------------------------------------------------------------------------------

ImageDisplayWidget::ImageDisplayWidget(QWidget* parent, int minSide, int maxSide, const QString& background)
    : QWidget(parent)
    , m_background(background)
{
    if (minSide != 0)
        setMinimumSize(minSide, minSide);
    if (maxSide != 0)
        setMaximumSize(maxSide, maxSide);
}

QSize ImageDisplayWidget::sizeHint() const
{
    // Without a maximum set, Qt reports 16777215 here, so this test tells a limited widget from an
    // unlimited one. With the default sides 180 and 350 the hint is 180 x 180, and an unlimited
    // picture asks for 400 x 400.
    if (maximumWidth() < 100000) {
        const int side = std::max(minimumWidth(), kMinSide);
        return {side, side};
    }
    return {400, 400};
}

void ImageDisplayWidget::set_image(const QPixmap& pixmap)
{
    m_pixmap = pixmap.isNull() ? QPixmap() : pixmap;
    update();
}

void ImageDisplayWidget::clear()
{
    m_pixmap = QPixmap();
    update();
}

// Takes the smaller of the two side ratios, so the whole pixmap fits and keeps its proportions. A
// 640 x 480 pixmap in a 300 x 300 widget gets scale 0.46875, hence 300 x 225 at (0, 37).
QRect ImageDisplayWidget::targetRect() const
{
    const int w = width();
    const int h = height();
    if (m_pixmap.isNull() || w < 2 || h < 2 || m_pixmap.width() < 1 || m_pixmap.height() < 1)
        return {};
    const int pw = m_pixmap.width();
    const int ph = m_pixmap.height();
    const double scale = std::min(static_cast<double>(w) / pw, static_cast<double>(h) / ph);
    // Truncation could bring a thin image down to nothing: 1000 x 1 at scale 0.2 gives height 0,
    // raised here to 1 so that it stays visible.
    const int dw = std::max(1, static_cast<int>(pw * scale));
    const int dh = std::max(1, static_cast<int>(ph * scale));
    return {(w - dw) / 2, (h - dh) / 2, dw, dh};
}

void ImageDisplayWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (!painter.isActive())
        return;
    try {
        painter.fillRect(event->rect(), m_background);
        const QRect target = targetRect();
        if (!target.isEmpty()) {
            // Hard pixel edges: scaling happens only here, never by a rescaled copy.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawPixmap(target, m_pixmap);
        }
    } catch (...) {
        // A paint never fails outward; the background at least is drawn.
    }
}

// --- frame slider ------------------------------------------------------------------------------

FrameSliderPanel::FrameSliderPanel(QWidget* parent)
    : QWidget(parent)
    , m_slider(new QSlider(Qt::Horizontal))
    , m_valueLabel(new QLabel(QStringLiteral("0/0")))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 2, 5, 2);
    layout->setSpacing(6);
    auto* label = new QLabel(QStringLiteral("Frame"));
    label->setStyleSheet(QStringLiteral("QLabel { color: #ccc; }"));
    layout->addWidget(label);
    m_slider->setMinimum(0);
    m_slider->setMaximum(0);
    m_slider->setValue(0);
    m_slider->setMinimumWidth(100);
    m_slider->setMaximumHeight(22);
    connect(m_slider, &QSlider::valueChanged, this, &FrameSliderPanel::onSliderChanged);
    layout->addWidget(m_slider, 1);
    m_valueLabel->setMinimumWidth(44);
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_valueLabel->setStyleSheet(QStringLiteral("QLabel { color: #aaa; }"));
    layout->addWidget(m_valueLabel);
}

void FrameSliderPanel::onSliderChanged(int value)
{
    // Qt emits valueChanged for changes made by code too. The flag stops those here, so
    // frame_changed is not emitted for them.
    if (m_updating)
        return;
    m_valueLabel->setText(QStringLiteral("%1/%2").arg(value).arg(std::max(m_slider->maximum(), 0)));
    Q_EMIT frame_changed(value);
}

void FrameSliderPanel::set_frame_range(int frameCount, int current)
{
    const int n = std::max(1, frameCount);
    const int c = std::clamp(current, 0, n - 1);
    // The flag goes up before the maximum changes, because a shrinking range can move the slider's
    // value by itself. The slot then returns early, so the label is written here. A count of 5
    // with current 7 shows "4/4", and a count of 0 shows "0/0".
    m_updating = true;
    m_slider->setMaximum(n - 1);
    m_slider->setValue(c);
    m_valueLabel->setText(QStringLiteral("%1/%2").arg(c).arg(n - 1));
    m_updating = false;
}

void FrameSliderPanel::set_frame(int index)
{
    // Clamps to the range set so far, so for a longer stack set_frame_range has to come first.
    const int i = std::clamp(index, 0, std::max(m_slider->maximum(), 0));
    if (m_slider->value() != i) {
        m_updating = true;
        m_slider->setValue(i);
        m_updating = false;
    }
    m_valueLabel->setText(QStringLiteral("%1/%2").arg(i).arg(m_slider->maximum()));
}

// --- buttons -----------------------------------------------------------------------------------

ImageDisplayControlPanel::ImageDisplayControlPanel(QWidget* parent)
    : QWidget(parent)
    , m_autoRange(new QPushButton(QStringLiteral("Auto"), this))
    , m_refresh(new QPushButton(QStringLiteral("Refresh"), this))
    , m_showWindow(new QPushButton(QStringLiteral("Window"), this))
{
    // One sheet for the row: the buttons, made inside it, are styled by it once.
    setStyleSheet(nodeButtonRowStyleSheet());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 2, 5, 2);
    layout->setSpacing(5);
    m_autoRange->setMinimumWidth(45);
    m_autoRange->setMaximumWidth(60);
    for (QPushButton* button : {m_autoRange, m_refresh, m_showWindow}) {
        button->setMaximumHeight(22);
        layout->addWidget(button);
    }
    connect(m_autoRange, &QPushButton::clicked, this, [this] { Q_EMIT auto_range_clicked(); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { Q_EMIT refresh_clicked(); });
    connect(m_showWindow, &QPushButton::clicked, this, [this] { Q_EMIT show_window_clicked(); });
}

// --- on the node ---------------------------------------------------------------------------------

PictureNodeWidget::PictureNodeWidget(QGraphicsItem* parent, const QString& name)
    : NodeBaseWidget(parent, name, QString())
{
    // The recipe reads m_pixmap when it runs, not now, so the picture starts with the latest
    // image. The stretches on both sides keep it centred in a wider node.
    buildLater([this] {
        auto* container = new QWidget(groupBox());
        auto* centring = new QHBoxLayout(container);
        centring->setContentsMargins(0, 0, 0, 0);
        centring->addStretch();
        m_picture = new ImageDisplayWidget(container);
        m_picture->set_image(m_pixmap);
        centring->addWidget(m_picture);
        centring->addStretch();
        set_custom_widget(container);
    });
}

void PictureNodeWidget::set_image(const QPixmap& pixmap)
{
    m_pixmap = pixmap;
    if (m_picture)
        m_picture->set_image(pixmap);
}

int PictureNodeWidget::side() const
{
    // A kept side of 0 means that no made picture has been given back yet.
    if (!m_picture)
        return m_keptSide > 0 ? m_keptSide : ImageDisplayWidget::kMinSide;
    return std::max(m_picture->width(), m_picture->height());
}

// The side has to be read before the pointer is cleared, since side() answers from m_keptSide
// afterwards. With the pointer null, set_image only stores its pixmap.
void PictureNodeWidget::keepState()
{
    // The pixmap is kept all along; the side decides how finely the next image is drawn.
    m_keptSide = side();
    m_picture = nullptr;
}

FrameSliderNodeWidget::FrameSliderNodeWidget(QGraphicsItem* parent, const QString& name)
    : NodeBaseWidget(parent, name, QString())
{
    buildLater([this] {
        auto* made = new FrameSliderPanel(groupBox());
        // m_last is an index and the panel wants a count, hence the + 1: a last frame of 9 means
        // 10 frames.
        made->set_frame_range(m_last + 1, m_frame);
        connect(made, &FrameSliderPanel::frame_changed, this, &FrameSliderNodeWidget::frame_changed);
        set_custom_widget(made);
    });
}

QString FrameSliderNodeWidget::sizeKey() const
{
    // After the panel is made, m_last and m_frame are no longer updated, so the key takes the
    // label's text. Before that it forms the same text itself, such as "3/9".
    const FrameSliderPanel* made = panel();
    return sizeKeyOf({type_(), made ? made->valueLabel()->text() : QStringLiteral("%1/%2").arg(m_frame).arg(m_last)});
}

void FrameSliderNodeWidget::set_frame_range(int frameCount, int current)
{
    if (isBuilt()) {
        panel()->set_frame_range(frameCount, current);
        return;
    }
    m_last = std::max(1, frameCount) - 1;
    m_frame = std::clamp(current, 0, m_last);
}

void FrameSliderNodeWidget::set_frame(int index)
{
    if (isBuilt())
        panel()->set_frame(index);
    else
        m_frame = std::clamp(index, 0, m_last);
}

FrameSliderPanel* FrameSliderNodeWidget::panel() const
{
    // The cast gives null while there is no custom widget, which sizeKey relies on.
    return qobject_cast<FrameSliderPanel*>(get_custom_widget());
}

} // namespace plexora::stdblocks
