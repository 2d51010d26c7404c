/*
 * Turns the numpy array on the node's input into a picture on the node and, on request, in a
 * separate window. Arrays arrive either pushed through updateInputWidget or pulled from the
 * connected node by updateDisplay; both check the dimensions, have accept store and measure the
 * array, then call displayImage to pick a frame, scale it to bytes and draw it. The stored array,
 * the frame index and the display range are shared by these paths, so a slider move can redraw
 * without reading the input again. The data range is measured from the array, while the display
 * range decides what becomes black and white.
 */
#include "core/stdblocks/image_display_node.hpp"

#include "core/stdblocks/image_display_widgets.hpp"

#include "core/callableblock/control_panel.hpp"

#include "nodegraph/port.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <pybind11/numpy.h>

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace py = pybind11;

namespace plexora::stdblocks {

namespace {

const QString kInfo = QStringLiteral("image_info");

// Python keeps imported modules in sys.modules, so calling this repeatedly costs little more than
// a lookup. The caller must hold the GIL.
py::module_ numpy()
{
    return py::module_::import("numpy");
}

// Uses Python's own format rules, so ".3g" turns 0.12345 into "0.123". The caller must hold the
// GIL.
std::string format(double value, const char* spec)
{
    return py::str(py::module_::import("builtins").attr("format")(value, spec)).cast<std::string>();
}

std::string shapeText(const py::handle& array)
{
    return pyStr(array.attr("shape"));
}

/// A copy of `pixels` (H x W x C bytes, rows contiguous) in an image that owns its buffer.
QImage ownedImage(const py::array_t<std::uint8_t, py::array::c_style>& pixels, QImage::Format format)
{
    // numpy orders the shape as rows, then columns, while QImage takes width first.
    const int height = static_cast<int>(pixels.shape(0));
    const int width = static_cast<int>(pixels.shape(1));
    const qsizetype sourceRow = pixels.ndim() > 1 ? pixels.strides(0) : 0;
    QImage image(width, height, format);
    if (!image.isNull()) {
        const auto* source = pixels.data();
        const qsizetype targetRow = image.bytesPerLine();
        // QImage pads each row to a multiple of four bytes, numpy does not. A grey row 640 pixels
        // wide is 640 bytes on both sides and the block is copied at once; an RGB row 5 pixels
        // wide is 15 bytes in numpy and 16 in the image, so it must go row by row or the picture
        // would shear.
        if (targetRow == sourceRow) {
            std::memcpy(image.bits(), source, static_cast<std::size_t>(sourceRow) * height);
        } else {
            const qsizetype row = std::min(targetRow, sourceRow);
            for (int y = 0; y < height; ++y)
                std::memcpy(image.scanLine(y), source + y * sourceRow, static_cast<std::size_t>(row));
        }
        return image;
    }
    // Reached when the image could not be allocated directly. The temporary QImage only borrows
    // numpy's buffer, so copy() is needed for a result that outlives `pixels`.
    return QImage(pixels.data(), width, height, sourceRow, format).copy();
}

} // namespace

nodegraph::NodeType ImageDisplay::nodeType()
{
    return {QStringLiteral("basic.imagedisplay"), QStringLiteral("ImageDisplay"), QStringLiteral("ImageDisplay")};
}

const QString& ImageDisplay::description()
{
    static const QString text = QStringLiteral(
        "Displays a numpy image array inside the node.\n"
        "\n"
        "Supported layouts:\n"
        "- (H, W): grayscale image\n"
        "- (H, W, C) with C = 1, 3 or 4: one image (3 channels shown as BGR, 4 as RGBA)\n"
        "- (N, H, W): grayscale stack of N frames\n"
        "- (N, H, W, C): colour stack or volume\n"
        "\n"
        "A frame slider steps through stacks. Auto sets the display range to the data\n"
        "range, Refresh reads the input again, Window shows the frame larger.");
    return text;
}

// Four dimensions always count as a stack; three do unless the last one is 1, 3 or 4, which is
// read as channels. So (10, 480, 640) is ten grey frames and (480, 640, 3) is one colour image.
// The shape alone decides: a grey stack whose frames are 3 pixels wide is taken for a single
// colour image.
bool ImageDisplay::isImageStack(const py::handle& array)
{
    if (!py::isinstance(array, numpy().attr("ndarray")))
        return false;
    const int ndim = array.attr("ndim").cast<int>();
    if (ndim == 4)
        return true;
    if (ndim != 3)
        return false;
    const long long last = py::tuple(array.attr("shape"))[2].cast<long long>();
    return last != 1 && last != 3 && last != 4;
}

// Frames lie along the first axis. Whatever is not a stack counts as one frame.
long long ImageDisplay::frameCount(const py::handle& array)
{
    return isImageStack(array) ? py::tuple(array.attr("shape"))[0].cast<long long>() : 1;
}

// Passing the argument through numpy.dtype lets it be a dtype object or a name such as "uint16".
// Signed types get a range one longer below zero, so int16 gives -32768 to 32767. Integers wider
// than four bytes use the 32-bit limits, and kinds other than float and integer, such as bool,
// fall back to 0 to 255.
py::tuple ImageDisplay::defaultRangeForDtype(const py::handle& dtype)
{
    const py::object type = numpy().attr("dtype")(dtype);
    const std::string kind = type.attr("kind").cast<std::string>();
    const long long size = type.attr("itemsize").cast<long long>();
    if (kind == "f")
        return py::make_tuple(0.0, 1.0);
    if (kind == "u")
        return py::make_tuple(0, size == 1 ? 255LL : size == 2 ? 65535LL : 4294967295LL);
    if (kind == "i") {
        const long long high = size == 1 ? 127LL : size == 2 ? 32767LL : 2147483647LL;
        return py::make_tuple(-high - 1, high);
    }
    return py::make_tuple(0, 255);
}

// Builds the widgets only when the node has a view. Without one the widget pointers stay null,
// which is why the methods below test them before use.
ImageDisplay::ImageDisplay()
    : BuiltinNode(nodeType())
{
    py::gil_scoped_acquire gil;
    add_input(kIn, false, false);
    *m_imageData = py::none();
    add_text_input(kInfo, QString(), QStringLiteral("No image"));
    nodegraph::NodeItem* item = view();
    if (!item)
        return; // without views the node keeps only its data
    m_picture = new PictureNodeWidget(item, QStringLiteral("image_display"));
    item->add_widget(m_picture);

    m_frameSliderWidget = new FrameSliderNodeWidget(item, QStringLiteral("frame_slider"));
    item->add_widget(m_frameSliderWidget);
    setFrameSliderVisible(false);
    // Using context() as the receiver ends the connection when that object goes, so the captured
    // `this` is not called after it.
    QObject::connect(m_frameSliderWidget, &FrameSliderNodeWidget::frame_changed, context(),
                     [this](int index) { runSlot("ImageDisplay frame", [this, index] { onFrameChanged(index); }); });

    auto* buttons = new nodegraph::ButtonsNodeWidget(item, QStringLiteral("control_panel"), QString());
    m_buttons = buttons;
    // The panel is made later, from the second function; the first one supplies the labels until
    // then. The signal connections therefore have to be made inside that function, where the panel
    // exists.
    buttons->buildButtonsLater(
        [] { return QStringList{QStringLiteral("Auto"), QStringLiteral("Refresh"), QStringLiteral("Window")}; },
        [this, buttons] {
            auto* made = new ImageDisplayControlPanel(buttons->groupBox());
            QObject::connect(made, &ImageDisplayControlPanel::auto_range_clicked, context(),
                             [this] { runSlot("ImageDisplay Auto", [this] { onAutoRangeClicked(); }); });
            QObject::connect(made, &ImageDisplayControlPanel::refresh_clicked, context(),
                             [this] { runSlot("ImageDisplay Refresh", [this] { updateDisplay(); }); });
            QObject::connect(made, &ImageDisplayControlPanel::show_window_clicked, context(),
                             [this] { runSlot("ImageDisplay Window", [this] { onShowWindowClicked(); }); });
            buttons->set_custom_widget(made);
        });
    item->add_widget(buttons);
    item->draw_node();
}

// Forces the picture widget into being if it has not been made yet; null when the node has no
// view.
ImageDisplayWidget* ImageDisplay::makeImageWidget()
{
    if (!m_picture)
        return nullptr;
    m_picture->make();
    return m_picture->picture();
}

FrameSliderPanel* ImageDisplay::makeFrameSlider()
{
    return m_frameSliderWidget ? qobject_cast<FrameSliderPanel*>(m_frameSliderWidget->make()) : nullptr;
}

ImageDisplayControlPanel* ImageDisplay::makeControlPanel()
{
    return m_buttons ? qobject_cast<ImageDisplayControlPanel*>(m_buttons->make()) : nullptr;
}

// The dialog is created without a parent, so no Qt owner would delete it. Deleting a null pointer
// is harmless, which covers a node whose window was never opened.
ImageDisplay::~ImageDisplay()
{
    // The window shows this node's data: it goes with the node.
    delete m_window.data();
}

// These must stay equal to the widget names given in the constructor.
QSet<QString> ImageDisplay::skippedWidgets() const
{
    return {QStringLiteral("image_display"), QStringLiteral("frame_slider"), QStringLiteral("control_panel")};
}

// Just stores the limits; the picture changes at the next displayImage. Equal or reversed limits
// are accepted and make normalizeToUint8 draw a flat grey.
void ImageDisplay::setDisplayRange(double low, double high)
{
    m_displayMin = low;
    m_displayMax = high;
}

// --- frames ------------------------------------------------------------------------------------

py::object ImageDisplay::displayFrame(const py::object& array)
{
    if (!isImageStack(array))
        return array;
    const long long frames = frameCount(array);
    // Clamps the shared index into the stack and writes it back, so index 12 in a stack of 10
    // becomes 9. showInWindow comes here without syncFrameSlider, so the check cannot be left to
    // that method.
    m_frameIndex = static_cast<int>(std::max(0LL, std::min<long long>(m_frameIndex, frames - 1)));
    return array[py::int_(m_frameIndex)];
}

// Has to run before displayFrame. An index past the end of a new, shorter stack restarts at frame
// 0 here, whereas displayFrame alone would clamp it to the last frame. An index that still fits is
// kept, so refreshed data stays on the frame being viewed.
void ImageDisplay::syncFrameSlider(const py::object& array)
{
    if (!isImageStack(array)) {
        m_frameIndex = 0;
        setFrameSliderVisible(false);
        return;
    }
    const long long frames = frameCount(array);
    if (m_frameIndex >= frames)
        m_frameIndex = 0;
    if (m_frameSliderWidget)
        m_frameSliderWidget->set_frame_range(static_cast<int>(frames), m_frameIndex);
    setFrameSliderVisible(true);
}

void ImageDisplay::setFrameSliderVisible(bool visible)
{
    if (!m_frameSliderWidget)
        return;
    const bool was = m_frameSliderWidget->isVisible();
    // Marked, so that the canvas does not show it again when the node comes back from far out.
    m_frameSliderWidget->setForceHidden(!visible);
    m_frameSliderWidget->setVisible(visible);
    // A panel not made yet is made shown: the widget's own visibility holds.
    if (FrameSliderPanel* panel = m_frameSliderWidget->panel())
        panel->setVisible(visible);
    // The node is laid out again only on a real change, since this method runs for every displayed
    // frame.
    if (was != visible) {
        if (nodegraph::NodeItem* item = view())
            item->draw_node();
    }
}

// --- rendering ---------------------------------------------------------------------------------

int ImageDisplay::displayMaxSide(bool forWindow) const
{
    if (forWindow)
        return 2048;
    double base = 350.0;
    if (m_picture)
        base = std::max(ImageDisplayWidget::kMinSide, m_picture->side());
    double ratio = 1.0;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        ratio = std::max(1.0, screen->devicePixelRatio());
    return std::max(64, static_cast<int>(base * ratio));
}

// Maps the display range linearly onto 0 to 255, clamping values outside it and cutting off
// fractions. With a range of 0 to 1000, the value 500 becomes 127.5 and is stored as 127, while
// 1200 becomes 255.
py::object ImageDisplay::normalizeToUint8(const py::object& image) const
{
    const py::module_ np = numpy();
    const double lo = m_displayMin;
    const double hi = m_displayMax;
    // Bytes whose display range covers 0 to 255 are returned as they are, without a copy. The
    // result may thus be the caller's own array and must not be written to.
    if (py::str(image.attr("dtype").attr("name")).cast<std::string>() == "uint8" && lo <= 0.0 && hi >= 255.0)
        return image;
    const py::array_t<float, py::array::c_style | py::array::forcecast> values(
        image.attr("astype")(np.attr("float32"), py::arg("copy") = false));
    py::array_t<std::uint8_t> out(std::vector<py::ssize_t>(values.shape(), values.shape() + values.ndim()));
    const float* in = values.data();
    std::uint8_t* target = out.mutable_data();
    const py::ssize_t count = values.size();
    {
        // The loop touches nothing but raw buffers, which `values` and `out` keep alive, so other
        // Python threads may run meanwhile. No Python object may be used inside this block.
        py::gil_scoped_release release;
        // An empty range has no slope and would divide by zero, so every pixel gets middle grey.
        // Written as a negation, the test also catches a NaN limit.
        if (!(hi > lo)) {
            std::memset(target, 128, static_cast<std::size_t>(count));
        } else {
            const float low = static_cast<float>(lo);
            const float high = static_cast<float>(hi);
            const float scale = 255.0f / (high - low);
            for (py::ssize_t i = 0; i < count; ++i) {
                float v = in[i];
                // Comparisons with NaN are false, so a NaN passes through both clamps unchanged
                // and is caught at the end, before a cast to a byte that would be undefined for
                // it.
                v = v < low ? low : v;
                v = v > high ? high : v;
                float mapped = (v - low) * scale;
                mapped = mapped < 0.0f ? 0.0f : (mapped > 255.0f ? 255.0f : mapped);
                // A NaN element has no brightness of its own: it shows as black.
                target[i] = std::isnan(mapped) ? 0 : static_cast<std::uint8_t>(mapped);
            }
        }
    }
    return out;
}

// Takes one frame, not a stack. Shrinking comes before scaling so that the float conversion
// handles only the pixels that will be shown.
QImage ImageDisplay::numpyToQImage(const py::object& frame, int maxSide)
{
    const py::module_ np = numpy();
    py::object array = np.attr("asarray")(frame);
    int ndim = array.attr("ndim").cast<int>();
    // A single channel is dropped so that (H, W, 1) follows the same grey path as (H, W).
    if (ndim == 3 && py::tuple(array.attr("shape"))[2].cast<long long>() == 1) {
        array = np.attr("squeeze")(array, py::arg("axis") = 2);
        ndim = 2;
    }
    if (ndim != 2 && ndim != 3)
        raise(PyExc_ValueError, "Unsupported image dimensions: " + std::to_string(ndim) + "D");
    long long channels = ndim == 3 ? py::tuple(array.attr("shape"))[2].cast<long long>() : 1;
    // Through displayFrame this is met only by frames of four-dimensional arrays, because a
    // three-dimensional array with more than four in its last axis is already split as a stack.
    if (channels > 4) {
        log::withArgs(log::Level::Warning, "Image has %s channels, using first 3 as RGB", {py::int_(channels)});
        array = array[py::make_tuple(py::slice(py::none(), py::none(), py::none()),
                                     py::slice(py::none(), py::none(), py::none()), py::slice(0, 3, 1))];
        channels = 3;
    }
    const py::tuple shape(array.attr("shape"));
    const long long longest = std::max(shape[0].cast<long long>(), shape[1].cast<long long>());
    if (longest > maxSide) {
        // Keeps every step-th row and column without averaging. For a longest side of 4000 and a
        // limit of 350 the step is 12, leaving 334 pixels; rounding up is what keeps the result
        // within the limit.
        const long long step = std::max(1LL, static_cast<long long>(std::ceil(static_cast<double>(longest) / maxSide)));
        array = array[py::make_tuple(py::slice(py::none(), py::none(), py::int_(step)),
                                     py::slice(py::none(), py::none(), py::int_(step)))];
    }
    py::object pixels = normalizeToUint8(array);
    QImage::Format format = QImage::Format_Grayscale8;
    if (channels == 3) {
        // Reverses the channel order, since three-channel input is taken as BGR and the Qt format
        // expects RGB. Four-channel input is passed on in its own order.
        pixels = pixels[py::make_tuple(py::ellipsis(), py::slice(py::none(), py::none(), py::int_(-1)))];
        format = QImage::Format_RGB888;
    } else if (channels == 4) {
        format = QImage::Format_RGBA8888;
    } else if (channels != 1) {
        raise(PyExc_ValueError, "Unexpected channel count after processing: " + std::to_string(channels));
    }
    // Strided and reversed slices are views whose rows are not packed, and the reversed one even
    // has a negative step. ownedImage copies whole rows from memory, so the pixels must be laid
    // out contiguously first.
    const py::array_t<std::uint8_t, py::array::c_style> contiguous(np.attr("ascontiguousarray")(pixels, "uint8"));
    return ownedImage(contiguous, format);
}

// Expects an array that accept has already measured, because the text shows m_dataMin and
// m_dataMax. Failures are reported on the node and not passed to the caller.
void ImageDisplay::displayImage(const py::object& array)
{
    py::gil_scoped_acquire gil;
    try {
        syncFrameSlider(array);
        const py::object frame = displayFrame(array);
        const py::tuple shape(frame.attr("shape"));
        const long long height = shape[0].cast<long long>();
        const long long width = shape[1].cast<long long>();
        const long long channels = shape.size() == 3 ? shape[2].cast<long long>() : 1;
        const std::string mode = channels == 1 ? "Gray" : channels == 3 ? "RGB" : channels == 4 ? "RGBA"
                                                                                                 : std::to_string(channels) + "Ch";
        // Frame numbers start at 0, so the first of ten frames reads "f0/9".
        const std::string framePart = isImageStack(array) ? " f" + std::to_string(m_frameIndex) + "/"
                                                                + std::to_string(frameCount(array) - 1)
                                                          : std::string();
        const py::object dtype = array.attr("dtype");
        const char* spec = py::str(dtype.attr("kind")).cast<std::string>() == "f" ? ".3g" : ".0f";
        const std::string type = py::str(dtype.attr("name")).cast<std::string>();
        const std::string size = std::to_string(width) + "\u00d7" + std::to_string(height);
        // A uint16 stack of shape (10, 480, 640) with values from 0 to 4095 gives "Gray 640×480
        // f0/9 uint16 | [0,4095]". The brackets hold the data range of the whole stack, not that
        // of the frame or the display range.
        showDisplayText(kInfo, QString::fromStdString(mode + " " + size + framePart + " " + type + " | ["
                                                   + format(m_dataMin, spec) + "," + format(m_dataMax, spec) + "]"));
        const QImage image = numpyToQImage(frame, displayMaxSide());
        if (m_picture)
            m_picture->set_image(QPixmap::fromImage(image));
        if (nodegraph::NodeItem* item = view())
            item->draw_node();
        log::info("Image Display [" + name().toStdString() + "]: " + mode + " " + size + framePart + " "
                      + type + ", data range [" + format(m_dataMin, spec) + ", " + format(m_dataMax, spec)
                      + "], display range [" + format(m_displayMin, spec) + ", "
                      + format(m_displayMax, spec) + "]");
    } catch (const std::exception& error) {
        log::error("Error displaying image: " + errorText(error));
        printTraceback(error);
        showError(QStringLiteral("Display error: ") + QString::fromStdString(errorText(error)));
    }
}

// Resets what the node shows but leaves m_imageData alone; a caller that wants the array gone must
// drop it itself.
void ImageDisplay::showNoImage()
{
    m_frameIndex = 0;
    setFrameSliderVisible(false);
    showDisplayText(kInfo, QStringLiteral("No image"));
    if (m_picture)
        m_picture->clear();
}

// Unlike showNoImage, this keeps m_frameIndex, so the position survives a failed update.
void ImageDisplay::showError(const QString& message)
{
    setFrameSliderVisible(false);
    showDisplayText(kInfo, message);
    if (m_picture)
        m_picture->clear();
}

// --- intake ------------------------------------------------------------------------------------

void ImageDisplay::accept(const py::object& array)
{
    *m_imageData = array;
    const py::module_ np = numpy();
    // Measured over the whole array, so all frames of a stack share one range and their brightness
    // stays comparable.
    double low = py::float_(np.attr("min")(array)).cast<double>();
    double high = py::float_(np.attr("max")(array)).cast<double>();
    if (!std::isfinite(low) || !std::isfinite(high)) {
        // NaN and infinities have no place on a brightness scale: measure the finite elements.
        const py::object finite = array[np.attr("isfinite")(array)];
        if (py::len(finite) > 0) {
            low = py::float_(np.attr("min")(finite)).cast<double>();
            high = py::float_(np.attr("max")(finite)).cast<double>();
        } else {
            // Without a single finite element there is nothing to measure, and 0 to 255 stands in.
            low = 0.0;
            high = 255.0;
        }
    }
    m_dataMin = low;
    m_dataMax = high;
}

// Leaves the display range as it is, so successive pushed images are drawn on the same scale. None
// drops the stored array, which makes the next updateDisplay choose a range afresh.
void ImageDisplay::updateInputWidget(const QString& portName, py::object value)
{
    if (portName != kIn)
        return;
    py::gil_scoped_acquire gil;
    if (value.is_none()) {
        *m_imageData = py::none();
        showNoImage();
        return;
    }
    try {
        const py::module_ np = numpy();
        const py::object array = py::isinstance(value, np.attr("ndarray")) ? value : np.attr("array")(value);
        const int ndim = array.attr("ndim").cast<int>();
        if (ndim < 2 || ndim > 4) {
            log::warning("ImageDisplay: Invalid image dimensions " + shapeText(array));
            showError(QString::fromStdString("Invalid shape: " + shapeText(array)));
            return;
        }
        accept(array);
        displayImage(array);
    } catch (const std::exception& error) {
        log::error("ImageDisplay: Error processing input value: " + errorText(error));
        showError(QStringLiteral("Error: ") + QString::fromStdString(errorText(error)));
    }
}

// Reads the input 100 ms later instead of at once. If the pipe is gone by then, updateDisplay
// finds no peer and shows "No image".
void ImageDisplay::on_input_connected(nodegraph::Port*, nodegraph::Port*)
{
    // Bound to the node: a node deleted before it fires is never refreshed.
    QTimer::singleShot(100, context(), [this] { runSlot("ImageDisplay refresh", [this] { updateDisplay(); }); });
}

void ImageDisplay::on_input_disconnected(nodegraph::Port*, nodegraph::Port*)
{
    runSlot("ImageDisplay on_input_disconnected", [this] {
        *m_imageData = py::none();
        m_frameIndex = 0;
        m_dataMin = 0.0;
        m_dataMax = 255.0;
        showNoImage();
    });
}

// Looks for the upstream value in three places, each tried only if the one before gave None: the
// recorded value of the connected port, the node's current value, and its "value" property. An
// exception in the last two counts as None, so a node lacking them ends at "No image" and not at
// an error.
void ImageDisplay::updateDisplay()
{
    py::gil_scoped_acquire gil;
    try {
        nodegraph::Port* in = get_input(kIn);
        const std::vector<nodegraph::Port*> peers = in ? in->connected_ports() : std::vector<nodegraph::Port*>{};
        if (peers.empty()) {
            showNoImage();
            return;
        }
        nodegraph::BaseNode* upstream = peers.front()->node();
        py::object value = callable::recordedValue(upstream, peers.front()->name());
        if (value.is_none()) {
            if (auto* current = dynamic_cast<callable::CurrentValue*>(upstream)) {
                try {
                    value = current->getValue();
                } catch (const std::exception&) {
                }
            }
        }
        if (value.is_none()) {
            try {
                value = propertyToPython(upstream->get_property(QStringLiteral("value")));
            } catch (const std::exception&) {
            }
        }
        if (value.is_none()) {
            showNoImage();
            return;
        }
        const py::module_ np = numpy();
        py::object array;
        if (py::isinstance(value, np.attr("ndarray"))) {
            array = value;
        } else {
            try {
                array = np.attr("array")(value);
            } catch (const std::exception& error) {
                log::error("Cannot convert to numpy array: " + errorText(error));
                showError(QStringLiteral("Invalid image data"));
                return;
            }
        }
        const int ndim = array.attr("ndim").cast<int>();
        if (ndim < 2 || ndim > 4) {
            showError(QString::fromStdString("Invalid shape: " + shapeText(array)));
            return;
        }
        // Must be read before accept, which fills m_imageData. Only the first array sets the
        // display range; later refreshes keep it, so a range chosen by the user is not
        // overwritten.
        const bool first = m_imageData->is_none();
        accept(array);
        // A constant image would give an empty range, so the top is raised by one: data that is 5
        // throughout is shown with 5 to 6.
        if (first)
            setDisplayRange(m_dataMin, m_dataMin == m_dataMax ? m_dataMin + 1.0 : m_dataMax);
        displayImage(array);
    } catch (const std::exception& error) {
        log::error("Error updating image display: " + errorText(error));
        printTraceback(error);
        showError(QStringLiteral("Error: ") + QString::fromStdString(errorText(error)));
    }
}

void ImageDisplay::onAutoRangeClicked()
{
    py::gil_scoped_acquire gil;
    if (m_imageData->is_none()) {
        log::warning("No image data available for auto range");
        return;
    }
    try {
        // The range is set before updateDisplay because that call draws with it and, with an array
        // already stored, does not choose one itself.
        setDisplayRange(m_dataMin, m_dataMin == m_dataMax ? m_dataMin + 1.0 : m_dataMax);
        updateDisplay();
        log::info("Auto range set to data range [" + format(m_displayMin, ".3g") + ", "
                      + format(m_displayMax, ".3g") + "]");
    } catch (const std::exception& error) {
        log::error("Error calculating auto range: " + errorText(error));
        printTraceback(error);
    }
}

void ImageDisplay::onFrameChanged(int frameIndex)
{
    py::gil_scoped_acquire gil;
    if (m_imageData->is_none())
        return;
    // Stored before drawing, since both syncFrameSlider and displayFrame work from this member and
    // not from an argument.
    m_frameIndex = frameIndex;
    try {
        displayImage(*m_imageData);
        // An open window follows the slider; a closed one is left alone to save the larger
        // conversion.
        if (m_window && m_window->isVisible())
            showInWindow();
    } catch (const std::exception& error) {
        log::error("Error changing display frame: " + errorText(error));
    }
}

void ImageDisplay::onShowWindowClicked()
{
    py::gil_scoped_acquire gil;
    if (m_imageData->is_none()) {
        log::warning("No image data to display in window");
        return;
    }
    try {
        // A visible window is reused and merely raised. Closing a QDialog normally just hides it,
        // so a hidden one is discarded and replaced by a new one that carries the node's current
        // name.
        if (!m_window || !m_window->isVisible()) {
            if (m_window)
                m_window->deleteLater();
            auto* window = new QDialog();
            window->setWindowTitle(QStringLiteral("Image Display - ") + name());
            window->resize(800, 600);
            auto* layout = new QVBoxLayout(window);
            auto* picture = new ImageDisplayWidget(window, 0, 0, QStringLiteral("#1a1a1a"));
            picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            layout->addWidget(picture);
            m_window = window;
            m_windowImage = picture;
        }
        // The picture is set before show(), so the window does not appear empty first.
        showInWindow();
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    } catch (const std::exception& error) {
        log::error("Error showing image in separate window: " + errorText(error));
        printTraceback(error);
    }
}

// Converts again from the stored array at the window's larger limit instead of enlarging the
// node's reduced picture. The callers hold the GIL and catch what this throws.
void ImageDisplay::showInWindow()
{
    const py::object frame = displayFrame(*m_imageData);
    if (m_windowImage)
        m_windowImage->set_image(QPixmap::fromImage(numpyToQImage(frame, displayMaxSide(true))));
}

} // namespace plexora::stdblocks
