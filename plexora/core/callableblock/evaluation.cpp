// One evaluation of the wrapped callable: guards, the switch, argument gathering, the call, the
// results, and the node status that records the outcome.

#include "core/callableblock/callable_block.hpp"

#include "core/callableblock/autorun_wave.hpp"
#include "core/callableblock/callable_block_private.hpp"
#include "core/callableblock/py_tools.hpp"
#include "core/callableblock/value_conversion.hpp"

#include "support/py_convert.hpp"

#include <algorithm>

namespace py = pybind11;

namespace plexora::callable {

namespace {

const char* const kHint = "Hint: Make sure to enter values in the input widgets or connect input ports.";

// Clears the flag on every way out of the scope, a rethrown exception included; otherwise the node
// would refuse all later runs as nested.
struct FlagReset {
    bool& flag;
    ~FlagReset() { flag = false; }
};

// Two elements may read "[0]=int [1]=ndarray(shape=(2, 3)) ". The trailing space is part of the
// format: the caller appends "in 'result' port" directly.
std::string describeTuple(const py::tuple& values)
{
    std::string text = "tuple with " + std::to_string(py::len(values)) + " elements: ";
    for (std::size_t i = 0; i < py::len(values); ++i) {
        const py::object element = values[i];
        text += "[" + std::to_string(i) + "]=" + pyTypeName(element);
        if (py::hasattr(element, "shape"))
            text += "(shape=" + py::str(element.attr("shape")).cast<std::string>() + ")";
        text += " ";
    }
    return text;
}

} // namespace

// Runs the callable once and turns its failures into the node's error state. An inactive or
// initializing node, or one already running, returns with its status unchanged.
void CallableBlock::on_run_clicked()
{
    py::gil_scoped_acquire gil;
    if (isInactive() || m_initializing)
        return;
    if (m_isExecuting) {
        if (logEnabled(log::Level::Debug))
            log::withArgs(log::Level::Debug, "Skipping nested run of %s", {pyText(NODE_NAME())});
        return;
    }
    // The function may let events through: the node may be deleted, or its graph cleared or
    // replaced, before it returns.
    const nodegraph::BaseNode::KeepAlive keepAlive(*this);
    // Cleared together with the start of the run, so that only changes arriving from here on mark
    // the result as outdated.
    m_isExecuting = true;
    m_changedWhileRunning = false;
    // Declared after keepAlive and so destroyed before it: the reset writes into the node, which
    // must still exist at that moment. The GIL, taken first, is released last.
    FlagReset reset{m_isExecuting};
    const AutorunWave::RunScope inWave(*this);
    try {
        runGuarded();
    } catch (const py::error_already_set& error) {
        // Errors that isOrdinaryError turns down pass on to the caller without touching the node's
        // status; the guards above still unwind.
        if (!isOrdinaryError(error))
            throw;
        handleRunFailure(&error, error);
    } catch (const std::exception& error) {
        handleRunFailure(nullptr, error);
    }
}

const EvaluationPlan& CallableBlock::plan()
{
    // Read on first use and then kept. If reading throws, nothing is stored, so the next run tries
    // again and fails with the reason anew.
    if (!m_py->plan.read)
        m_py->plan = readEvaluationPlan(m_record.function);
    return m_py->plan;
}

void CallableBlock::recordAndPush(const QString& port, const py::object& value)
{
    // Stored before it is pushed, so whatever reads this port during the propagation finds the new
    // value.
    set_output_value(port, value);
    propagateOutput(port, value);
}

// Works in a fixed order: switch, gathering, check for missing inputs, call, results, status. An
// exception at any step leaves for on_run_clicked, which records the failure, so the success flags
// are set only at the end.
void CallableBlock::runGuarded()
{
    if (!switchStateOf(get_input_value(QStringLiteral("switch")), true)) {
        if (has_output(QStringLiteral("result"))) {
            recordAndPush(QStringLiteral("result"), py::none());
        } else {
            // Ports are counted up until a number is missing: with result_0 and result_1 the loop
            // ends at result_2.
            for (int n = 0; has_output(QStringLiteral("result_%1").arg(n)); ++n)
                recordAndPush(QStringLiteral("result_%1").arg(n), py::none());
        }
        // An input changed while the run went on: the result is not that of the present inputs.
        m_isResultValid = !m_changedWhileRunning;
        m_isResultError = false;
        updateNodeStatusAppearance();
        if (logEnabled(log::Level::Info))
            log::info(NODE_NAME().toStdString() + " skipped execution (switch is False)");
        return;
    }

    const EvaluationPlan& parameters = plan();
    // Named values in declaration order; keyword-only ones apart.
    std::vector<std::pair<const PlannedParameter*, py::object>> named;
    py::dict keywordOnly;
    for (const PlannedParameter& parameter : parameters.parameters) {
        if (parameter.kind == ParamKind::VarPositional || parameter.kind == ParamKind::VarKeyword)
            continue;
        py::object value = get_input_value(parameter.name);
        // A None from the port falls back to the value kept under the parameter's name; if there
        // is none either, the value stays None.
        if (value.is_none()) {
            // Gives a borrowed reference, and null both for an absent key and for a failed lookup,
            // hence the PyErr_Occurred test. The borrow below takes a reference of its own.
            PyObject* kept = PyDict_GetItemWithError(m_py->inputValues.ptr(), parameter.pyName.ptr());
            if (!kept && PyErr_Occurred())
                throw py::error_already_set();
            value = kept ? py::reinterpret_borrow<py::object>(kept) : py::object(py::none());
        }
        if (parameter.kind == ParamKind::KeywordOnly)
            keywordOnly[parameter.pyName] = value;
        else
            named.emplace_back(&parameter, std::move(value));
    }

    py::list extraPositional;
    if (m_hasVarArgs) {
        for (py::handle value : collectStarArgs())
            extraPositional.append(value);
        // None entries are left out and the later ones move up: arg_0=5, arg_1=None, arg_2=7 adds
        // 5 and 7. The loop ends at the first number without a port.
        for (int n = 0; get_input(QStringLiteral("arg_%1").arg(n)); ++n) {
            const py::object value = get_input_value(QStringLiteral("arg_%1").arg(n));
            if (!value.is_none())
                extraPositional.append(value);
        }
    }
    py::dict extraKeywords;
    if (m_hasVarKwargs)
        extraKeywords.attr("update")(collectStarStarKwargs());
    // Merged last, so for a key found in both sources the value from this one wins.
    if (m_hasVarArgs)
        extraKeywords.attr("update")(collectKwargsFromStarArgsPort());

    // For a parameter without a default, None counts as missing. One with a default is not checked
    // and goes into the call with whatever was gathered, None included.
    std::vector<std::string> missing;
    for (const PlannedParameter& parameter : parameters.parameters) {
        if (parameter.kind == ParamKind::VarPositional || parameter.kind == ParamKind::VarKeyword || parameter.hasDefault)
            continue;
        bool present = false;
        if (parameter.kind == ParamKind::KeywordOnly) {
            PyObject* value = PyDict_GetItem(keywordOnly.ptr(), parameter.pyName.ptr());
            present = value && value != Py_None;
        } else {
            // Comparing addresses is enough, since the entries point into the same plan this loop
            // walks. That plan must therefore not be replaced while they are in use.
            const auto it = std::find_if(named.begin(), named.end(),
                                         [&parameter](const auto& entry) { return entry.first == &parameter; });
            present = it != named.end() && !it->second.is_none();
        }
        if (!present)
            missing.push_back(parameter.name.toStdString());
    }
    if (!missing.empty()) {
        std::string names;
        for (const std::string& name : missing)
            names += (names.empty() ? "" : ", ") + name;
        const std::string message = "Missing required input(s): " + names
            + ". Enter values in the input widgets or connect input ports.";
        // Raised before the call, so the callable is not entered with incomplete arguments.
        raise(PyExc_ValueError, message);
    }

    py::object result;
    // With *args the named values must go by position, in declaration order, so that the extras
    // land behind them: f(a, b, *args) with a=1, b=2 and extras 3, 4 is called as f(1, 2, 3, 4).
    // Passing a by keyword would make Python bind 3 to it as well and raise a TypeError.
    if (m_hasVarArgs) {
        py::tuple positional(named.size() + py::len(extraPositional));
        std::size_t i = 0;
        for (const auto& entry : named)
            positional[i++] = entry.second;
        for (py::handle value : extraPositional)
            positional[i++] = value;
        // Copying a py::dict only adds a reference, so the update below also changes keywordOnly,
        // which is not read again.
        py::dict keywords = keywordOnly;
        keywords.attr("update")(extraKeywords);
        result = m_record.function(*positional, **keywords);
    } else {
        py::dict keywords;
        for (const auto& entry : named)
            keywords[entry.first->pyName] = entry.second;
        if (!keywordOnly.empty())
            keywords.attr("update")(keywordOnly);
        // Applied last: an extra keyword with the name of a declared parameter replaces the
        // gathered value.
        if (!extraKeywords.empty())
            keywords.attr("update")(extraKeywords);
        result = m_record.function(**keywords);
    }
    // The node left its graph during the call: nothing downstream waits for its result.
    if (isInactive())
        return;
    // The push comes before the flag below is read, so an input change noted during the
    // propagation also keeps the result from being marked valid.
    storeResults(result);

    m_isResultValid = !m_changedWhileRunning;
    m_isResultError = false;
    m_lastErrorMessage.reset();
    updateNodeStatusAppearance();
}

// Spreads one return value over the outputs; the presence of result_0 decides between numbered
// ports and the single "result" port. None goes to every output.
void CallableBlock::storeResults(const py::object& result)
{
    const bool numbered = has_output(QStringLiteral("result_0"));
    if (result.is_none()) {
        if (numbered) {
            for (int n = 0; has_output(QStringLiteral("result_%1").arg(n)); ++n)
                recordAndPush(QStringLiteral("result_%1").arg(n), py::none());
        } else {
            recordAndPush(QStringLiteral("result"), py::none());
        }
        return;
    }
    const bool isTuple = py::isinstance<py::tuple>(result);
    if (numbered) {
        // Only a tuple is spread. Anything else, a list included, goes whole to result_0, and the
        // other ports are not written.
        if (!isTuple) {
            recordAndPush(QStringLiteral("result_0"), result);
            return;
        }
        const py::tuple elements = result;
        for (std::size_t n = 0; n < py::len(elements); ++n) {
            const QString port = QStringLiteral("result_%1").arg(n);
            // Elements without a port are dropped: (1, 2, 3) on two ports loses the 3. Ports
            // beyond the tuple's length are not written.
            if (has_output(port))
                recordAndPush(port, elements[n]);
        }
        return;
    }
    recordAndPush(QStringLiteral("result"), result);
    // Tested first so that no type names or shapes are gathered when nothing would be logged.
    if (!logEnabled(log::Level::Info))
        return;
    if (isTuple)
        log::info(NODE_NAME().toStdString() + ": Stored " + describeTuple(result) + "in 'result' port");
    else
        log::info(NODE_NAME().toStdString() + ": Stored result in 'result' port, type=" + pyTypeName(result));
}

// Called while a failure is being handled, so an error of its own, such as an unreadable
// signature, ends in "{}". It reads the ports alone: a value the run took from the kept ones can
// show here as None.
std::string CallableBlock::inputSnapshotText()
{
    try {
        py::dict snapshot;
        for (const PlannedParameter& parameter : plan().parameters)
            snapshot[parameter.pyName] = get_input_value(parameter.name);
        return pyRepr(snapshot);
    } catch (const std::exception&) {
        return "{}";
    }
}

void CallableBlock::handleRunFailure(const py::error_already_set* pyError, const std::exception& error)
{
    // The outputs are not touched, so the ports keep what they last held; only the status tells of
    // the failure.
    m_isResultValid = false;
    m_isResultError = true;
    updateNodeStatusAppearance();
    const std::string snapshot = inputSnapshotText();
    // A C++ exception has no Python type, so it is reported under the name RuntimeError.
    const std::string kind = pyError ? pyTypeName(pyError->value()) : std::string("RuntimeError");
    const std::string text = errorText(error);
    // An error without frames was raised by the node itself (a missing input): its traceback
    // would only repeat the message.
    const std::string traceback = pyError && pyError->trace() ? formatTraceback(*pyError) : std::string();
    m_lastErrorMessage = kind + ": " + text + "\n\nInput values were: " + snapshot + "\n\n" + kHint
        + (traceback.empty() ? std::string() : "\n\n" + traceback);
    if (pyError)
        printTraceback(*pyError);
    log::error("Error executing " + NODE_NAME().toStdString() + ": " + text + "\nInput values were: "
                   + snapshot + "\n\n" + kHint);
}

} // namespace plexora::callable
