/*
 * These NodeGraph methods copy, cut, paste, duplicate, disable, detach and arrange groups of
 * nodes. Copying, pasting and duplicating share one path: nodesData turns nodes into a
 * session-shaped JSON object, and addCopies decodes such an object and adopts the result as new
 * nodes, which become the selection. Copying leaves the data in m_copied and its text in
 * m_clipboardFallback, and pasting compares the clipboard with that text to decide whether it must
 * parse at all. Methods that alter the graph open an UndoStep for the change, after the checks
 * that can end the call early.
 */
#include "nodegraph/node_graph.hpp"

#include "nodegraph/backdrop_node.hpp"
#include "nodegraph/constants.hpp"
#include "nodegraph/detail/session_codec.hpp"
#include "nodegraph/progress/graph_work.hpp"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <map>
#include <optional>

namespace nodegraph {

namespace {

constexpr double kPasteOffset = 20.0;
constexpr double kLayoutGap = 60.0;

// QGuiApplication::clipboard needs a GUI application, so the cast yields null under a plain
// QCoreApplication or with no application at all. Callers then work with m_clipboardFallback
// alone.
QClipboard* systemClipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// A property that holds anything but a number yields the fallback, so the layout always has a size
// to work with.
double numberProperty(const BaseNode& node, const char* name, double fallback)
{
    const PropertyValue value = node.get_property(QString::fromLatin1(name));
    return value.is_number() ? value.get<double>() : fallback;
}

} // namespace

// Each model is updated before either encoder runs, so both encode the same refreshed state. The
// object has the "nodes" key that paste_nodes looks for in foreign text.
PropertyValue NodeGraph::nodesData(const std::vector<BaseNode*>& nodes) const
{
    for (BaseNode* node : nodes)
        node->update_model();
    PropertyValue data = PropertyValue::object();
    data["nodes"] = encodeNodes(nodes);
    data["connections"] = encodeConnections(nodes);
    return data;
}

// Shared end of paste and duplicate. Returns the new nodes, or an empty list, with no undo step
// and the selection untouched, when the data decodes to no nodes.
std::vector<BaseNode*> NodeGraph::addCopies(const PropertyValue& data, const QString& label)
{
    // Declared outside the inner block because decoding and adopting both report to the same
    // progress object. It stays empty below kLongFromNodes, and adoptSession then gets a null
    // progress pointer.
    std::optional<LongGraphWork> work;
    if (storedNodeCount(data) >= GraphWork::kLongFromNodes)
        work.emplace(widget(), label, 0);
    DecodedSession decoded = work ? decodeCounting(data, work->progress) : decodeSession(data, m_factory);
    if (decoded.nodes.empty())
        return {};
    std::vector<BaseNode*> added;
    {
        // The block ends the undo step before the selection changes, so selecting the copies is
        // not part of what the step records.
        const UndoStep step(*this, label);
        added = adoptSession(decoded, true, true, {kPasteOffset, kPasteOffset}, work ? &work->progress : nullptr);
    }
    // The copies are the selection: pipes selected before are not part of it.
    if (m_view)
        m_view->unselectPipes();
    setSelection(added);
    return added;
}

// An empty argument means the current selection. If no node of this graph is left after filtering,
// the clipboard and the earlier copy stay as they were.
void NodeGraph::copy_nodes(const std::vector<BaseNode*>& nodes)
{
    std::vector<BaseNode*> chosen = nodes.empty() ? selected_nodes() : nodes;
    std::erase_if(chosen, [&](BaseNode* node) { return !contains(node); });
    if (chosen.empty())
        return;
    PropertyValue data = nodesData(chosen);
    const QString text = QString::fromStdString(data.dump(2));
    // The text is kept even when a system clipboard exists: paste_nodes compares against it to
    // tell this graph's own copy from foreign text. It is dumped before data is moved into
    // m_copied on the next line.
    m_clipboardFallback = text;
    m_copied = std::move(data);
    if (QClipboard* clipboard = systemClipboard())
        clipboard->setText(text);
}

void NodeGraph::cut_nodes(const std::vector<BaseNode*>& nodes)
{
    // The selection is resolved once, so the nodes copied and the nodes deleted come from the same
    // list even if the selection changes in between.
    const std::vector<BaseNode*> chosen = nodes.empty() ? selected_nodes() : nodes;
    if (chosen.empty())
        return;
    // Copying comes before deletion because it reads the live nodes, and it stays outside the undo
    // step: undoing a cut brings the nodes back but leaves the clipboard alone.
    copy_nodes(chosen);
    const UndoStep step(*this, QStringLiteral("Cut Nodes"));
    delete_nodes(chosen);
}

std::vector<BaseNode*> NodeGraph::paste_nodes()
{
    QString text = m_clipboardFallback;
    if (QClipboard* clipboard = systemClipboard())
        text = clipboard->text();
    try {
        // What this graph copied last is still at hand: its text is not read back.
        if (text == m_clipboardFallback && m_copied.is_object())
            return addCopies(m_copied, QStringLiteral("Paste Nodes"));
        const PropertyValue parsed = parseSessionText(text.toUtf8(), QStringLiteral("clipboard"));
        if (!parsed.is_object() || !parsed.contains("nodes"))
            return {};
        return addCopies(parsed, QStringLiteral("Paste Nodes"));
    } catch (const SessionError&) {
        // Whatever else is on the clipboard is not ours to paste.
        return {};
    }
}

// Unlike copy_nodes, an empty list does not fall back on the selection, and neither the clipboard
// nor m_copied is touched.
std::vector<BaseNode*> NodeGraph::duplicate_nodes(const std::vector<BaseNode*>& nodes)
{
    std::vector<BaseNode*> chosen = nodes;
    std::erase_if(chosen, [&](BaseNode* node) { return !contains(node); });
    if (chosen.empty())
        return {};
    return addCopies(nodesData(chosen), QStringLiteral("Duplicate Nodes"));
}

// Flips each node on its own rather than forcing one state: with A enabled and B disabled, the
// call leaves A disabled and B enabled.
void NodeGraph::disable_nodes(const std::vector<BaseNode*>& nodes)
{
    if (nodes.empty())
        return;
    const UndoStep step(*this, QStringLiteral("Disable Nodes"));
    for (BaseNode* node : nodes) {
        if (contains(node))
            node->set_disabled(!node->disabled());
    }
}

// Cuts the pipes that cross the border of the group and keeps those between its members. For A ->
// B -> C -> D with B and C given, A -> B and C -> D go and B -> C stays.
void NodeGraph::extract_nodes(const std::vector<BaseNode*>& nodes)
{
    auto inside = [&](const BaseNode* node) { return std::find(nodes.begin(), nodes.end(), node) != nodes.end(); };
    // Pipes are gathered as (output, input) pairs before any is cut, because disconnecting edits
    // the connection records that the loops walk.
    std::vector<std::pair<Port*, Port*>> pipes;
    for (BaseNode* node : nodes) {
        if (!contains(node))
            continue;
        for (Port* in : node->input_ports()) {
            for (Port* out : in->connected_ports()) {
                if (!inside(out->node()))
                    pipes.emplace_back(out, in);
            }
        }
        for (Port* out : node->output_ports()) {
            for (Port* in : out->connected_ports()) {
                if (!inside(in->node()))
                    pipes.emplace_back(out, in);
            }
        }
    }
    if (pipes.empty())
        return;
    const UndoStep step(*this, QStringLiteral("Extract Nodes"));
    for (const auto& [out, in] : pipes)
        out->disconnect_from(in);
}

void NodeGraph::auto_layout_nodes(const AutoLayoutArgs& args)
{
    // Goes through the slot shared by all graphs, so an installed replacement runs here;
    // autoLayoutBuiltin is what the slot holds by default.
    hooks().autoLayoutNodes(*this, args);
}

// Ranks the nodes into columns, spaces the columns by their widest node, then stacks each column
// in list order. A vertical layout swaps the axes, so columns become rows.
void NodeGraph::autoLayoutBuiltin(const AutoLayoutArgs& args)
{
    std::vector<BaseNode*> nodes = args.nodes ? *args.nodes : m_order;
    // Backdrops are left where they are and take no part in the ranking.
    std::erase_if(nodes, [&](BaseNode* node) { return !contains(node) || dynamic_cast<BackdropNode*>(node); });
    if (nodes.empty())
        return;
    auto inside = [&](const BaseNode* node) { return std::find(nodes.begin(), nodes.end(), node) != nodes.end(); };

    // Column of a node: the longest chain of laid-out nodes feeding it (downstream layout), or
    // fed by it (upstream). Iterating to a fixed point tolerates cycles by capping the depth.
    std::map<BaseNode*, std::size_t> depth;
    for (BaseNode* node : nodes)
        depth[node] = 0;
    // A chain through n nodes has at most n - 1 links, so n rounds are enough. For A -> B, B -> C
    // and A -> C, downstream depths settle at A 0, B 1, C 2: the longer way to C wins.
    for (std::size_t round = 0; round < nodes.size(); ++round) {
        bool changed = false;
        for (BaseNode* node : nodes) {
            for (Port* in : node->input_ports()) {
                for (Port* out : in->connected_ports()) {
                    BaseNode* from = args.down_stream ? out->node() : node;
                    BaseNode* to = args.down_stream ? node : out->node();
                    // The inside test must come first, since depth[] would insert an entry for a
                    // node that is not laid out. The last test is the cycle cap: two nodes feeding
                    // each other, listed A, B, stop at A 1 and B 0.
                    if (!inside(out->node()) || depth[to] >= depth[from] + 1 || depth[from] + 1 >= nodes.size())
                        continue;
                    depth[to] = depth[from] + 1;
                    changed = true;
                }
            }
        }
        if (!changed)
            break;
    }

    // The smallest x and y of the group become its new origin, so the arranged nodes keep the
    // top-left corner they had.
    double left = nodes.front()->pos().x();
    double top = nodes.front()->pos().y();
    for (BaseNode* node : nodes) {
        left = std::min(left, node->pos().x());
        top = std::min(top, node->pos().y());
    }
    const bool vertical = m_layoutDirection == LayoutDirectionEnum::VERTICAL;
    std::map<std::size_t, double> columnExtent;
    std::map<std::size_t, double> columnOffset;
    for (BaseNode* node : nodes) {
        const double across = vertical ? numberProperty(*node, "height", NodeEnum::HEIGHT)
                                       : numberProperty(*node, "width", NodeEnum::WIDTH);
        columnExtent[depth[node]] = std::max(columnExtent[depth[node]], across);
    }
    double offset = 0.0;
    // The map iterates in ascending depth, which the running offset relies on. Extents of 100 and
    // 80 give offsets 0 and 220, and a third column would start at 420.
    for (auto& [column, extent] : columnExtent) {
        columnOffset[column] = offset;
        offset += extent + kLayoutGap * 2;
    }
    const UndoStep step(*this, QStringLiteral("Auto Layout Nodes"));
    std::map<std::size_t, double> filled;
    for (BaseNode* node : nodes) {
        const std::size_t column = depth[node];
        const double along = filled[column];
        const double size = vertical ? numberProperty(*node, "width", NodeEnum::WIDTH)
                                     : numberProperty(*node, "height", NodeEnum::HEIGHT);
        // Each column keeps its own fill mark. A first node of size 50 sits at 0 and the next one
        // at 110.
        filled[column] = along + size + kLayoutGap;
        if (vertical)
            node->set_pos(left + along, top + columnOffset[column]);
        else
            node->set_pos(left + columnOffset[column], top + along);
    }
}

} // namespace nodegraph
