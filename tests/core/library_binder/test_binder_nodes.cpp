// Node classes of the library binder as the canvas uses them: registered as CallableBlock node
// types and evaluated, and made while a worker thread initialises the same binder.

#include "core/callableblock/callable_type.hpp"
#include "core/library_binder/node_class.hpp"

#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace py = pybind11;
using namespace plexora;

namespace {

py::module_ binderModule() { return py::module_::import("orvane_ext_plexora.core.library_binder"); }

py::object scratchFolder() { return py::module_::import("tempfile").attr("mkdtemp")(); }

py::object numpyBinder(const char* pattern)
{
    py::list include;
    include.append(pattern);
    return binderModule().attr("LibraryBinder")("numpy", "numpy.functions", py::arg("include_patterns") = include,
                                                 py::arg("cache_dir") = scratchFolder());
}

} // namespace

TEST(BinderNodes, WrappedFunctionEvaluatesAsANode)
{
    py::list classes = numpyBinder("clip$").attr("get_node_classes")();
    ASSERT_EQ(py::len(classes), 1u);
    const auto record = binder::recordFromNodeClass(classes[0]);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->identifier, QStringLiteral("numpy.functions.clip"));
    EXPECT_EQ(record->className, QStringLiteral("numpy_functions_clipNode"));
    EXPECT_EQ(record->nodeName, QStringLiteral("clip"));
    EXPECT_TRUE(record->info.startsWith(QStringLiteral("Function: clip(a, a_min, a_max, out=None, **kwargs)\n\n")));

    auto node = callable::makeCallableBlock(*record);
    py::list values;
    for (int v : {1, 5, 9})
        values.append(v);
    node->updateInputWidget(QStringLiteral("a"), values);
    node->updateInputWidget(QStringLiteral("a_min"), py::int_(2));
    node->updateInputWidget(QStringLiteral("a_max"), py::int_(6));
    node->on_run_clicked();
    EXPECT_TRUE(node->isResultValid()) << node->lastErrorMessage().value_or("");
    py::object result = node->outputValues()["result"];
    EXPECT_EQ(py::str(result.attr("tolist")()).cast<std::string>(), "[2, 5, 6]");
}

TEST(BinderNodes, ClassesAreNotCallableFactoriesAndOtherObjectsAreNoNodeTypes)
{
    py::list classes = numpyBinder("clip$").attr("get_node_classes")();
    EXPECT_TRUE(PyType_Check(classes[0].ptr()));
    EXPECT_FALSE(binder::recordFromNodeClass(py::int_(3)).has_value());
    EXPECT_FALSE(binder::recordFromNodeClass(py::module_::import("builtins").attr("dict")).has_value());

    // A look-alike with every member of a node class, and a subclass of a real one.
    const py::object type = py::module_::import("builtins").attr("type");
    py::dict members;
    for (const char* name : {"__identifier__", "NODE_NAME", "info_text", "function_body", "type_"})
        members[name] = classes[0].attr(name);
    EXPECT_FALSE(binder::recordFromNodeClass(type("LookAlike", py::tuple(), members)).has_value());
    EXPECT_FALSE(binder::recordFromNodeClass(type("Derived", py::make_tuple(classes[0]), py::dict())).has_value());
}

// A QThread initialises the binder (taking the GIL, then the binder's lock) while the GUI thread,
// holding the GIL, asks for classes (and so waits for the lock): neither may block the other.
TEST(BinderNodes, WorkerInitialisationAndGuiClassesDoNotDeadlock)
{
    py::object binder = numpyBinder("sum$|mean$|std$|var$|min$|max$|median$");
    std::atomic<bool> workerDone{false};
    py::list fromWorker;
    QThread* worker = QThread::create([&] {
        py::gil_scoped_acquire gil;
        binder.attr("initialize")();
        fromWorker = binder.attr("get_node_classes")();
        workerDone = true;
    });
    worker->start();
    py::list fromGui = binder.attr("get_node_classes")();
    {
        py::gil_scoped_release release;
        ASSERT_TRUE(worker->wait(60000));
    }
    delete worker;
    ASSERT_TRUE(workerDone);
    EXPECT_GT(py::len(fromGui), 0u);
    ASSERT_EQ(py::len(fromWorker), py::len(fromGui));
    for (py::handle factory : fromWorker) {
        EXPECT_FALSE(PyType_Check(factory.ptr()));
        EXPECT_TRUE(PyType_Check(factory().ptr()));
    }
}
