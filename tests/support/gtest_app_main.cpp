// main() for test binaries that need Qt widgets and Python: an offscreen QApplication and the
// embedded interpreter with the built package on sys.path. The main thread keeps the GIL while
// the tests run, as a Python-driven host would inside a call.

#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <QApplication>

#include <cstdlib>

namespace py = pybind11;

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);

    py::scoped_interpreter interpreter;
    py::module_::import("sys").attr("path").attr("insert")(0, PLEXORA_TEST_PYTHON_DIR);
    return RUN_ALL_TESTS();
}
