/*
 * Looks up the host's highlighter factory through Python on first use and stores the answer, null
 * included, so an absent host class is neither searched for nor warned about again. The two
 * helpers below identify and drive finished highlighters by class name and meta-object alone, so
 * no host type is needed at compile time.
 */
#include <pybind11/pybind11.h>

#include "ui/canvas_window/host_highlighter.hpp"

#include "support/log.hpp"

#include <QMetaObject>
#include <QObject>

#include <optional>

namespace py = pybind11;

namespace plexora::ui {
namespace {

constexpr const char* kCapsuleName = "orvane.DocstringHighlighterFactory";

// An empty optional means not looked up yet; a null pointer inside it means looked up and absent.
std::optional<DocstringHighlighterFactory>& settled()
{
    static std::optional<DocstringHighlighterFactory> factory;
    return factory;
}

DocstringHighlighterFactory lookUpFactory()
{
    py::gil_scoped_acquire gil;
    try {
        py::object highlighter = py::module_::import("orvane.utils.kernelboard").attr("DocstringHighlighter");
        py::object capsule = py::getattr(highlighter, "_cpp_factory", py::none());
        // For None or a capsule of another name this is false without raising, so both end at the
        // warning below.
        if (PyCapsule_IsValid(capsule.ptr(), kCapsuleName))
            return reinterpret_cast<DocstringHighlighterFactory>(PyCapsule_GetPointer(capsule.ptr(), kCapsuleName));
    } catch (py::error_already_set& error) {
        // Other Python errors propagate before anything is stored, so the next call looks again.
        if (!error.matches(PyExc_ImportError) && !error.matches(PyExc_AttributeError))
            throw;
    }
    log::warning("Could not import DocstringHighlighter for Info tab syntax highlighting");
    return nullptr;
}

} // namespace

DocstringHighlighterFactory docstringHighlighterFactory()
{
    if (!settled())
        settled() = lookUpFactory();
    return *settled();
}

bool isDocstringHighlighter(const QObject* object)
{
    return object && object->inherits("orvane::DocstringHighlighter");
}

bool invokeSetTheme(QObject* object, const QString& theme)
{
    if (!object || object->metaObject()->indexOfMethod("set_theme(QString)") < 0)
        return false;
    return QMetaObject::invokeMethod(object, "set_theme", Q_ARG(QString, theme));
}

void testing::setDocstringHighlighterFactory(DocstringHighlighterFactory factory)
{
    settled() = factory;
}

} // namespace plexora::ui
