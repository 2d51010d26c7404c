/*
 * Wraps the graph's add and delete hooks so that an if/else node gains its end node on creation
 * and takes it along on deletion. Both ends store each other's id, and these stored ids are what
 * expansion, relinking and the orphan search read. A deletion reported outside the delete hooks
 * reaches onNodesDeleted, which removes the member left behind. All of these paths share
 * m_pairGuard, which stops the pairing from reacting to its own work.
 */
#include "ui/canvas_window/ifelse_pairing.hpp"

#include "ui/canvas_window/node_decoration.hpp"

#include "core/stdblocks/stdblocks.hpp"
#include "support/guard.hpp"
#include "support/log.hpp"

#include "nodegraph/base_node.hpp"

#include <QPointer>
#include <QScopedValueRollback>
#include <QSet>

#include <optional>

namespace plexora::ui {

using nodegraph::BaseNode;

namespace {

const QString kIfElseClassName = QStringLiteral("IfElse");


bool wantsPartner(const BaseNode& node)
{
    return node.nodeType().className == kIfElseClassName && pairedNodeId(node).isEmpty();
}

} // namespace

QString pairedNodeId(const BaseNode& node)
{
    const nodegraph::PropertyValue value = node.get_property(stdblocks::PairedNodeProperty);
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// With A paired to B, the input [A, C, B] gives [A, B, C]: B is pulled in behind A and skipped
// when its own turn comes.
std::vector<BaseNode*> expandIfElsePairs(const nodegraph::NodeGraph& graph, const std::vector<BaseNode*>& nodes)
{
    std::vector<BaseNode*> expanded;
    QSet<QString> seen;
    for (BaseNode* node : nodes) {
        if (!node || seen.contains(node->id()))
            continue;
        expanded.push_back(node);
        seen.insert(node->id());
        const QString partnerId = pairedNodeId(*node);
        if (partnerId.isEmpty() || seen.contains(partnerId))
            continue;
        // A stored id that no longer names a node on the graph adds nothing; the node itself is
        // still kept.
        if (BaseNode* partner = graph.get_node_by_id(partnerId)) {
            expanded.push_back(partner);
            seen.insert(partnerId);
        }
    }
    return expanded;
}

void relinkAdoptedPairs(const nodegraph::AdoptedNodes& adopted)
{
    for (BaseNode* node : adopted.nodes) {
        const QString stored = pairedNodeId(*node);
        if (stored.isEmpty())
            continue;
        // The map leads from a stored id to the adopted copy's id, and value() gives an empty
        // string for an id it lacks. With "a" mapped to "x", a node storing "a" now stores "x";
        // without that entry its link is cleared.
        const QString relinked = adopted.ids.value(stored);
        if (relinked != stored)
            node->set_property(stdblocks::PairedNodeProperty, nodegraph::fromQString(relinked), adopted.recorded);
    }
}

IfElsePairing::IfElsePairing(nodegraph::NodeGraph& graph)
    : m_graph(graph)
{
    Hooks& hooks = graph.graphHooks();
    // The hooks stay on the graph after this object is gone, so they hold a QPointer that turns
    // null then, and their own copies of the replaced functions.
    const QPointer<IfElsePairing> self(this);

    AddNode previousAdd = hooks.add_node.current();
    hooks.add_node.replace([self, previousAdd](std::unique_ptr<BaseNode> node, const nodegraph::AddNodeOptions& options) {
        return self ? self->addNode(std::move(node), options, previousAdd) : previousAdd(std::move(node), options);
    });

    // Kept as members too, so the pairing can delete through the replaced functions without
    // entering its own hooks again.
    m_origDeleteNodes = hooks.delete_nodes.current();
    m_origDeleteNode = hooks.delete_node.current();
    hooks.delete_nodes.replace([self, previous = m_origDeleteNodes](const std::vector<BaseNode*>& nodes, bool push_undo) {
        self ? self->deleteNodes(nodes, push_undo) : previous(nodes, push_undo);
    });
    // A single deletion takes the same path as a list, because expansion may turn one node into
    // two.
    hooks.delete_node.replace([self, previous = m_origDeleteNode](BaseNode* node, bool push_undo) {
        self ? self->deleteNodes({node}, push_undo) : previous(node, push_undo);
    });

    graph.node_created.connect(this, [](BaseNode* node) {
        guarded("Plexora._on_graph_node_created", [node] { decorateCanvasNode(node); });
    });
    graph.nodes_deleted.connect(this, [this](const QStringList& ids) {
        guarded("Plexora._on_ifelse_nodes_deleted", [&] { onNodesDeleted(ids); });
    });
    graph.nodes_adopted.connect(this, [](const nodegraph::AdoptedNodes& adopted) {
        guarded("Plexora._relink_adopted_pairs", [&] { relinkAdoptedPairs(adopted); });
    });
}

IfElsePairing::~IfElsePairing() = default;

BaseNode* IfElsePairing::addNode(std::unique_ptr<BaseNode> node, const nodegraph::AddNodeOptions& options,
                                 const AddNode& previous)
{
    // The partner test has to come before the move below, which leaves node empty.
    if (m_pairGuard || options.restored || !node || !wantsPartner(*node))
        return previous(std::move(node), options);
    // One undo step around the if/else node and everything made for it.
    std::optional<nodegraph::UndoStep> step;
    // Opened before the node is added and held until this method returns, so the partner and the
    // id writes fall inside the same step.
    if (options.push_undo)
        step.emplace(m_graph, QStringLiteral("Create Node"));
    BaseNode* ifElse = previous(std::move(node), options);
    // Skips the partner when the add gave no node or the node is not on the graph.
    if (ifElse && m_graph.contains(ifElse))
        createPartner(*ifElse, options.push_undo);
    return ifElse;
}

void IfElsePairing::createPartner(BaseNode& ifElse, bool push_undo)
{
    // The guard is set while the end node is made, so adds arriving at addNode meanwhile pass
    // straight through. The rollback restores the old value on early return and on exceptions too.
    const QScopedValueRollback<bool> guard(m_pairGuard, true);
    try {
        // An if/else node at (100, 50) gets its end node at (480, 50).
        const QPointF at = ifElse.pos() + QPointF(kPartnerOffsetX, 0.0);
        BaseNode* partner = m_graph.create_node(stdblocks::IfElseMergeType, {}, false, at, push_undo);
        if (!partner)
            return;
        ifElse.set_property(stdblocks::PairedNodeProperty, nodegraph::fromQString(partner->id()), push_undo);
        partner->set_property(stdblocks::PairedNodeProperty, nodegraph::fromQString(ifElse.id()), push_undo);
    } catch (...) {
        // Swallowed after logging, so addNode still returns the if/else node to its caller.
        log::exception("Failed to create paired If-Else-End node");
    }
}

void IfElsePairing::deleteNodes(const std::vector<BaseNode*>& nodes, bool push_undo)
{
    // Deletions the pairing causes itself, and the framework's own inside them, are not expanded.
    if (m_pairGuard) {
        deleteUnexpanded(nodes, push_undo);
        return;
    }
    const QScopedValueRollback<bool> guard(m_pairGuard, true);
    // Partners are looked up before anything is deleted, while the ids can still be read from the
    // nodes.
    deleteUnexpanded(expandIfElsePairs(m_graph, nodes), push_undo);
}

// Deletes exactly the nodes given, by way of the replaced functions. Null entries are dropped from
// a copy first; one node then goes through the single deletion and several go through one list
// call, which keeps them together.
void IfElsePairing::deleteUnexpanded(const std::vector<BaseNode*>& nodes, bool push_undo)
{
    std::vector<BaseNode*> present = nodes;
    std::erase(present, nullptr);
    if (present.empty())
        return;
    if (present.size() == 1)
        m_origDeleteNode(present.front(), push_undo);
    else
        m_origDeleteNodes(present, push_undo);
}

void IfElsePairing::onNodesDeleted(const QStringList& ids)
{
    // Under the guard the deletion is the pairing's own, and expansion has already taken the
    // partners along.
    if (m_pairGuard || ids.isEmpty())
        return;
    const QSet<QString> deleted(ids.begin(), ids.end());
    std::vector<BaseNode*> orphans;
    // Survivors are found by the id they store, since the report carries only the ids of the nodes
    // that left. They are collected first so that nothing is deleted while the graph's nodes are
    // being walked.
    for (BaseNode* node : m_graph.all_nodes()) {
        if (deleted.contains(pairedNodeId(*node)))
            orphans.push_back(node);
    }
    if (orphans.empty())
        return;
    const QScopedValueRollback<bool> guard(m_pairGuard, true);
    try {
        if (orphans.size() > 1) {
            m_origDeleteNodes(orphans, false);
        } else {
            m_origDeleteNode(orphans.front(), false);
        }
    } catch (...) {
        log::exception("Failed to remove unpaired If-Else partner");
    }
}

} // namespace plexora::ui
