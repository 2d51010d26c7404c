/*
 * Turns Python values into short display text. describe() picks the form, testing for a shape
 * first, then texts, then containers, with repr as the last resort. Descriptions run the value's
 * own Python code, which may raise, so both public functions catch exceptions and return a
 * placeholder.
 */
#include "host/value_summary.hpp"

#include "common/py_convert.hpp"

namespace py = pybind11;

namespace orvane {
namespace {

QString elide(QString text, int maxLength)
{
    // Line feeds become spaces to keep the text on one line. With maxLength 80, a text of 100
    // characters becomes 79 plus the ellipsis.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (text.size() > maxLength)
        text = text.left(std::max(0, maxLength - 1)) + QStringLiteral("…");
    return text;
}

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

QString describe(const py::handle& value, int maxLength)
{
    // Arrays, tensors and frames all carry a shape; arrays also a dtype.
    if (py::hasattr(value, "shape") && !py::isinstance<py::type>(value)) {
        // Classes are excluded above because their "shape" may be a descriptor rather than a size.
        // A shape that is not a tuple falls through to the general forms.
        py::object shape = value.attr("shape");
        if (py::isinstance<py::tuple>(shape)) {
            QString text = fromStd(plexora::pyStr(shape));
            if (py::hasattr(value, "dtype"))
                text += QLatin1Char(' ') + fromStd(plexora::pyStr(value.attr("dtype")));
            return elide(text, maxLength);
        }
    }
    if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value))
        return elide(fromStd(plexora::pyRepr(value)), maxLength);
    if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value) || py::isinstance<py::dict>(value)
        || py::isinstance<py::set>(value)) {
        // Only the length is read, so a large or deeply nested container is never converted to
        // text. One entry gives "1 item", none gives "0 items".
        const auto count = py::len(value);
        return QStringLiteral("%1 item%2").arg(count).arg(count == 1 ? "" : "s");
    }
    return elide(fromStd(plexora::pyRepr(value)), maxLength);
}

} // namespace

QString valueTypeName(const py::handle& value)
{
    try {
        return fromStd(py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
    } catch (const std::exception&) {
        return QStringLiteral("?");
    }
}

QString valueSummary(const py::handle& value, int maxLength)
{
    try {
        return describe(value, maxLength);
    } catch (py::error_already_set& error) {
        // what() of a Python error can span several lines with the traceback; the first line is
        // enough here.
        return QStringLiteral("<cannot describe: %1>").arg(fromStd(error.what()).section('\n', 0, 0));
    } catch (const std::exception& error) {
        return QStringLiteral("<cannot describe: %1>").arg(fromStd(error.what()));
    }
}

} // namespace orvane
