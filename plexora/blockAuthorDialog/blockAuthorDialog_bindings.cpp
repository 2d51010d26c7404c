// Python face of the create-node dialog module: its texts and the function-name extraction. The
// dialog itself is a C++ widget that the editor window opens.

#include "blockAuthorDialog/block_author_dialog.hpp"
#include "blockAuthorDialog/python_source.hpp"
#include "support/qt_text.hpp"

#include <pybind11/pybind11.h>

namespace py = pybind11;
using namespace plexora::authoring;

PYBIND11_MODULE(blockAuthorDialog, m)
{
    m.doc() = "The create-node dialog: write, test and save a custom node file into customNodes/.";
    m.attr("DEFAULT_CUSTOM_NODE_TEMPLATE") = plexora::pyText(DEFAULT_CUSTOM_NODE_TEMPLATE);
    m.attr("INSTRUCTIONS_HTML") = plexora::pyText(INSTRUCTIONS_HTML);
    m.def(
        "_extract_function_names",
        [](const std::string& code) {
            py::list names;
            for (const QString& name : extractFunctionNames(QString::fromStdString(code)))
                names.append(plexora::pyText(name));
            return names;
        },
        py::arg("code"),
        "Names of the top-level functions and of the static methods of top-level classes, in source "
        "order; an empty list for a text with a syntax error.");
}
