#include "nodegraph/node_graph.hpp"

#include "nodegraph/constants.hpp"
#include "nodegraph/detail/session_codec.hpp"

#include "common/log.hpp"

#include <QFile>
#include <QSaveFile>
#include <QUndoStack>

#include <map>

namespace nodegraph {

namespace {

QByteArray readSessionFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SessionError("cannot open session file '" + path.toStdString() + "': " + file.errorString().toStdString());
    return file.readAll();
}

PropertyValue rgbList(const Rgba& c)
{
    return PropertyValue::array({c.r, c.g, c.b});
}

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

} // namespace

PropertyValue NodeGraph::graphSettings() const
{
    return {{"layout_direction", m_layoutDirection},
            {"pipe_style", m_pipeStyle},
            {"grid_mode", m_gridMode},
            {"background_color", rgbList(m_backgroundColor)},
            {"grid_color", rgbList(m_gridColor)}};
}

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
    const std::vector<BaseNode*> nodes = m_order;
    for (BaseNode* node : nodes)
        node->update_model();
    PropertyValue session = PropertyValue::object();
    session["graph"] = graphSettings();
    session["nodes"] = encodeNodes(nodes);
    session["connections"] = encodeConnections(nodes);
    return session;
}

void NodeGraph::save_session(const QString& path)
{
    const std::string text = serialize_session().dump(2) + "\n";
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

void NodeGraph::load_session(const QString& path)
{
    const PropertyValue session = parseSessionText(readSessionFile(path), path);
    DecodedSession decoded = decodeSession(session, m_factory);
    clear_session();
    applyGraphSettings(decoded.graph);
    adoptSession(decoded, false, false, {});
    m_currentSession = path;
    session_changed.send(path);
}

void NodeGraph::import_session(const QString& path)
{
    const PropertyValue session = parseSessionText(readSessionFile(path), path);
    DecodedSession decoded = decodeSession(session, m_factory);
    begin_undo(QStringLiteral("Import Session"));
    try {
        adoptSession(decoded, false, true, {});
    } catch (...) {
        end_undo();
        throw;
    }
    end_undo();
    session_changed.send(path);
}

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
    if (!nodes.empty())
        delete_nodes(nodes, false);
    clear_undo_stack();
    m_currentSession.clear();
}

std::vector<BaseNode*> NodeGraph::adoptSession(DecodedSession& decoded, bool freshIds, bool push_undo, QPointF offset)
{
    std::map<QString, BaseNode*> byStoredId;
    AdoptedNodes adopted;
    adopted.recorded = push_undo;
    for (auto& node : decoded.nodes) {
        const QString storedId = node->id();
        if (freshIds) {
            node->model().setPropertyBuiltin(QStringLiteral("id"), "");
            node->model().setPropertyBuiltin(QStringLiteral("selected"), false);
            node->model().setPropertyBuiltin(QStringLiteral("name"), uniqueName(node->name()).toStdString());
        }
        const QPointF pos = node->pos() + offset;
        BaseNode* raw = add_node(std::move(node), AddNodeOptions{pos, false, push_undo, true});
        if (!raw)
            continue;
        byStoredId[storedId] = raw;
        adopted.ids.insert(storedId, raw->id());
        adopted.nodes.push_back(raw);
    }
    for (const DecodedConnection& c : decoded.connections) {
        auto out = byStoredId.find(c.outId);
        auto in = byStoredId.find(c.inId);
        Port* outPort = out == byStoredId.end() ? nullptr : out->second->get_output(c.outPort);
        Port* inPort = in == byStoredId.end() ? nullptr : in->second->get_input(c.inPort);
        if (!outPort || !inPort || !contains(outPort->node()) || !contains(inPort->node())) {
            plexora::log::warning("Skipping connection " + c.outId.toStdString() + "." + c.outPort.toStdString()
                                  + " -> " + c.inId.toStdString() + "." + c.inPort.toStdString()
                                  + ": no such node or port");
            continue;
        }
        outPort->connect_to(inPort, push_undo);
    }
    if (!adopted.nodes.empty())
        nodes_adopted.send(adopted);
    return adopted.nodes;
}

} // namespace nodegraph
