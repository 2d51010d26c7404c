#pragma once
// The node value protocol: the members a node may offer so that other nodes can hand it values,
// read its results and subscribe to its changes. Nodes look these up on a peer by presence
// (`dynamic_cast` to the capability), never by the peer's concrete class. The function node
// offers the first three; the built-in nodes offer whichever they need.
//
// Values are Python objects and travel by reference: the producer's record, every push and every
// pull hand over the same object. Every member is called on the GUI thread with the GIL held.

#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include "nodegraph/base_node.hpp"

#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace plexora::callable {

/// `_output_values`: output port name -> last value recorded for that port. A missing entry and
/// an entry holding None both mean "no value".
class PLEXORA_API ValueRecord {
public:
    virtual ~ValueRecord() = default;
    virtual pybind11::dict outputValues() = 0;
};

/// `_update_input_widget(port, value)`: shows a pushed value; never raises for the pusher.
class PLEXORA_API ValueReceiver {
public:
    virtual ~ValueReceiver() = default;
    virtual void updateInputWidget(const QString& portName, pybind11::object value) = 0;
};

/// `_mark_as_stale()`: invalidates the node's last result.
class PLEXORA_API StaleMarkable {
public:
    virtual ~StaleMarkable() = default;
    virtual void markAsStale() = 0;
};

/// A value source: announces every new value to the callables registered with it
/// (`add_value_change_callback` / `remove_value_change_callback`, compared by identity).
class PLEXORA_API ValueSource {
public:
    virtual ~ValueSource() = default;
    virtual void addValueChangeCallback(pybind11::object callback) = 0;
    virtual void removeValueChangeCallback(pybind11::object callback) = 0;
    /// Expires when the source is destroyed, so a subscriber never calls a dead source.
    virtual std::weak_ptr<const void> sourceLifetime() const = 0;
};

/// `get_value()`: the node's current value (value sources and sliders).
class PLEXORA_API CurrentValue {
public:
    virtual ~CurrentValue() = default;
    virtual pybind11::object getValue() = 0;
};

/// `_entries`: the key and value rows of a keyword-argument builder node.
class PLEXORA_API KeywordRows {
public:
    virtual ~KeywordRows() = default;
    virtual int entryCount() const = 0;
};

/// A node's evaluation status as its badge shows it: valid, in error (with the error's message),
/// or warned (with the warning's text); none of them is a stale result.
class PLEXORA_API NodeStatus {
public:
    virtual ~NodeStatus() = default;
    virtual bool isResultValid() const = 0;
    virtual bool isResultError() const = 0;
    virtual std::optional<std::string> lastErrorMessage() const { return std::nullopt; }
    virtual bool isResultWarning() const { return false; }
    virtual std::optional<std::string> lastWarningMessage() const { return std::nullopt; }
};

/// The pull: what `node` recorded for its output `portName` (its `_output_values` entry), None
/// when the node keeps no record or has no entry for that port.
inline pybind11::object recordedValue(nodegraph::BaseNode* node, const QString& portName)
{
    auto* record = dynamic_cast<ValueRecord*>(node);
    if (!record)
        return pybind11::none();
    const pybind11::dict values = record->outputValues();
    const pybind11::str key(portName.toStdString());
    return values.contains(key) ? pybind11::object(values[key]) : pybind11::none();
}

} // namespace plexora::callable
