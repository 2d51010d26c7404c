#pragma once
// A named input or output of a node, with its connection records.
//
// Both ends of a pipe record it: each port keeps the ports it is connected to in the order the
// connections were made. `connected_ports` is a class-wide hook slot (an adaptation may filter
// it), and the framework's own code reads connections through it too. Connecting, disconnecting
// and clearing are undoable edits of the owning graph; a port of a node that is not on a graph
// cannot be connected.
//
// Single-input ports (inputs made with multi_input=false) hold at most one pipe: connecting
// another one replaces it, in one undo step. Outputs are multi-connection by default.

#include "nodegraph/hook_slot.hpp"

#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <utility>
#include <vector>

class QPainter;

namespace nodegraph {

class BaseNode;
class PortItem;

/// Draws a port in place of the default look: painter, the port's rectangle, and a map with
/// "hovered", "connected", "color", "border_color", "port_type" and "multi_connection".
using PortPainter = std::function<void(QPainter*, const QRectF&, const QVariantMap&)>;

/// What a port is made with (the arguments of add_input / add_output).
struct PortSpec {
    QString name;
    bool multi_connection = false;
    bool display_name = true;
    bool locked = false;
    PortPainter painter;
};

class Port {
public:
    struct Hooks {
        HookSlot<std::vector<Port*>(const Port&)> connectedPorts;
    };
    static Hooks& hooks();

    Port(BaseNode& node, int portType, PortSpec spec);
    ~Port();
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    QString name() const { return m_spec.name; }
    BaseNode* node() const { return m_node; }
    /// PortTypeEnum::IN or PortTypeEnum::OUT.
    int type_() const { return m_type; }
    bool multi_connection() const { return m_spec.multi_connection; }
    bool display_name() const { return m_spec.display_name; }
    bool locked() const { return m_spec.locked; }
    bool visible() const { return m_visible; }
    const PortPainter& painter() const { return m_spec.painter; }
    const PortSpec& spec() const { return m_spec; }

    /// The port's graphics item; null without views.
    PortItem* view() const { return m_view; }
    void setView(PortItem* item) { m_view = item; }

    void set_locked(bool locked);
    void set_visible(bool visible);

    /// Connected ports, through the hook.
    std::vector<Port*> connected_ports() const;
    /// The framework's own answer: every connected port, in connection order.
    const std::vector<Port*>& connections() const { return m_connections; }
    /// Connection records: node id -> names of the ports at the other end, in insertion order.
    std::vector<std::pair<QString, std::vector<QString>>> connectedRecords() const;

    /// Connects this port and `other` (one input, one output, on different nodes of one graph).
    /// Raises std::invalid_argument for an impossible pair; connecting an existing pair does
    /// nothing. Emits port_connected and calls the input node's on_input_connected.
    void connect_to(Port* other, bool push_undo = true, bool emit_signal = true);
    /// Removes the pipe to `other` (no-op when not connected). Emits port_disconnected and calls
    /// the input node's on_input_disconnected.
    void disconnect_from(Port* other, bool push_undo = true, bool emit_signal = true);
    /// Removes every pipe of this port, as one undo step.
    void clear_connections(bool push_undo = true, bool emit_signal = true);

    /// Record edits for the graph's commands; they neither notify nor check.
    void addRecord(Port* other);
    void removeRecord(Port* other);
    void insertRecord(std::size_t index, Port* other);
    std::size_t recordIndex(const Port* other) const;

private:
    BaseNode* m_node;
    int m_type;
    PortSpec m_spec;
    bool m_visible = true;
    PortItem* m_view = nullptr;
    std::vector<Port*> m_connections;
};

} // namespace nodegraph
