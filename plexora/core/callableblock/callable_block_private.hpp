#pragma once
// Shared between the function node's translation units: the node's Python state, and the
// evaluation plan read once from the callable's signature.

#include "core/callableblock/callable_block.hpp"
#include "support/qt_text.hpp"
#include "core/callableblock/py_tools.hpp"
#include "core/callableblock/value_conversion.hpp"
#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <QMap>
#include <QStringList>

#include <optional>
#include <vector>

namespace plexora::callable {

/// What the field of an enumeration parameter offers and shows.
struct PLEXORA_INTERNAL EnumChoices {
    QStringList names;           ///< the members' names, in order; empty for an enumeration without any
    QString shown;               ///< the field's text: the member the default is, by name
    bool nothingChosen = false;  ///< no default given: the library's own default applies
};

/// One parameter of `function_body` other than "self", as the signature gave it.
struct PLEXORA_INTERNAL PlannedParameter {
    QString name;
    pybind11::str pyName;
    ParamKind kind = ParamKind::PositionalOrKeyword;
    bool hasDefault = false;
    pybind11::object defaultValue;   ///< the default; unset without one
    pybind11::object annotation;     ///< the annotation, or the empty marker
    AnnotationRule rule;             ///< how a non-literal widget text converts
    /// Whether the annotation is an enumeration, and its choices: read with the plan, so that each
    /// node of the type does not ask Python again. Unknown when reading failed; each node then
    /// reads them itself (and meets the failure as its own).
    std::optional<bool> isEnum;
    std::optional<EnumChoices> choices;
};

/// What a run needs of the signature. A node's callable never changes, so the plan is read once,
/// when the node builds its ports; a signature that cannot be read leaves it unread, and every run
/// then tries again (and fails with the reason).
struct PLEXORA_INTERNAL EvaluationPlan {
    bool read = false;
    std::vector<PlannedParameter> parameters;   ///< signature order, "self" left out
    pybind11::object returnAnnotation;
    /// The output ports the return annotation asks for; unknown when reading them failed (each
    /// node then reads them itself).
    std::optional<QStringList> outputNames;
    bool hasVarPositional = false;
    bool hasVarKeyword = false;
};

/// Reads the plan; raises the interpreter's error when the signature cannot be read.
EvaluationPlan readEvaluationPlan(pybind11::handle function);

struct CallableBlock::Subscription {
    QString key;
    nodegraph::BaseNode* source = nullptr;
    ValueSource* api = nullptr;
    std::weak_ptr<const void> sourceAlive;
    pybind11::object callback;
};

struct CallableBlock::PyState {
    pybind11::dict inputValues;   ///< `_input_values`
    pybind11::dict outputValues;  ///< `_output_values`
    std::vector<Subscription> subscriptions;  ///< `_var_subscriptions`, in order
    EvaluationPlan plan;
    /// Per widget: the text last converted and its value, kept while the text is unchanged.
    struct KeptConversion {
        QString text;
        pybind11::object value;
    };
    /// Ordered maps: a node holds a few entries, where a hash would reserve room for dozens.
    QMap<QString, KeptConversion> conversions;
    /// Per widget: a pushed value whose text the widget shows once it is drawn or read.
    QMap<QString, pybind11::object> unshownValues;
};

inline const char* const kSwitchPort = "switch";

} // namespace plexora::callable
