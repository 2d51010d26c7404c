#pragma once
// Print: shows a one-line preview of whatever reaches its input "in" in the text field "display"
// (saved with the session). Pushed values are shown as they arrive; connecting a pipe and the
// Refresh button pull the upstream value (its record, then get_value, then its property of the
// port's name). The preview (value_preview.hpp) is flattened to one line and cut to 500
// characters (then "..." follows).

#include "support/export.hpp"
#include "core/callableblock/value_protocol.hpp"
#include "core/stdblocks/builtin_node.hpp"

namespace plexora::stdblocks {

class PLEXORA_API Print : public BuiltinNode, public callable::ValueReceiver {
public:
    static nodegraph::NodeType nodeType();
    static const QString& description();

    Print();
    ~Print() override;

    /// Shows the pushed value, whatever the port.
    void updateInputWidget(const QString& portName, pybind11::object value) override;
    void on_input_connected(nodegraph::Port* in, nodegraph::Port* out) override;
    void on_input_disconnected(nodegraph::Port* in, nodegraph::Port* out) override;

    /// Pulls the upstream value and shows it (Refresh).
    void updateFromInput();
    /// Formats `value` and shows it on one line.
    void updateDisplay(const pybind11::object& value);
};

} // namespace plexora::stdblocks
