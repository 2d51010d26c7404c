#pragma once
// VAR, the variable node: no inputs, one output "out". The user types a value as text into the
// input "var_value" (saved with the session); every change of it (typed, set in the properties
// panel or by a script, undone or redone) is converted by `autoConvert`,
// recorded under "out", pushed downstream and announced to the subscribed callbacks, in that
// order. The converted value is never saved: after a load the window calls updateOutputValue().

#include "support/export.hpp"
#include "core/callableblock/value_protocol.hpp"
#include "core/stdblocks/builtin_node.hpp"
#include "core/stdblocks/stdblocks.hpp"

#include <memory>

namespace plexora::stdblocks {

/// The text-to-value rule of the variable node, which the generated script shares
/// (fieldtext::readVariableText): None for blank text; then, on the trimmed text,
/// JSON or a Python literal for "[" / "{", a Python literal for "(" / "{", true/false in any case,
/// an int without "." or "e", a float, else the trimmed text itself. Raises what Python raises
/// beyond the rejections each rule expects (a literal set with a list in it: TypeError).
PLEXORA_API pybind11::object autoConvert(const QString& text);

class PLEXORA_API VarNode : public BuiltinNode,
                public callable::ValueRecord,
                public callable::ValueSource,
                public callable::CurrentValue,
                public OutputResendable {
public:
    static nodegraph::NodeType nodeType();
    static const QString& description();

    VarNode();
    ~VarNode() override;

    pybind11::dict outputValues() override { return *m_outputValues; }
    /// Converts the current text, records it, pushes it on "out", then calls the subscribers.
    /// A failed conversion records None and pushes nothing.
    void updateOutputValue() override;
    /// Sets the property `name` (and with it the shown text) to `value`; the output is updated
    /// either way.
    void onVarValueChanged(const QString& name, const QString& value);
    /// A change of "var_value" (from any source) updates the output.
    void onPropertyChanged(const QString& name, const nodegraph::PropertyValue& value) override;

    /// Subscribers are kept once each (by equality) and called in order with the new value.
    void addValueChangeCallback(pybind11::object callback) override;
    void removeValueChangeCallback(pybind11::object callback) override;
    std::weak_ptr<const void> sourceLifetime() const override { return m_alive; }
    /// The value recorded under "out" (None before any).
    pybind11::object getValue() override;

private:
    Held<PyKind::Dict> m_outputValues;
    Held<PyKind::List> m_callbacks;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace plexora::stdblocks
