// One evaluation of the wrapped callable: guards, the switch, argument gathering, the call, the
// results, and the node status that records the outcome.

#include "core/callableblock/callable_block.hpp"

#include "core/callableblock/callable_block_private.hpp"
#include "core/callableblock/py_tools.hpp"
#include "core/callableblock/value_conversion.hpp"

#include "support/py_convert.hpp"

namespace py = pybind11;

namespace plexora::callable {

namespace {

const char* const kHint = "Hint: Make sure to enter values in the input widgets or connect input ports.";

struct FlagReset {
    bool& flag;
    ~FlagReset() { flag = false; }
};

std::string describeTuple(const py::tuple& values)
{
    std::string text = "tuple with " + std::to_string(py::len(values)) + " elements: ";
    for (std::size_t i = 0; i < py::len(values); ++i) {
        const py::object element = values[i];
        text += "[" + std::to_string(i) + "]=" + className(element);
        if (py::hasattr(element, "shape"))
            text += "(shape=" + py::str(element.attr("shape")).cast<std::string>() + ")";
        text += " ";
    }
    return text;
}

} // namespace

void CallableBlock::on_run_clicked()
{
    py::gil_scoped_acquire gil;
    if (isInactive() || m_initializing)
        return;
    if (m_isExecuting) {
        logWithArg(LogLevel::Debug, "Skipping nested run of %s", pyText(NODE_NAME()));
        return;
    }
    m_isExecuting = true;
    FlagReset reset{m_isExecuting};
    try {
        runGuarded();
    } catch (const py::error_already_set& error) {
        if (!isOrdinaryError(error))
            throw;
        handleRunFailure(&error, error);
    } catch (const std::exception& error) {
        handleRunFailure(nullptr, error);
    }
}

void CallableBlock::recordAndPush(const QString& port, const py::object& value)
{
    set_output_value(port, value);
    m_py->outputValues[pyText(port)] = value;
    propagateOutput(port, value);
}

void CallableBlock::runGuarded()
{
    if (!switchStateOf(get_input_value(QStringLiteral("switch")), true)) {
        if (has_output(QStringLiteral("result"))) {
            recordAndPush(QStringLiteral("result"), py::none());
        } else {
            for (int n = 0; has_output(QStringLiteral("result_%1").arg(n)); ++n)
                recordAndPush(QStringLiteral("result_%1").arg(n), py::none());
        }
        m_isResultValid = true;
        m_isResultError = false;
        updateNodeStatusAppearance();
        logText(LogLevel::Info, NODE_NAME().toStdString() + " skipped execution (switch is False)");
        return;
    }

    const py::object parameters = signatureOf(m_record.function).attr("parameters").attr("values")();
    py::list namedNames;
    py::list namedValues;
    py::dict keywordOnly;
    for (py::handle parameter : parameters) {
        const py::str name = parameter.attr("name");
        const ParamKind kind = paramKind(parameter);
        if (name.equal(py::str("self")) || kind == ParamKind::VarPositional || kind == ParamKind::VarKeyword)
            continue;
        const QString qname = QString::fromStdString(name.cast<std::string>());
        py::object value = get_input_value(qname);
        if (value.is_none())
            value = m_py->inputValues.contains(name) ? py::object(m_py->inputValues[name]) : py::none();
        if (kind == ParamKind::KeywordOnly) {
            keywordOnly[name] = value;
        } else {
            namedNames.append(name);
            namedValues.append(value);
        }
    }

    py::list extraPositional;
    if (m_hasVarArgs) {
        for (py::handle value : collectStarArgs())
            extraPositional.append(value);
        for (int n = 0; get_input(QStringLiteral("arg_%1").arg(n)); ++n) {
            const py::object value = get_input_value(QStringLiteral("arg_%1").arg(n));
            if (!value.is_none())
                extraPositional.append(value);
        }
    }
    py::dict extraKeywords;
    if (m_hasVarKwargs)
        extraKeywords.attr("update")(collectStarStarKwargs());
    if (m_hasVarArgs)
        extraKeywords.attr("update")(collectKwargsFromStarArgsPort());

    std::vector<std::string> missing;
    try {
        const py::object empty = emptyMarker();
        for (py::handle parameter : parameters) {
            const py::str name = parameter.attr("name");
            const ParamKind kind = paramKind(parameter);
            if (name.equal(py::str("self")) || kind == ParamKind::VarPositional || kind == ParamKind::VarKeyword
                || !py::object(parameter.attr("default")).is(empty))
                continue;
            py::object value = py::none();
            if (kind == ParamKind::KeywordOnly) {
                if (keywordOnly.contains(name))
                    value = keywordOnly[name];
            } else {
                const py::object index = namedNames.attr("index")(name);
                value = namedValues[index];
            }
            if (value.is_none())
                missing.push_back(name.cast<std::string>());
        }
    } catch (const std::exception&) {
        missing.clear();
    }
    if (!missing.empty()) {
        std::string names;
        for (const std::string& name : missing)
            names += (names.empty() ? "" : ", ") + name;
        const std::string message = "Missing required input(s): " + names
            + ". Enter values in the input widgets or connect input ports.";
        PyErr_SetString(PyExc_ValueError, message.c_str());
        throw py::error_already_set();
    }

    py::object result;
    if (m_hasVarArgs) {
        py::list positional = namedValues;
        for (py::handle value : extraPositional)
            positional.append(value);
        py::dict keywords = keywordOnly;
        keywords.attr("update")(extraKeywords);
        result = m_record.function(*py::tuple(positional), **keywords);
    } else {
        py::dict keywords;
        for (std::size_t i = 0; i < py::len(namedNames); ++i)
            keywords[namedNames[i]] = namedValues[i];
        keywords.attr("update")(keywordOnly);
        keywords.attr("update")(extraKeywords);
        result = m_record.function(**keywords);
    }
    storeResults(result);

    m_isResultValid = true;
    m_isResultError = false;
    m_lastErrorMessage.reset();
    updateNodeStatusAppearance();
}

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
        if (!isTuple) {
            recordAndPush(QStringLiteral("result_0"), result);
            return;
        }
        const py::tuple elements = result;
        for (std::size_t n = 0; n < py::len(elements); ++n) {
            const QString port = QStringLiteral("result_%1").arg(n);
            if (has_output(port))
                recordAndPush(port, elements[n]);
        }
        return;
    }
    recordAndPush(QStringLiteral("result"), result);
    if (isTuple)
        logText(LogLevel::Info, NODE_NAME().toStdString() + ": Stored " + describeTuple(result) + "in 'result' port");
    else
        logText(LogLevel::Info, NODE_NAME().toStdString() + ": Stored result in 'result' port, type=" + className(result));
}

std::string CallableBlock::inputSnapshotText()
{
    try {
        py::dict snapshot;
        for (py::handle parameter : signatureOf(m_record.function).attr("parameters").attr("values")()) {
            const py::str name = parameter.attr("name");
            if (name.equal(py::str("self")))
                continue;
            snapshot[name] = get_input_value(QString::fromStdString(name.cast<std::string>()));
        }
        return pyRepr(snapshot);
    } catch (const std::exception&) {
        return "{}";
    }
}

void CallableBlock::handleRunFailure(const py::error_already_set* pyError, const std::exception& error)
{
    m_isResultValid = false;
    m_isResultError = true;
    updateNodeStatusAppearance();
    const std::string snapshot = inputSnapshotText();
    const std::string kind = pyError ? className(pyError->value()) : std::string("RuntimeError");
    const std::string text = errorText(error);
    const std::string traceback = pyError ? formatTraceback(*pyError) : std::string();
    m_lastErrorMessage = kind + ": " + text + "\n\nInput values were: " + snapshot + "\n\n" + kHint + "\n\n" + traceback;
    if (pyError)
        printTraceback(*pyError);
    logText(LogLevel::Error, "Error executing " + NODE_NAME().toStdString() + ": " + text + "\nInput values were: "
                                 + snapshot + "\n\n" + kHint);
}

} // namespace plexora::callable
