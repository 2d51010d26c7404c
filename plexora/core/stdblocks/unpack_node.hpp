#pragma once
// Unpack: splits the value on "in" into one output per listed index. The index text "indices"
// (comma-separated integers, default "0,1,2", saved with the session) keeps one output "out_<i>"
// per distinct index; whenever a value arrives, the input is connected or the text changes, the
// element at each index is recorded and pushed on its port (None where it cannot be read).
// Negative indices count from the end. Ports no longer listed are deleted with their pipes.

#include "support/export.hpp"
#include "core/callableblock/value_protocol.hpp"
#include "core/stdblocks/builtin_node.hpp"

#include <vector>

namespace plexora::stdblocks {

class PLEXORA_API Unpack : public BuiltinNode, public callable::ValueRecord, public callable::ValueReceiver {
public:
    static nodegraph::NodeType nodeType();
    static const QString& description();

    /// The index list of a text: integers in text order, blanks and bad pieces skipped (each
    /// bad piece warned about); [0, 1, 2] when none remains.
    static std::vector<long long> parseIndices(const QString& text);

    Unpack();
    ~Unpack() override;

    pybind11::dict outputValues() override { return *m_outputValues; }
    /// A value pushed into "in" is unpacked.
    void updateInputWidget(const QString& portName, pybind11::object value) override;
    void on_input_connected(nodegraph::Port* in, nodegraph::Port* out) override;
    void on_input_disconnected(nodegraph::Port* in, nodegraph::Port* out) override;

    const std::vector<long long>& currentIndices() const { return m_currentIndices; }
    /// A change of "indices" (from any source) updates the ports and the outputs.
    void onPropertyChanged(const QString& name, const nodegraph::PropertyValue& value) override;
    void onIndicesChanged();

private:
    void createOutputPorts();
    void updateOutputs();
    void unpackValue(const pybind11::object& value);
    void pushElement(const QString& port, const pybind11::object& value);

    Held<PyKind::Dict> m_outputValues;
    std::vector<long long> m_currentIndices;
};

} // namespace plexora::stdblocks
