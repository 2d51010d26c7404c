#pragma once
// ImageDisplay: shows the numpy array on its input "in" as a picture in the node: a grayscale or
// colour image, or a stack of them with a frame slider. Values arrive by push, and are pulled from
// upstream 100 ms after a pipe is connected and on Refresh. A display range maps element values
// to brightness: 0..255 at first, the data range of the first pulled image, the data range again
// on Auto. Window shows the current frame larger in a window of its own, which closes with the
// node. The info line "image_info" (saved with the session) describes the frame and data range.
//
// Data ranges leave out NaN and infinite elements, so such images still show with a finite
// range. Only the shown frame is converted, subsampled to the displayed size first.
//
// The node keeps the picture it shows and its frame: its widgets are made when it is first drawn
// in full or embedded, or by code that needs them (makeImageWidget, makeFrameSlider,
// makeControlPanel).
//
// Layouts: (H, W) gray; (H, W, C) with C in {1, 3, 4} one image (3 channels are shown in reverse
// order, 4 as RGBA); (N, H, W) with another last size, and (N, H, W, C), stacks of N frames.

#include "support/export.hpp"
#include "core/callableblock/value_protocol.hpp"
#include "core/stdblocks/builtin_node.hpp"
#include "core/stdblocks/image_display_widgets.hpp"

#include <QDialog>
#include <QImage>
#include <QPointer>

namespace nodegraph {
class NodeBaseWidget;
}

namespace plexora::stdblocks {

class PLEXORA_API ImageDisplay : public BuiltinNode, public callable::ValueReceiver {
public:
    static nodegraph::NodeType nodeType();
    static const QString& description();

    /// Whether an array is a stack of frames, and how many frames it has (1 for an image).
    static bool isImageStack(const pybind11::handle& array);
    static long long frameCount(const pybind11::handle& array);
    /// The (low, high) span usual for a dtype (anything numpy.dtype accepts): floats (0.0, 1.0),
    /// 1- and 2-byte integers their full range, wider integers the 4-byte range, any other kind
    /// (0, 255). The display range does not use it.
    static pybind11::tuple defaultRangeForDtype(const pybind11::handle& dtype);

    ImageDisplay();
    ~ImageDisplay() override;

    void updateInputWidget(const QString& portName, pybind11::object value) override;
    void on_input_connected(nodegraph::Port* in, nodegraph::Port* out) override;
    void on_input_disconnected(nodegraph::Port* in, nodegraph::Port* out) override;

    /// Refresh: pulls the upstream value and shows it.
    void updateDisplay();
    void onAutoRangeClicked();
    void onShowWindowClicked();
    void onFrameChanged(int frameIndex);

    /// Shows the current frame of `array` with its info line; failures end in the error state.
    void displayImage(const pybind11::object& array);
    /// One frame as an 8-bit image no larger than `maxSide`, through the display range.
    QImage numpyToQImage(const pybind11::object& frame, int maxSide);
    /// The largest side a picture gets: the picture widget's size times the screen's pixel
    /// ratio, or 2048 for the window.
    int displayMaxSide(bool forWindow = false) const;
    void showNoImage();
    void showError(const QString& message);

    pybind11::object imageData() const { return *m_imageData; }
    double dataMin() const { return m_dataMin; }
    double dataMax() const { return m_dataMax; }
    double displayMin() const { return m_displayMin; }
    double displayMax() const { return m_displayMax; }
    void setDisplayRange(double low, double high);
    int frameIndex() const { return m_frameIndex; }
    /// The picture, the frame slider and the buttons, each made now if it is not made
    /// (NodeBaseWidget::make): for code that needs the Qt widgets themselves.
    ImageDisplayWidget* makeImageWidget();
    FrameSliderPanel* makeFrameSlider();
    ImageDisplayControlPanel* makeControlPanel();
    QDialog* separateWindow() const { return m_window; }
    /// The window's picture, or null.
    ImageDisplayWidget* windowImageWidget() const { return m_windowImage; }

protected:
    QSet<QString> skippedWidgets() const override;

private:
    /// The frame `m_frameIndex` of a stack (clamped and stored back); an image itself.
    pybind11::object displayFrame(const pybind11::object& array);
    void syncFrameSlider(const pybind11::object& array);
    void setFrameSliderVisible(bool visible);
    /// Takes `array` as the held data and measures its finite range.
    void accept(const pybind11::object& array);
    pybind11::object normalizeToUint8(const pybind11::object& image) const;
    void showInWindow();

    Held<> m_imageData;
    double m_displayMin = 0.0;
    double m_displayMax = 255.0;
    double m_dataMin = 0.0;
    double m_dataMax = 255.0;
    int m_frameIndex = 0;
    PictureNodeWidget* m_picture = nullptr;
    FrameSliderNodeWidget* m_frameSliderWidget = nullptr;
    nodegraph::NodeBaseWidget* m_buttons = nullptr;
    QPointer<QDialog> m_window;
    QPointer<ImageDisplayWidget> m_windowImage;
};

} // namespace plexora::stdblocks
