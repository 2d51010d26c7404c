/*
 * Turns a Python callable into a node type and into nodes of that type. A CallableRecord from
 * createFromFunction or baseCallableRecord goes to registerCallableType, which keeps one shared
 * copy inside the factory's creator; the creator hands that copy to makeCallableBlock for each
 * node. recordOfType goes the other way, from a factory entry back to the shared record. The copy
 * holds a Python reference, so it is made and released under the GIL.
 */
#include "core/callableblock/callable_type.hpp"
#include "support/qt_text.hpp"

#include "core/callableblock/module_setup.hpp"

#include "nodegraph/node_factory.hpp"
#include "support/py_errors.hpp"
#include "support/signed_callable.hpp"

namespace py = pybind11;

namespace plexora::callable {

namespace {

/// The base `function_body`: a signed callable `function_body(*args, **kwargs) -> 'Any'` that
/// raises NotImplementedError.
py::object baseFunctionBody()
{
    const py::module_ inspect = py::module_::import("inspect");
    const py::object parameter = inspect.attr("Parameter");
    py::list parameters;
    parameters.append(parameter("args", parameter.attr("VAR_POSITIONAL")));
    parameters.append(parameter("kwargs", parameter.attr("VAR_KEYWORD")));
    const py::object signature = inspect.attr("Signature")(parameters, py::arg("return_annotation") = "Any");
    const py::cpp_function call([](const py::args&, const py::kwargs&) -> py::object {
        raise(PyExc_NotImplementedError, "Subclasses must implement this method.");
    });
    return makeSignedCallable(call,
                              {"function_body", "orvane_ext_plexora.core.callableblock", "", signature, py::none()});
}

} // namespace

CallableRecord baseCallableRecord()
{
    py::gil_scoped_acquire gil;
    // Positional initialisation: the values must follow the field order of CallableRecord.
    return {QStringLiteral("base.func.node"), QStringLiteral("CallableBlock"), QStringLiteral("CallableBlock"),
            baseFunctionBody(), QString()};
}

CallableRecord createFromFunction(py::object func, std::optional<QString> nodeName, std::optional<QString> identifier)
{
    py::gil_scoped_acquire gil;
    // A callable without `__name__`, such as a functools.partial object, raises here as
    // pybind11::error_already_set, even when both names are given.
    const py::str name = func.attr("__name__");
    CallableRecord record;
    // `capitalize` also lowers the rest of the name: "loadCSV" gives "LoadcsvNode".
    record.className = qtText(name.attr("capitalize")()) + QStringLiteral("Node");
    record.identifier = identifier && !identifier->isEmpty() ? *identifier
                                                             : QStringLiteral("nodes.custom.func.") + qtText(name);
    record.nodeName = nodeName && !nodeName->isEmpty() ? *nodeName
                                                       : qtText(name.attr("replace")("_", " ").attr("title")());
    record.function = std::move(func);
    return record;
}

std::unique_ptr<CallableBlock> makeCallableBlock(const CallableRecord& record)
{
    setUpCallableModule();
    py::gil_scoped_acquire gil;
    auto node = std::make_unique<CallableBlock>(record);
    if (!record.info.isEmpty())
        node->set_info(record.info);
    // The property exists only on nodes with such parameters; names "a" and "b" are stored as "a,
    // b".
    if (!record.filledWithNone.isEmpty())
        node->create_property(QString::fromLatin1(kFilledWithNoneProperty),
                              nodegraph::fromQString(record.filledWithNone.join(QStringLiteral(", "))));
    return node;
}

namespace {

/// The factory function of a callable type; a named type so that recordOfType can find the
/// record again. Shared, so that copies of it never touch Python reference counts.
struct RecordCreator {
    std::shared_ptr<CallableRecord> record;
    std::unique_ptr<nodegraph::BaseNode> operator()() const { return makeCallableBlock(*record); }
};

} // namespace

void registerCallableType(nodegraph::NodeFactory& factory, const CallableRecord& record)
{
    py::gil_scoped_acquire gil;
    // The last owner may let go without the GIL or after the interpreter has ended. The deleter
    // therefore takes the GIL first, and once Python is gone it leaks the record, because dropping
    // the callable's reference would then be invalid.
    auto shared = std::shared_ptr<CallableRecord>(new CallableRecord(record), [](CallableRecord* doomed) {
        if (Py_IsInitialized()) {
            py::gil_scoped_acquire gil;
            delete doomed;
        }
    });
    nodegraph::NodeType type{record.identifier, record.nodeName, record.className};
    type.description = record.description;
    factory.register_node(type, RecordCreator{std::move(shared)});
}

const CallableRecord* recordOfType(const nodegraph::NodeFactory::Entry& entry)
{
    // `target` matches the exact stored type, so wrapping RecordCreator in a lambda at
    // registration would make this lookup return null.
    const auto* creator = entry.create.target<RecordCreator>();
    return creator ? creator->record.get() : nullptr;
}

} // namespace plexora::callable
