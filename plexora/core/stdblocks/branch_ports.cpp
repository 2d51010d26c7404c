/*
 * Converts between branch indices and port names, and links a branch node to its graph and its
 * partner. Parsing accepts more spellings than branchPortName writes, so a name made from an index
 * of 0 or more reads back to that index. The two graph functions do nothing, or give null, for a
 * node outside a graph.
 */
#include "core/stdblocks/branch_ports.hpp"

#include "core/stdblocks/stdblocks.hpp"

#include "nodegraph/node_graph.hpp"

#include <QRegularExpression>

#include <limits>

namespace plexora::stdblocks {

QString branchPortName(long long index)
{
    return QStringLiteral("branch ") + QString::number(index);
}

std::optional<long long> parseBranchPortIndex(const QString& portName)
{
    static const QRegularExpression pattern(QString::fromLatin1(BranchPortPattern),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    if (portName.isEmpty())
        return std::nullopt;
    // The pattern is anchored only at the end: "my branch 12" gives 12, "branch 12b" gives none.
    const QRegularExpressionMatch match = pattern.match(portName.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // Python's int() of the digits: any Unicode decimal digit counts.
    long long index = 0;
    for (const QChar digit : match.captured(1)) {
        const int value = digit.digitValue();
        // Tested before multiplying, so the sum can't overflow: after 922337203685477580 a digit 7
        // still fits, as it gives the largest long long, while an 8 gives none.
        if (value < 0 || index > (std::numeric_limits<long long>::max() - value) / 10)
            return std::nullopt;
        index = index * 10 + value;
    }
    return index;
}

void notifyGraphStructureChanged(nodegraph::BaseNode& node, const QString& propName)
{
    nodegraph::NodeGraph* graph = node.graph();
    if (!graph)
        return;
    try {
        graph->property_changed.send(&node, propName, nullptr);
    } catch (const std::exception&) {
        // A listener's failure is no concern of the node that changed.
    }
}

nodegraph::BaseNode* pairedNode(const nodegraph::BaseNode& node)
{
    const nodegraph::PropertyValue id = node.get_property(PairedNodeProperty);
    // A value that is no text, an empty id and a node outside a graph all end here, before the
    // graph is searched.
    if (!id.is_string() || id.get<std::string>().empty() || !node.graph())
        return nullptr;
    return node.graph()->get_node_by_id(QString::fromStdString(id.get<std::string>()));
}

} // namespace plexora::stdblocks
