// Ports, input widgets and outputs from the callable's signature.

#include "core/callableblock/callable_block.hpp"

#include "core/callableblock/callable_block_private.hpp"
#include "core/callableblock/enum_menu.hpp"
#include "core/callableblock/port_naming.hpp"
#include "core/callableblock/py_tools.hpp"

#include "nodegraph/view/node_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"

#include <QLineEdit>

#include <unordered_map>

namespace py = pybind11;

namespace plexora::callable {

namespace {

/// What an empty choice field shows: nothing is chosen, so the library's own default applies.
const char* const kLibraryDefaultPlaceholder = "(library default)";

void logError(const std::string& message, const std::exception& error)
{
    log::error(message + errorText(error));
}

/// A plan read, with the callable it was read from (held, so that no other object takes its
/// address while the plan is kept).
struct KnownPlan {
    py::object function;
    EvaluationPlan plan;
};

/// Plans read, by callable: every node of a type reads the same callable's signature, and
/// reading it goes through Python's introspection each time (a load of 1,000 function nodes:
/// about 40 ms). Never destroyed: what it holds must not be released once the interpreter has
/// ended. Emptied when it grows past kKnownPlansKept (palettes reloaded many times).
std::unordered_map<PyObject*, KnownPlan>& knownPlans()
{
    static auto* plans = new std::unordered_map<PyObject*, KnownPlan>();
    return *plans;
}

constexpr std::size_t kKnownPlansKept = 1024;

EvaluationPlan readPlanOf(py::handle function);

/// The output ports a return annotation asks for: "result_0", "result_1", ... for a tuple of
/// so many values, else "result".
QStringList outputNamesOf(const py::object& annotation)
{
    const py::object signatureEmpty = py::module_::import("inspect").attr("Signature").attr("empty");
    const py::object origin = annotation.is(signatureEmpty) ? py::none() : py::getattr(annotation, "__origin__", py::none());
    if (!origin.is(py::module_::import("builtins").attr("tuple")))
        return {QStringLiteral("result")};
    const py::object elements = py::getattr(annotation, "__args__", py::tuple());
    const auto count = static_cast<int>(py::len(elements));
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("result_%1").arg(i);
    return names;
}

QString defaultTextOf(const PlannedParameter& parameter)
{
    return parameter.hasDefault ? QString::fromStdString(py::str(parameter.defaultValue).cast<std::string>()) : QString();
}

/// The choices of an enumeration parameter's field. The member the default is (or whose value
/// it is) shows by name; without a default nothing is chosen, and the parameter is left to the
/// library (or stays missing while it is required) until the user picks a member.
EnumChoices enumChoicesOf(const PlannedParameter& parameter, const QString& defaultText)
{
    EnumChoices choices;
    choices.names = enumChoiceTexts(getEnumValues(parameter.annotation));
    if (choices.names.isEmpty())
        return choices;
    const bool givenDefault = parameter.hasDefault && !parameter.defaultValue.is_none();
    py::object shown = givenDefault ? memberNameFor(parameter.annotation, parameter.defaultValue) : py::object(py::none());
    if (shown.is_none() && givenDefault && choices.names.contains(defaultText))
        shown = pyText(defaultText);
    choices.nothingChosen = !givenDefault;
    choices.shown = shown.is_none() ? (givenDefault ? defaultText : QString())
                                    : QString::fromStdString(py::str(shown).cast<std::string>());
    return choices;
}

} // namespace

EvaluationPlan readEvaluationPlan(py::handle function)
{
    std::unordered_map<PyObject*, KnownPlan>& known = knownPlans();
    if (const auto it = known.find(function.ptr()); it != known.end())
        return it->second.plan;
    EvaluationPlan plan = readPlanOf(function);
    if (known.size() >= kKnownPlansKept)
        known.clear();
    known.emplace(function.ptr(), KnownPlan{py::reinterpret_borrow<py::object>(function), plan});
    return plan;
}

namespace {

EvaluationPlan readPlanOf(py::handle function)
{
    const py::object signature = signatureOf(function);
    const py::object empty = emptyMarker();
    EvaluationPlan plan;
    for (py::handle parameter : signature.attr("parameters").attr("values")()) {
        const py::str name = parameter.attr("name");
        if (name.equal(py::str("self")))
            continue;
        PlannedParameter planned;
        planned.name = QString::fromStdString(name.cast<std::string>());
        planned.pyName = name;
        planned.kind = paramKind(parameter);
        planned.defaultValue = parameter.attr("default");
        // Identity with the empty marker, not `!=`: a default such as an array compares element
        // by element and has no single truth value.
        planned.hasDefault = !planned.defaultValue.is(empty);
        planned.annotation = parameter.attr("annotation");
        planned.rule = annotationRuleOf(planned.annotation);
        // Enumerations never change: their choices are read once, for every node of the type.
        try {
            planned.isEnum = isEnumType(planned.annotation);
            if (*planned.isEnum)
                planned.choices = enumChoicesOf(planned, defaultTextOf(planned));
        } catch (const std::exception&) {
        }
        plan.hasVarPositional = plan.hasVarPositional || planned.kind == ParamKind::VarPositional;
        plan.hasVarKeyword = plan.hasVarKeyword || planned.kind == ParamKind::VarKeyword;
        plan.parameters.push_back(std::move(planned));
    }
    plan.returnAnnotation = signature.attr("return_annotation");
    try {
        plan.outputNames = outputNamesOf(plan.returnAnnotation);
    } catch (const std::exception&) {
    }
    plan.read = true;
    return plan;
}

} // namespace

void CallableBlock::autoSetInputsOutputs()
{
    try {
        m_py->plan = readEvaluationPlan(m_record.function);
        const EvaluationPlan& plan = m_py->plan;
        std::vector<const PlannedParameter*> first;
        std::vector<const PlannedParameter*> keywordOnly;
        for (const PlannedParameter& parameter : plan.parameters) {
            if (parameter.kind == ParamKind::KeywordOnly)
                keywordOnly.push_back(&parameter);
            else if (parameter.kind != ParamKind::VarPositional && parameter.kind != ParamKind::VarKeyword)
                first.push_back(&parameter);
        }
        for (const PlannedParameter* parameter : first)
            addParameter(*parameter);
        if (plan.hasVarPositional) {
            m_hasVarArgs = true;
            try {
                if (!get_input(QStringLiteral("*args")))
                    add_input(QStringLiteral("*args"), true);
            } catch (const std::exception& error) {
                logError("Error creating *args port: ", error);
            }
        }
        for (const PlannedParameter* parameter : keywordOnly)
            addParameter(*parameter);
        if (plan.hasVarKeyword) {
            m_hasVarKwargs = true;
            try {
                if (!get_input(QStringLiteral("**kwargs")))
                    add_input(QStringLiteral("**kwargs"), true);
            } catch (const std::exception& error) {
                logError("Error creating **kwargs port: ", error);
            }
        }

        for (const QString& port : plan.outputNames ? *plan.outputNames : outputNamesOf(plan.returnAnnotation)) {
            try {
                if (!get_output(port))
                    add_output(port);
            } catch (const std::exception& error) {
                logError("Error creating output port '" + port.toStdString() + "': ", error);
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

void CallableBlock::addParameter(const PlannedParameter& parameter)
{
    const QString& name = parameter.name;
    if (get_input(name)) {
        log::warning("Input port '" + name.toStdString() + "' already exists, skipping...");
        return;
    }
    const bool hasDefault = parameter.hasDefault;
    const py::object& defaultValue = parameter.defaultValue;
    nodegraph::Port* port = nullptr;
    try {
        port = add_input(name);
    } catch (const std::exception& error) {
        logError("Error creating input port '" + name.toStdString() + "': ", error);
        return;
    }
    m_parameterNames << name;
    // The field's property name: the parameter's own, unless the node has a property of that name.
    const QString field = widgetNameForInputPort(name);
    const QString defaultText = defaultTextOf(parameter);
    m_py->inputValues[parameter.pyName] = hasDefault ? defaultValue : py::none();

    const bool isEnum = parameter.isEnum ? *parameter.isEnum : isEnumType(parameter.annotation);
    try {
        const EnumChoices choices = !isEnum ? EnumChoices{}
                                  : parameter.choices ? *parameter.choices
                                                      : enumChoicesOf(parameter, defaultText);
        add_text_input(field, QString(), choices.names.isEmpty() ? defaultText : choices.shown);
        if (!choices.names.isEmpty()) {
            addEnumContextMenu(field, choices.names);
            if (choices.nothingChosen && hasDefault) {
                if (nodegraph::NodeBaseWidget* widget = get_widget(field)) {
                    if (auto* line = qobject_cast<nodegraph::NodeLineEdit*>(widget))
                        line->setPlaceholderText(QString::fromLatin1(kLibraryDefaultPlaceholder));
                }
            }
        }
        watchForDrawing(get_widget(field));
    } catch (const std::exception& error) {
        logError("Error creating widget for '" + name.toStdString() + "': ", error);
    }

    if (hasDefault) {
        m_optionalParams.push_back({name, port, get_widget(field), defaultValue});
        setOptionalParamVisible(name, false);
    }
}

} // namespace plexora::callable
