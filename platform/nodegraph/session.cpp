/*
 * Writes the graph to a JSON session, builds it back from one, and swaps placeholder nodes for
 * real ones once their type can be made. Loading, importing and deserializing decode the whole
 * session before they touch the graph, so one that fails to decode leaves it as it was. All three
 * end in `adoptSession`, which adds the nodes, connects them by their stored ids and then tells
 * the listeners through `nodes_adopted`. Loads, restores and saves of many nodes run under a
 * LongGraphWork, whose bar the steps below keep moving.
 */
#include "nodegraph/node_graph.hpp"

#include "nodegraph/constants.hpp"
#include "nodegraph/detail/graph_commands.hpp"
#include "nodegraph/detail/session_codec.hpp"
#include "nodegraph/placeholder_node.hpp"
#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/progress/progress_report.hpp"
#include "nodegraph/progress/work_progress.hpp"
#include "nodegraph/view_interface.hpp"

#include "common/log.hpp"

#include <QFile>
#include <QSaveFile>
#include <QUndoStack>

#include <exception>
#include <map>
#include <optional>
#include <string>

namespace nodegraph {

namespace {

QByteArray readSessionFile(const QString& path)
{
    QFile file(path);
    // The wording "session file '<path>'" is what `failNamingFile` looks for, so this error is not
    // given the path twice.
    if (!file.open(QIODevice::ReadOnly))
        throw SessionError("cannot open session file '" + path.toStdString() + "': " + file.errorString().toStdString());
    return file.readAll();
}

PropertyValue rgbList(const Rgba& c)
{
    return PropertyValue::array({c.r, c.g, c.b});
}

// Reads the first three items and ignores later ones: [30, 30, 30, 255] is accepted, [30, 30.5,
// 30] is not. The outputs are written only when it returns true.
bool readRgb(const PropertyValue& value, int& r, int& g, int& b)
{
    if (!value.is_array() || value.size() < 3 || !value[0].is_number_integer() || !value[1].is_number_integer()
        || !value[2].is_number_integer())
        return false;
    r = value[0].get<int>();
    g = value[1].get<int>();
    b = value[2].get<int>();
    return true;
}

/// A failure while loading `path` says which file it was.
[[noreturn]] void failNamingFile(const SessionError& error, const QString& path)
{
    const std::string named = "session file '" + path.toStdString() + "'";
    if (std::string(error.what()).find(named) != std::string::npos)
        throw error;
    throw SessionError(named + ": " + error.what());
}

/// Holds a view's pipe redraws while it lives (see GraphView::holdPipeRedraws).
class PipeRedrawHold {
public:
    explicit PipeRedrawHold(GraphView* view)
        : m_view(view)
    {
        if (m_view)
            m_view->holdPipeRedraws(true);
    }
    ~PipeRedrawHold()
    {
        // Letting go draws the held pipes, which can throw. An exception leaving a destructor ends
        // the program, so it is logged here instead.
        if (!m_view)
            return;
        try {
            m_view->holdPipeRedraws(false);
        } catch (const std::exception& error) {
            plexora::log::warning(std::string("Pipes could not be drawn: ") + error.what());
        }
    }
    PipeRedrawHold(const PipeRedrawHold&) = delete;
    PipeRedrawHold& operator=(const PipeRedrawHold&) = delete;

private:
    GraphView* m_view;
};

} // namespace

PropertyValue NodeGraph::graphSettings() const
{
    return {{"layout_direction", m_layoutDirection},
            {"pipe_style", m_pipeStyle},
            {"grid_mode", m_gridMode},
            {"background_color", rgbList(m_backgroundColor)},
            {"grid_color", rgbList(m_gridColor)}};
}

// Takes over the settings that are present and of the right type; for a missing or mistyped one
// its setter is not called and the graph keeps its current value.
void NodeGraph::applyGraphSettings(const PropertyValue& settings)
{
    if (auto it = settings.find("layout_direction"); it != settings.end() && it->is_number_integer())
        set_layout_direction(it->get<int>());
    if (auto it = settings.find("pipe_style"); it != settings.end() && it->is_number_integer())
        set_pipe_style(it->get<int>());
    if (auto it = settings.find("grid_mode"); it != settings.end() && it->is_number_integer())
        set_grid_mode(it->get<int>());
    int r = 0, g = 0, b = 0;
    if (auto it = settings.find("background_color"); it != settings.end() && readRgb(*it, r, g, b))
        set_background_color(r, g, b);
    if (auto it = settings.find("grid_color"); it != settings.end() && readRgb(*it, r, g, b))
        set_grid_color(r, g, b);
}

PropertyValue NodeGraph::serialize_session()
{
    // One copy of the list serves all three passes, so the nodes and the connections are encoded
    // from the same set. `update_model` runs on all nodes before the first is encoded.
    const std::vector<BaseNode*> nodes = m_order;
    for (BaseNode* node : nodes) {
        node->update_model();
        progress::report();
    }
    PropertyValue session = PropertyValue::object();
    session["graph"] = graphSettings();
    session["nodes"] = encodeNodes(nodes);
    session["connections"] = encodeConnections(nodes);
    return session;
}

void NodeGraph::save_session(const QString& path)
{
    std::optional<LongGraphWork> work;
    // Built in place, as a LongGraphWork can be neither copied nor moved, and only from 500 nodes
    // on: a graph of 499 is saved without a bar or hold. The total of 0 gives a busy bar, kept
    // alive by the reports in `serialize_session`.
    if (m_order.size() >= GraphWork::kLongFromNodes)
        work.emplace(widget(), QStringLiteral("Saving session"), 0);
    const std::string text = serialize_session().dump(2) + "\n";
    // QSaveFile writes to a temporary file and replaces the target only in `commit`, so a failed
    // save leaves the previous file intact. It also remembers write errors, which is why the
    // result of `write` is not looked at: `commit` then returns false.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw SessionError("cannot write session file '" + path.toStdString() + "': " + file.errorString().toStdString());
    file.write(text.data(), static_cast<qint64>(text.size()));
    if (!file.commit())
        throw SessionError("cannot write session file '" + path.toStdString() + "': " + file.errorString().toStdString());
    m_currentSession = path;
    // What is on disk now is the graph: no unsaved changes until the next edit.
    m_undo->setClean();
}

DecodedSession NodeGraph::decodeCounting(const PropertyValue& session, WorkProgress& progress) const
{
    // Each node is counted twice, when it is made and when it is added: half a step each.
    progress.setTotal(progress.done() + static_cast<int>(storedNodeCount(session)));
    // For 100 nodes and nothing done yet, the total is 100 and decoding brings the count to 50;
    // `adoptSession` adds the other 50.
    int halfSteps = progress.done() * 2;
    return decodeSession(session, m_factory, [&] { progress.setDone(++halfSteps / 2); });
}

void NodeGraph::load_session(const QString& path)
{
    // Must come before the LongGraphWork below, whose own WorkProgress makes `running` true.
    if (WorkProgress::running())
        throw SessionError("cannot load '" + path.toStdString() + "' while other work is under way; try again when it has ended");
    // From the start: reading a large file is part of the wait. The count of nodes is known
    // once the file is read. The listeners settling the loaded nodes are part of the load too.
    LongGraphWork work(widget(), QStringLiteral("Loading session"), 0);
    // Each node is laid out more than once as it is built, added and settled by the listeners
    // below: its pipes are drawn once, when the load ends.
    const PipeRedrawHold pipes(m_view.get());
    try {
        // Reading, parsing and decoding come before `clear_session`, so a bad file costs the user
        // nothing of the open graph. The nodes are then adopted without undo commands, since
        // clearing has emptied the undo stack.
        const PropertyValue session = parseSessionText(readSessionFile(path), path);
        DecodedSession decoded = decodeCounting(session, work.progress);
        clear_session();
        applyGraphSettings(decoded.graph);
        adoptSession(decoded, false, false, {}, &work.progress);
    } catch (const SessionError& error) {
        failNamingFile(error, path);
    }
    // Set only now, because `clear_session` empties it. The listeners called next still run under
    // the work's hold and with the pipes held; the pipes are let go first, being declared last, so
    // they are drawn while the hold stands.
    m_currentSession = path;
    session_changed.send(path);
}

// Adds the file's nodes to the graph as it is: the stored graph settings are ignored and the
// current session path stays. The undo step opens only after decoding has succeeded, so an
// unreadable file leaves no step behind.
void NodeGraph::import_session(const QString& path)
{
    try {
        const PropertyValue session = parseSessionText(readSessionFile(path), path);
        DecodedSession decoded = decodeSession(session, m_factory);
        const UndoStep step(*this, QStringLiteral("Import Session"));
        adoptSession(decoded, false, true, {});
        // What the listeners write into the imported nodes as they settle them (a widget
        // re-showing its value) is part of the import: one step, undone as a whole.
        session_changed.send(path);
    } catch (const SessionError& error) {
        failNamingFile(error, path);
    }
}

// With `clear_first` the session replaces the graph, settings included, and cannot be undone;
// without it the nodes are added with undo commands and the stored settings are ignored.
void NodeGraph::deserialize_session(const PropertyValue& session, bool clear_first)
{
    DecodedSession decoded = decodeSession(session, m_factory);
    if (clear_first) {
        clear_session();
        applyGraphSettings(decoded.graph);
    }
    adoptSession(decoded, false, !clear_first, {});
}

void NodeGraph::clear_session()
{
    const std::vector<BaseNode*> nodes = m_order;
    if (!nodes.empty()) {
        const RemovalHold hold(m_view.get());
        delete_nodes(nodes, false);
    }
    // Done for an empty graph too: the undo history and the session path go even when there was no
    // node to delete.
    clear_undo_stack();
    m_currentSession.clear();
}

std::vector<BaseNode*> NodeGraph::placeholder_nodes() const
{
    std::vector<BaseNode*> result;
    for (BaseNode* node : m_order) {
        if (dynamic_cast<PlaceholderNode*>(node))
            result.push_back(node);
    }
    return result;
}

// Works in two passes. The first decodes each placeholder's record and notes its pipes without
// changing the graph; the second replaces the placeholders one by one inside a single undo step.
// Returns the real nodes that took their place.
std::vector<BaseNode*> NodeGraph::restore_placeholders()
{
    struct Pipe {
        Port* other;
        // The placeholder's own end is kept by name, since the port to connect later is the one of
        // that name on the real node.
        QString ownPort;
        bool ownIsOutput;
    };
    struct Restorable {
        PlaceholderNode* placeholder;
        std::unique_ptr<BaseNode> real;
        std::vector<Pipe> pipes;
    };
    std::vector<Restorable> pending;
    for (BaseNode* node : m_order) {
        auto* placeholder = dynamic_cast<PlaceholderNode*>(node);
        if (!placeholder)
            continue;
        placeholder->update_model();
        std::unique_ptr<BaseNode> real;
        try {
            real = decodeNodeRecord(placeholder->id(), placeholder->record(), m_factory);
        } catch (const SessionError& error) {
            plexora::log::warning("Node " + placeholder->id().toStdString() + " stays as stored: " + error.what());
            continue;
        }
        // The type is still unknown to the factory, so the record decoded to a placeholder again;
        // the present one stays.
        if (dynamic_cast<PlaceholderNode*>(real.get()))
            continue;
        Restorable entry{placeholder, std::move(real), {}};
        for (Port* port : placeholder->input_ports()) {
            for (Port* other : port->connections())
                entry.pipes.push_back({other, port->name(), false});
        }
        for (Port* port : placeholder->output_ports()) {
            for (Port* other : port->connections())
                entry.pipes.push_back({other, port->name(), true});
        }
        pending.push_back(std::move(entry));
    }
    // Leaves before the bar and the undo step exist, so a call that restores nothing adds no step
    // and sends no signal.
    if (pending.empty())
        return {};

    LongGraphWork work(widget(), QStringLiteral("Restoring nodes"), static_cast<int>(pending.size()));
    AdoptedNodes adopted;
    adopted.recorded = true;
    {
        // The step ends with this block, before `nodes_adopted` is sent; the work's hold lasts
        // until the method returns.
        const UndoStep step(*this, QStringLiteral("Restore Nodes"));
        for (Restorable& entry : pending) {
            work.progress.advance();
            const QString id = entry.placeholder->id();
            const QPointF pos = entry.placeholder->pos();
            const bool wasSelected = entry.placeholder->selected();
            // Pipe ends are kept by node and name: the other ends may be placeholders restored
            // before this one.
            std::vector<std::pair<PortRef, Pipe>> pipes;
            // In a pipe between two placeholders, the other end may belong to one removed in an
            // earlier round. Its port is still read here, and its id further down, so a removed
            // placeholder has to stay alive until this method is done.
            for (const Pipe& pipe : entry.pipes)
                pipes.emplace_back(PortRef::of(pipe.other), pipe);
            pushCommand(new RemoveNodesCommand(*this, {entry.placeholder}), true);
            BaseNode* real = add_node(std::move(entry.real), AddNodeOptions{pos, wasSelected, true, true});
            if (!real)
                continue;
            // Take placeholders A and B joined by a pipe. A's round connects the new A to the old
            // B. B's round removes the old B and finds that its noted end, the old A, no longer
            // resolves; the new A, decoded under the same id, is found among the adopted nodes and
            // connected to the new B.
            for (auto& [otherRef, pipe] : pipes) {
                Port* own = pipe.ownIsOutput ? real->get_output(pipe.ownPort) : real->storedInput(pipe.ownPort);
                Port* other = otherRef.resolve(*this);
                if (!other) {
                    // The other end was a placeholder restored in this call: find it by id.
                    for (BaseNode* done : adopted.nodes) {
                        if (done->id() == otherRef.node->id()) {
                            other = otherRef.type == PortTypeEnum::IN ? done->storedInput(otherRef.name)
                                                                     : done->get_output(otherRef.name);
                        }
                    }
                }
                if (!own || !other) {
                    plexora::log::warning("Node " + id.toStdString() + ": its type has no port '"
                                          + pipe.ownPort.toStdString() + "'; that pipe is dropped");
                    continue;
                }
                // Both branches call `connect_to` on the output with the input as argument, the
                // same direction as in `adoptSession`.
                if (pipe.ownIsOutput)
                    own->connect_to(other, true);
                else
                    other->connect_to(own, true);
            }
            adopted.ids.insert(id, real->id());
            adopted.nodes.push_back(real);
        }
    }
    if (!adopted.nodes.empty())
        nodes_adopted.send(adopted);
    return adopted.nodes;
}

// Moves the nodes out of `decoded`, which is spent afterwards. With `freshIds` they drop their
// stored ids and selection and get unique names; `push_undo` decides whether the additions and
// connections are recorded. `progress` may be null.
std::vector<BaseNode*> NodeGraph::adoptSession(DecodedSession& decoded, bool freshIds, bool push_undo, QPointF offset,
                                               WorkProgress* progress)
{
    const int decodedDone = progress ? progress->done() : 0;
    int added = 0;
    std::map<QString, BaseNode*> byStoredId;
    AdoptedNodes adopted;
    adopted.recorded = push_undo;
    // Nodes stored selected come selected: their selection is reported once, not at each.
    const SelectionReportHold reports(m_view.get());
    for (auto& node : decoded.nodes) {
        // Read before the id is blanked and the node moved away: the connections name their nodes
        // by it. Should two nodes share a stored id, the later one gets the connections.
        const QString storedId = node->id();
        if (freshIds) {
            node->model().setPropertyBuiltin(QStringLiteral("id"), "");
            node->model().setPropertyBuiltin(QStringLiteral("selected"), false);
            node->model().setPropertyBuiltin(QStringLiteral("name"), uniqueName(node->name()).toStdString());
        }
        const QPointF pos = node->pos() + offset;
        BaseNode* raw = add_node(std::move(node), AddNodeOptions{pos, false, push_undo, true});
        // Rounded up, as decoding rounded down. With 3 nodes decoding stops at 1, and the
        // additions give 2, 2 and 3, reaching the total; rounding down here too would end at 2. A
        // node that `add_node` refuses counts as well.
        if (progress)
            progress->setDone(decodedDone + (++added + 1) / 2);
        if (!raw)
            continue;
        byStoredId[storedId] = raw;
        adopted.ids.insert(storedId, raw->id());
        adopted.nodes.push_back(raw);
    }
    // Only after all nodes are in, as a connection may name a node that comes late in the list.
    // One whose end is missing, or whose node has since left the graph, is logged and skipped, and
    // the rest go on.
    for (const DecodedConnection& c : decoded.connections) {
        auto out = byStoredId.find(c.outId);
        auto in = byStoredId.find(c.inId);
        Port* outPort = out == byStoredId.end() ? nullptr : out->second->get_output(c.outPort);
        Port* inPort = in == byStoredId.end() ? nullptr : in->second->storedInput(c.inPort);
        if (!outPort || !inPort || !contains(outPort->node()) || !contains(inPort->node())) {
            plexora::log::warning("Skipping connection " + c.outId.toStdString() + "." + c.outPort.toStdString()
                                  + " -> " + c.inId.toStdString() + "." + c.inPort.toStdString()
                                  + ": no such node or port");
            continue;
        }
        outPort->connect_to(inPort, push_undo);
        // Adds nothing to the count, but lets the bar repaint and the window answer when that is
        // due.
        if (progress)
            progress->advance(0);
    }
    // Sent once the pipes are in place, so listeners see the nodes connected.
    if (!adopted.nodes.empty())
        nodes_adopted.send(adopted);
    return adopted.nodes;
}

} // namespace nodegraph
