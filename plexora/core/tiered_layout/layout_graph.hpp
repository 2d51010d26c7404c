#pragma once
// The layered graph that all five phases of the engine share.
//
// One LGraph serves one layout run of one connected component: built by the input frame
// (input_frame.hpp), changed in place by the phases in order, read by the output frame
// (output_frame.hpp), then dropped. Everything is in the normalised frame: the flow axis is x
// (layer 0 at the smallest x), the cross axis is y growing downwards; a node's (x, y) is the
// top-left corner of its box, its width runs along the flow axis and its height along the cross
// axis.
//
// Ownership: the graph owns every node, port and edge it ever created, in stable-address pools,
// for its whole life (also edges that long-edge splitting took out of `edges`). All links between
// records (`LPort::node`, `LNode::in_ports`, `LEdge::source`, `layers`, `chains`) are non-owning
// pointers into those pools. The engine creates records only through the graph's add/make
// functions; records built from Python own themselves and are kept alive by what refers to them.
//
// Dense indices: `LNode::index` is the node's position in `nodes` and `LEdge::index` its position
// in `edges` (-1 for an edge in no list). The add functions and reindex() keep them current, so
// phases may keep their working state in plain vectors indexed by them.
//
// Who writes which field:
//   input frame  nodes (id, width, height, origin_x/y, ports), ports, edges, options,
//                one-segment chains, reversed_originals all false
//   phase 1      source/target/reversed of reversed edges, their reversed_originals -> true
//   phase 2      layer of every node; dummies appended to nodes; long edges replaced by segments
//                in edges and chains; the id counter; layers and order (rebuildLayers)
//   phase 3      order and the order inside each list of layers
//   phase 4      x and y of every node
//   phase 5      bend_points of every segment (and may move later layers along x)
//
// Invariants after phase 2: every layer >= 0 and the smallest used is 0; every segment in
// `edges` joins layer L to L + 1; `layers` holds one list per layer index 0..max, each node in
// the list of its layer with `order` equal to its position; `chains` lists every kept caller
// edge's segments in flow order; `reversed_originals` has the same ids, true exactly for the
// edges phase 1 reversed.

#include "core/tiered_layout/layout_options.hpp"
#include "core/tiered_layout/layout_types.hpp"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plexora::layout {

class LGraph;
struct LNode;

/// A connection point on one side of a node.
struct LPort {
    std::string id;
    LNode* node = nullptr;          ///< owning node (back reference)
    PortSide side = PortSide::West; ///< West for inputs, East for outputs
    int index = 0;                  ///< position in the node's in_ports (West) or out_ports (East)
    double offset = 0.0;            ///< distance from the node's top edge along the cross axis
    const LGraph* owner = nullptr;  ///< graph that created the port; null when free-standing

    /// Node x for a West port, node x + width otherwise.
    double x() const;
    /// Node y + offset.
    double y() const;
};

/// A real node of the caller or a routing dummy.
struct LNode {
    std::string id;
    double width = 0.0;   ///< extent along the flow axis
    double height = 0.0;  ///< extent along the cross axis
    NodeKind kind = NodeKind::Normal;
    std::optional<double> origin_x;  ///< caller's coordinate on the flow axis (interactive modes)
    std::optional<double> origin_y;  ///< caller's coordinate on the cross axis
    int layer = 0;                   ///< written by phase 2
    int order = 0;                   ///< position in its layer; rebuildLayers and phase 3
    double x = 0.0;                  ///< top-left corner, written by phase 4
    double y = 0.0;
    std::vector<LPort*> in_ports;    ///< West ports in the caller's order
    std::vector<LPort*> out_ports;   ///< East ports in the caller's order
    int index = -1;                  ///< position in LGraph::nodes (kept by the graph)
    const LGraph* owner = nullptr;   ///< graph that created the node; null when free-standing

    /// True for any kind other than Normal.
    bool isDummy() const { return kind != NodeKind::Normal; }
    /// y + height / 2: the centre on the cross axis.
    double crossCenter() const { return y + height / 2.0; }
    /// in_ports followed by out_ports (a new list).
    std::vector<LPort*> ports() const;
};

/// One segment of a caller's edge.
struct LEdge {
    std::string id;
    LPort* source = nullptr;
    LPort* target = nullptr;
    std::string origin_id;           ///< id of the caller's edge this segment belongs to
    bool reversed = false;           ///< set by phase 1 when it exchanged source and target
    std::vector<Point> bend_points;  ///< normalised frame, source to target; phase 5
    int index = -1;                  ///< position in LGraph::edges, -1 when in no list
    const LGraph* owner = nullptr;   ///< graph that created the edge; null when free-standing

    LNode* sourceNode() const { return source->node; }
    LNode* targetNode() const { return target->node; }
};

class LGraph {
public:
    explicit LGraph(LayoutOptions options = {});
    LGraph(const LGraph&) = delete;
    LGraph& operator=(const LGraph&) = delete;

    std::vector<LNode*> nodes;  ///< real nodes in payload order, then dummies
    std::vector<LEdge*> edges;  ///< every current segment
    LayoutOptions options;      ///< the resolved options of this run
    OrderedMap<std::vector<LEdge*>> chains;  ///< caller edge id -> segments in flow order
    OrderedMap<bool> reversed_originals;     ///< caller edge id -> reversed by phase 1
    std::vector<std::vector<LNode*>> layers; ///< layer i in cross-axis order
    std::int64_t counter = 0;                ///< behind nextId()

    /// Creates a node owned by the graph, appends it to `nodes` and sets its index.
    LNode* addNode(std::string id, double width, double height,
                   NodeKind kind = NodeKind::Normal);
    /// Creates a port owned by the graph and appends it to the node's list of that side, with
    /// `index` = its position there.
    LPort* addPort(LNode* node, std::string id, PortSide side, double offset);
    /// Creates an edge owned by the graph without putting it into `edges`.
    LEdge* makeEdge(std::string id, LPort* source, LPort* target, std::string originId);
    /// makeEdge, then appends it to `edges` and sets its index.
    LEdge* addEdge(std::string id, LPort* source, LPort* target, std::string originId);

    /// Renumbers LNode::index and LEdge::index from the current lists (edges in no list get -1).
    void reindex();

    /// Increments the counter and returns prefix + "#" + counter. One counter for all prefixes.
    std::string nextId(std::string_view prefix);
    /// First node of `nodes` with this id, or null. Linear scan.
    LNode* nodeById(std::string_view nodeId) const;
    /// The non-dummy nodes in `nodes` order.
    std::vector<LNode*> realNodes() const;
    /// Regroups `nodes` into `layers` by layer (stable sort by order, then renumber order).
    /// Requires every layer >= 0.
    void rebuildLayers();

    /// A readable multi-line dump of layers, nodes and edges, for debugging between phases.
    std::string describe() const;

private:
    std::deque<LNode> m_nodePool;
    std::deque<LPort> m_portPool;
    std::deque<LEdge> m_edgePool;
};

}  // namespace plexora::layout
