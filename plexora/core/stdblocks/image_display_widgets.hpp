#pragma once
// The image display node's widgets: the picture (one pixmap painted scaled to fit, nearest
// neighbour, centred; never rescaled on resize), the frame slider of an image stack, and the
// Auto / Refresh / Window buttons (one style sheet on their row). They hold no image data: the
// node decides what they show.
//
// On its node, the picture and the frame slider are node widgets that keep what they show (the
// pixmap; the frame range and frame) as plain data and make their Qt widgets only when first
// drawn, embedded or made (NodeBaseWidget::make), as the button row does: a node never drawn in
// full has no Qt widgets, and shows what it was given meanwhile once it is drawn.

#include "support/export.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <QColor>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

namespace plexora::stdblocks {

class PLEXORA_API ImageDisplayWidget : public QWidget {
    Q_OBJECT
public:
    /// The node's picture's smallest side.
    static constexpr int kMinSide = 180;

    /// Sides 0 mean no limit (the separate window's picture).
    explicit ImageDisplayWidget(QWidget* parent = nullptr, int minSide = kMinSide, int maxSide = 350,
                                const QString& background = QStringLiteral("#2a2a2a"));

    QSize sizeHint() const override;
    /// Shows that very pixmap; a null one shows nothing.
    void set_image(const QPixmap& pixmap);
    void clear();
    const QPixmap& pixmap() const { return m_pixmap; }
    /// Where the pixmap is drawn in a widget of this size (empty when nothing is drawn).
    QRect targetRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
    QPixmap m_pixmap;
};

class PLEXORA_API FrameSliderPanel : public QWidget {
    Q_OBJECT
public:
    explicit FrameSliderPanel(QWidget* parent = nullptr);

    /// Frames 0 .. n-1 (at least one), `current` clamped into them; announces nothing.
    void set_frame_range(int frameCount, int current = 0);
    /// Selects `index` (clamped); announces nothing.
    void set_frame(int index);
    QSlider* slider() const { return m_slider; }
    QLabel* valueLabel() const { return m_valueLabel; }

Q_SIGNALS:
    /// The frame the user chose.
    void frame_changed(int index);

private:
    void onSliderChanged(int value);

    bool m_updating = false;
    QSlider* m_slider;
    QLabel* m_valueLabel;
};

class PLEXORA_API ImageDisplayControlPanel : public QWidget {
    Q_OBJECT
public:
    explicit ImageDisplayControlPanel(QWidget* parent = nullptr);

    QPushButton* autoRangeButton() const { return m_autoRange; }
    QPushButton* refreshButton() const { return m_refresh; }
    QPushButton* showWindowButton() const { return m_showWindow; }

Q_SIGNALS:
    void auto_range_clicked();
    void refresh_clicked();
    void show_window_clicked();

private:
    QPushButton* m_autoRange;
    QPushButton* m_refresh;
    QPushButton* m_showWindow;
};

/// The picture on its node (widget "image_display"): the pixmap is kept here until the
/// ImageDisplayWidget is made, and while it is given back once well out of view.
class PLEXORA_API PictureNodeWidget : public nodegraph::NodeBaseWidget {
    Q_OBJECT
public:
    PictureNodeWidget(QGraphicsItem* parent, const QString& name);

    QString type_() const override { return QStringLiteral("ImageDisplayNodeWidget"); }
    /// Every picture has one size.
    QString sizeKey() const override { return type_(); }

    /// Shows that very pixmap; a null one shows nothing.
    void set_image(const QPixmap& pixmap);
    void clear() { set_image(QPixmap()); }
    const QPixmap& pixmap() const { return m_pixmap; }
    /// The picture's longer side: its size once made (kept while it is given back), its
    /// smallest before.
    int side() const;
    /// The picture, or null while it is not made (NodeBaseWidget::make).
    ImageDisplayWidget* picture() const { return m_picture; }

protected:
    bool givesWidgetsBack() const override { return true; }
    void keepState() override;

private:
    QPixmap m_pixmap;
    ImageDisplayWidget* m_picture = nullptr;
    /// The made picture's longer side, kept while it is given back.
    int m_keptSide = 0;
};

/// The frame slider on its node (widget "frame_slider"): its range and frame are kept here until
/// the FrameSliderPanel is made.
class PLEXORA_API FrameSliderNodeWidget : public nodegraph::NodeBaseWidget {
    Q_OBJECT
public:
    FrameSliderNodeWidget(QGraphicsItem* parent, const QString& name);

    QString type_() const override { return QStringLiteral("FrameSliderNodeWidget"); }
    /// The panel's size follows its frame text.
    QString sizeKey() const override;

    /// As FrameSliderPanel's.
    void set_frame_range(int frameCount, int current = 0);
    void set_frame(int index);
    /// The panel, or null while it is not made (NodeBaseWidget::make).
    FrameSliderPanel* panel() const;

Q_SIGNALS:
    /// The frame the user chose.
    void frame_changed(int index);

private:
    /// The last frame and the frame shown, until the panel is made.
    int m_last = 0;
    int m_frame = 0;
};

} // namespace plexora::stdblocks
