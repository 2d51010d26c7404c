// Custom node classes as the editor uses them: registered as CallableBlock node types and
// evaluated on the canvas; off the GUI thread the source gives factories the GUI thread resolves.

#include "core/callableblock/callable_type.hpp"
#include "core/library_binder/node_class.hpp"
#include "core/user_block_loader/user_block_loader.hpp"

#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <QThread>

namespace py = pybind11;
using namespace plexora;

namespace {

// A custom node folder holding one file, `tools.py`.
py::str customNodeFolder()
{
    py::module_::import("orvane_ext_plexora.core.user_block_loader");
    const py::str folder = py::module_::import("tempfile").attr("mkdtemp")();
    const py::object path = py::module_::import("os.path").attr("join")(folder, "tools.py");
    // The parameter named type shadows a Python builtin, and the tests expect it as type_param in
    // the signature. Its default of 2 also supplies the factor for the evaluation.
    py::module_::import("pathlib").attr("Path")(path).attr("write_text")(
        "class Math:\n"
        "    @staticmethod\n"
        "    def scale(value, type=2):\n"
        "        '''Scales.'''\n"
        "        return value * type\n");
    return folder;
}

} // namespace

TEST(CustomNodeTypes, AStaticMethodEvaluatesAsANode)
{
    // The first call builds the source for the folder and the second runs it. On this thread it
    // returns finished classes, one for the single static method.
    const py::list classes = userblocks::customNodesLoader(customNodeFolder())();
    ASSERT_EQ(py::len(classes), 1u);
    const auto record = binder::recordFromNodeClass(classes[0]);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->identifier, QStringLiteral("custom.nodes.Math"));
    EXPECT_EQ(record->className, QStringLiteral("CustomNode_tools_Math_scale"));
    EXPECT_EQ(record->nodeName, QStringLiteral("Math.scale"));
    EXPECT_EQ(record->info, QStringLiteral("Custom Function: Math.scale\nSignature: Math.scale(value, type_param=2)\n\n"
                                           "Documentation:\nScales."));

    auto node = callable::makeCallableBlock(*record);
    // Only value is set, so 42 can only come from the default factor: 21 * 2.
    node->updateInputWidget(QStringLiteral("value"), py::int_(21));
    node->on_run_clicked();
    EXPECT_TRUE(node->isResultValid()) << node->lastErrorMessage().value_or("");
    EXPECT_EQ(node->outputValues()["result"].cast<int>(), 42);
}

TEST(CustomNodeTypes, AWorkerThreadGetsFactoriesThatMakeClassesLater)
{
    const py::object source = userblocks::customNodesLoader(customNodeFolder());
    EXPECT_EQ(py::str(source.attr("__name__")).cast<std::string>(), "Custom Nodes");
    py::list fromWorker;
    QThread* worker = QThread::create([&] {
        // A thread started by Qt doesn't hold the interpreter lock, and the assignment below
        // touches Python objects.
        py::gil_scoped_acquire gil;
        fromWorker = source();
    });
    {
        // This thread holds the lock on entry. Waiting without releasing it would block the worker
        // in its acquire until the 60 second timeout. The list is read only after the wait, so the
        // threads never use it at once.
        py::gil_scoped_release release;
        worker->start();
        ASSERT_TRUE(worker->wait(60000));
    }
    delete worker;
    ASSERT_EQ(py::len(fromWorker), 1u);
    EXPECT_FALSE(PyType_Check(fromWorker[0].ptr()));
    // The worker returned a callable and not a class. Calling it here, on the thread that ran the
    // test, makes the class under the same name as the direct route.
    const py::object made = fromWorker[0]();
    ASSERT_TRUE(PyType_Check(made.ptr()));
    EXPECT_EQ(py::str(made.attr("__name__")).cast<std::string>(), "CustomNode_tools_Math_scale");
}
