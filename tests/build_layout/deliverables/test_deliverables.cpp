// A C++ binary that embeds the interpreter imports deliverables by module path, and the two
// modules share one copy of the linked library.

#include "probe_base.hpp"

#include "support/guard.hpp"
#include "support/py_convert.hpp"

#include <gtest/gtest.h>
#include <pybind11/embed.h>

namespace py = pybind11;

TEST(Deliverables, ImportByModulePathFromAnEmbeddedInterpreter)
{
    // Position 0 makes this root the first one searched. The entry outlives the test, since
    // sys.path belongs to the interpreter.
    py::module_::import("sys").attr("path").attr("insert")(0, PROBE_PYTHON_ROOT);
    py::module_ user = py::module_::import("plexora_probe.core.probe_user");
    EXPECT_EQ(user.attr("greet_twice")("x").cast<std::string>(), "hello x; hello x");
}

TEST(Deliverables, LinkedLibraryStateIsSharedWithThePythonModules)
{
    py::module_ base = py::module_::import("plexora_probe.core.probe_base");
    py::module_ user = py::module_::import("plexora_probe.core.probe_user");
    // The counter may have moved already, so later values are compared with this one and not with
    // fixed numbers. If this call gives 1, the modules must give 2 and 3; a module with its own
    // copy would start again at 1.
    int first = probe::nextTicket();
    EXPECT_EQ(base.attr("next_ticket")().cast<int>(), first + 1);
    EXPECT_EQ(user.attr("next_ticket")().cast<int>(), first + 2);
}

TEST(Support, GuardCatchesPythonAndCppErrors)
{
    EXPECT_TRUE(plexora::guarded("ok", [] {}));
    EXPECT_FALSE(plexora::guarded("cpp", [] { throw std::runtime_error("boom"); }));
    EXPECT_FALSE(plexora::guarded("python", [] { py::module_::import("no_such_module_here"); }));
    // A caught Python error must not leave the interpreter's error indicator set, or a later C API
    // call could appear to fail.
    EXPECT_FALSE(PyErr_Occurred());
}

TEST(Support, PythonTextFormsComeFromPython)
{
    EXPECT_EQ(plexora::pyRepr(py::float_(0.1)), "0.1");
    EXPECT_EQ(plexora::pyRepr(py::str("it's")), "\"it's\"");
    auto value = plexora::literalEval("[1, 'a', None]");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(plexora::pyRepr(*value), "[1, 'a', None]");
    // A call is not a literal, so it is refused and not run.
    EXPECT_FALSE(plexora::literalEval("__import__('os')").has_value());
}
