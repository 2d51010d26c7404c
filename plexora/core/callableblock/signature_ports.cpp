// Ports, input widgets and outputs from the callable's signature.

#include "core/callableblock/callable_block.hpp"

#include "core/callableblock/callable_block_private.hpp"
#include "core/callableblock/enum_menu.hpp"
#include "core/callableblock/py_tools.hpp"

#include "nodegraph/view/node_item.hpp"

namespace py = pybind11;

namespace plexora::callable {

namespace {

void logError(const std::string& message, const std::exception& error)
{
    logText(LogLevel::Error, message + errorText(error));
}

} // namespace

void CallableBlock::autoSetInputsOutputs()
{
    try {
        const py::object signature = signatureOf(m_record.function);
        const py::object empty = emptyMarker();
        std::vector<py::object> first;
        std::vector<py::object> keywordOnly;
        py::object varPositional;
        py::object varKeyword;
        for (py::handle parameter : signature.attr("parameters").attr("values")()) {
            if (py::str(parameter.attr("name")).equal(py::str("self")))
                continue;
            switch (paramKind(parameter)) {
            case ParamKind::VarPositional: varPositional = py::reinterpret_borrow<py::object>(parameter); break;
            case ParamKind::VarKeyword: varKeyword = py::reinterpret_borrow<py::object>(parameter); break;
            case ParamKind::KeywordOnly: keywordOnly.push_back(py::reinterpret_borrow<py::object>(parameter)); break;
            default: first.push_back(py::reinterpret_borrow<py::object>(parameter)); break;
            }
        }
        for (const py::object& parameter : first)
            addParameter(parameter, empty);
        if (varPositional) {
            m_hasVarArgs = true;
            try {
                if (!get_input(QStringLiteral("*args")))
                    add_input(QStringLiteral("*args"), true);
            } catch (const std::exception& error) {
                logError("Error creating *args port: ", error);
            }
        }
        for (const py::object& parameter : keywordOnly)
            addParameter(parameter, empty);
        if (varKeyword) {
            m_hasVarKwargs = true;
            try {
                if (!get_input(QStringLiteral("**kwargs")))
                    add_input(QStringLiteral("**kwargs"), true);
            } catch (const std::exception& error) {
                logError("Error creating **kwargs port: ", error);
            }
        }

        const py::object annotation = signature.attr("return_annotation");
        const py::object signatureEmpty = py::module_::import("inspect").attr("Signature").attr("empty");
        const py::object origin = annotation.is(signatureEmpty) ? py::none() : py::getattr(annotation, "__origin__", py::none());
        if (origin.is(py::module_::import("builtins").attr("tuple"))) {
            const py::object elements = py::getattr(annotation, "__args__", py::tuple());
            const auto count = static_cast<int>(py::len(elements));
            for (int i = 0; i < count; ++i) {
                const QString port = QStringLiteral("result_%1").arg(i);
                try {
                    if (!get_output(port))
                        add_output(port);
                } catch (const std::exception& error) {
                    logError("Error creating output port '" + port.toStdString() + "': ", error);
                }
            }
        } else {
            try {
                if (!get_output(QStringLiteral("result")))
                    add_output(QStringLiteral("result"));
            } catch (const std::exception& error) {
                logError("Error creating output port 'result': ", error);
            }
        }
        if (!m_optionalParams.empty() && view())
            view()->draw_node();
    } catch (const std::exception& error) {
        logError("Error in auto_set_inputs_outputs: ", error);
        if (const auto* pyError = dynamic_cast<const py::error_already_set*>(&error))
            printTraceback(*pyError);
    }
}

void CallableBlock::addParameter(py::handle parameter, const py::object& empty)
{
    const QString name = QString::fromStdString(py::str(parameter.attr("name")).cast<std::string>());
    if (get_input(name)) {
        logText(LogLevel::Warning, "Input port '" + name.toStdString() + "' already exists, skipping...");
        return;
    }
    // Identity with the empty marker, not `!=`: a default such as an array compares element by
    // element and has no single truth value.
    const py::object defaultValue = parameter.attr("default");
    const bool hasDefault = !defaultValue.is(empty);
    nodegraph::Port* port = nullptr;
    try {
        port = add_input(name);
    } catch (const std::exception& error) {
        logError("Error creating input port '" + name.toStdString() + "': ", error);
        return;
    }
    m_parameterNames << name;
    QString defaultText;
    if (hasDefault)
        defaultText = QString::fromStdString(py::str(defaultValue).cast<std::string>());
    m_py->inputValues[pyText(name)] = hasDefault ? defaultValue : py::none();

    const py::object annotation = parameter.attr("annotation");
    const bool isEnum = isEnumType(annotation);
    try {
        QString display = defaultText;
        if (isEnum) {
            const py::list names = getEnumValues(annotation);
            if (py::len(names) > 0 && (defaultText.isEmpty() || !names.contains(pyText(defaultText)))) {
                try {
                    const py::object shown = hasDefault && py::hasattr(defaultValue, "name")
                        ? py::object(defaultValue.attr("name"))
                        : py::object(names[0]);
                    display = QString::fromStdString(py::str(shown).cast<std::string>());
                } catch (const std::exception&) {
                    display = QString::fromStdString(py::str(names[0]).cast<std::string>());
                }
            }
        }
        add_text_input(name, QString(), display);
        if (isEnum) {
            py::list names = getEnumValues(annotation);
            if (py::len(names) > 0)
                addEnumContextMenu(name, names);
        }
        connectInputWidgetSignal(name);
    } catch (const std::exception& error) {
        logError("Error creating widget for '" + name.toStdString() + "': ", error);
    }

    if (hasDefault) {
        m_optionalParams.push_back({name, port, get_widget(name), defaultValue});
        setOptionalParamVisible(name, false);
    }
}

} // namespace plexora::callable
