#pragma once
// Nodes of every kind in the editor window inside the host, function nodes of three libraries
// included, and the check that one node view keeps its parts clear of each other and shows its
// texts whole.

#include "host_window_fixture.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/view/node_item.hpp"

#include <QLineEdit>
#include <QStringList>

namespace window_test {

class [[gnu::visibility("hidden")]] NodeFitTest : public HostWindowTest {
protected:
    void SetUp() override;

    /// Every kind the explorer offers (function nodes included); If-Else brings its paired end.
    QStringList kinds() const;

    /// With PLEXORA_NODE_SHOTS set to a folder, writes a picture of `item` there.
    void shoot(const nodegraph::NodeItem& item, const QString& theme, const QString& type);
};

/// Overlaps, parts outside the node and cut texts of one node view.
QStringList layoutFaults(const nodegraph::NodeItem& item);

/// The line edit of a node's single-line input `widget`, made now if it is not (for a test that
/// types into it or reads what it shows).
QLineEdit* makeLineEditOf(nodegraph::BaseNode* node, const QString& widget);

} // namespace window_test
