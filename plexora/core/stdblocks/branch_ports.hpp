#pragma once
// Branch ports of the if/else pair: the if/else node's outputs and its end node's inputs are
// "branch 0", "branch 1", ... (the last one is the else branch); the pair finds each other through
// the "paired_node_id" property and tells the graph when their ports change.

#include "core/stdblocks/branch_pattern.hpp"

#include <QString>

#include <optional>

namespace nodegraph {
class BaseNode;
}

namespace plexora::stdblocks {

/// Most conditions an if/else node holds; its end node's branches are one more (the else
/// branch), so branch indices run up to this number. Stored state beyond it is refused, and
/// counts asked for beyond it are held at it.
inline constexpr long long kMaxIfElseConditions = 1000;

/// "branch " and the index.
QString branchPortName(long long index);

/// The index carried by `portName` (BranchPortPattern), or none.
std::optional<long long> parseBranchPortIndex(const QString& portName);

/// Tells the node's graph that the node's ports changed (a property change named `propName`
/// with a null value); nothing for a node outside a graph.
void notifyGraphStructureChanged(nodegraph::BaseNode& node, const QString& propName = QStringLiteral("ports"));

/// The node named by the "paired_node_id" property on the node's graph, or null.
nodegraph::BaseNode* pairedNode(const nodegraph::BaseNode& node);

} // namespace plexora::stdblocks
