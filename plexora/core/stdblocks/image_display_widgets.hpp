#pragma once
// The image display node's widgets: the picture (one pixmap painted scaled to fit, nearest
// neighbour, centred; never rescaled on resize), the frame slider of an image stack, and the
// Auto / Refresh / Window buttons. They hold no image data: the node decides what they show.

#include "support/export.hpp"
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
    /// Sides 0 mean no limit (the separate window's picture).
    explicit ImageDisplayWidget(QWidget* parent = nullptr, int minSide = 180, int maxSide = 350,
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

} // namespace plexora::stdblocks
