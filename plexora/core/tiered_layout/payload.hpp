#pragma once
// The engine's input payload in C++ form: what a caller's node and edge mappings say once their
// values are converted (the Python face converts mappings with Python's own rules; C++ callers
// fill these directly). Coordinates and sizes are in the caller's frame.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plexora::layout {

/// One explicit port of a node.
struct PortEntry {
    std::string id;                ///< empty: generated ("<node>:in:<i>" / "<node>:out:<i>")
    std::optional<double> offset;  ///< along the caller's cross axis; none: centre of the node
};

/// A node's "input_ports" or "output_ports" value.
struct PortsInput {
    enum class Kind {
        None,     ///< no ports on this side
        Count,    ///< `count` ports spread evenly (none when count <= 0)
        Entries,  ///< the ports in `entries`, in order, offsets used unchanged
    };
    Kind kind = Kind::None;
    std::int64_t count = 0;
    std::vector<PortEntry> entries;

    static PortsInput none() { return {}; }
    static PortsInput ofCount(std::int64_t n) { return {Kind::Count, n, {}}; }
    static PortsInput ofEntries(std::vector<PortEntry> e) { return {Kind::Entries, 0, std::move(e)}; }
};

struct NodeInput {
    std::string id;                ///< text form of the caller's id
    std::optional<double> width;   ///< none or 0: DEFAULT_NODE_WIDTH; negatives are kept
    std::optional<double> height;  ///< none or 0: DEFAULT_NODE_HEIGHT
    std::optional<double> x;       ///< caller's top-left corner, or none; 0 is a coordinate
    std::optional<double> y;
    PortsInput input_ports;
    PortsInput output_ports;
};

struct EdgeInput {
    std::string id;      ///< empty: generated "e<position in the edge sequence>"
    std::string source;  ///< node id (text form); empty or unknown: the edge is dropped
    std::string target;
    /// Port positions among the source's outputs / target's inputs. None counts as 0; negative or
    /// out of range selects the first port; a side without ports gets one shared "auto" port.
    std::optional<std::int64_t> source_port;
    std::optional<std::int64_t> target_port;
};

}  // namespace plexora::layout
