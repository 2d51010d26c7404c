// Python face of the add-package wizard module: the pure text helpers of its pages. The wizard
// itself is a C++ widget that the package manager runs.

#include "libraryIntakeWizard/config_page.hpp"
#include "libraryIntakeWizard/install_output.hpp"
#include "libraryIntakeWizard/package_entry.hpp"

#include <pybind11/pybind11.h>

namespace py = pybind11;
using namespace plexora::intake;
using plexora::pyText;

namespace {

// pybind11 hands a Python str over as UTF-8, and fromStdString decodes UTF-8, so non-ASCII names
// survive. A str with a lone surrogate has no UTF-8 form and is refused with a TypeError before
// the lambda runs.
QString fromPy(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

PYBIND11_MODULE(libraryIntakeWizard, m)
{
    m.doc() = "The add-package wizard: install a package with pip or uv, configure its wrapper entry, "
              "test-wrap it and confirm the entry.";
    m.def(
        "_patterns_from_text",
        [](const std::string& text) {
            // The list is built by hand, one converted str per pattern in the order
            // patternsFromText returns them, because the binding uses no automatic conversion for
            // Qt containers.
            py::list patterns;
            for (const QString& pattern : patternsFromText(fromPy(text)))
                patterns.append(pyText(pattern));
            return patterns;
        },
        py::arg("text"), "The stripped, non-empty lines of a text that do not begin with '#'.");
    m.def(
        "_suggest_identifier_base", [](const std::string& name) { return pyText(suggestIdentifierBase(fromPy(name))); },
        py::arg("package_name"), "The identifier base suggested for an importable package name.");
    // Takes bytes, not str, so that output which is not valid UTF-8 reaches the decoder unchanged.
    // The std::string carries its length, so zero bytes inside the data do not cut it short.
    m.def(
        "_decode_process_bytes",
        [](const py::bytes& data) { return pyText(decodeProcessBytes(QByteArray::fromStdString(std::string(data)))); },
        py::arg("data"), "Installer output as text: UTF-8, with replacement characters when it is not valid.");
    m.def(
        "_sanitize_install_log", [](const std::string& text) { return pyText(sanitizeInstallLog(fromPy(text))); },
        py::arg("text"), "Installer output without terminal control sequences, with plain line feeds.");
}
