/*
 * Holds a session's nodes and connections and answers lookups by id. Nodes live in parallel id and
 * record vectors, with a map from id to the shared position. Connection records are kept raw by
 * assign; the first lookup reads both ends of each record and fills the three position maps, which
 * serve until the next assign. A malformed record therefore raises from a lookup, not from assign.
 */
#include "core/script_bridge/session_tables.hpp"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace plexora::script_bridge {

// The pointer leads into m_records, so a later put that adds a node, or a clear, can leave it
// dangling.
const Json* NodeTable::find(const std::string& id) const
{
    auto it = m_index.find(id);
    return it == m_index.end() ? nullptr : &m_records[it->second];
}

const Json& NodeTable::at(const std::string& id) const
{
    const Json* record = find(id);
    if (!record)
        throw py::key_error(id);
    return *record;
}

long NodeTable::positionOf(const std::string& id) const
{
    auto it = m_index.find(id);
    return it == m_index.end() ? -1 : static_cast<long>(it->second);
}

void NodeTable::put(const std::string& id, Json record)
{
    auto it = m_index.find(id);
    // A known id keeps its position: putting a, b and then a again leaves the order a, b with only
    // a's record changed.
    if (it != m_index.end()) {
        m_records[it->second] = std::move(record);
        return;
    }
    m_index.emplace(id, m_ids.size());
    m_ids.push_back(id);
    m_records.push_back(std::move(record));
}

void NodeTable::clear()
{
    m_ids.clear();
    m_records.clear();
    m_index.clear();
}

std::pair<std::string, std::string> readConnectionEnd(const Json& record, const char* end)
{
    if (!record.is_object())
        throw py::type_error("connection records must be mappings");
    const Json* pair = findKey(record, end);
    if (!pair)
        throw py::key_error(end);
    if (!pair->is_array() || pair->size() < 2)
        throw py::type_error(std::string("connection end '") + end + "' must be a pair of node id and port");
    const Json& id = (*pair)[0];
    if (!id.is_string())
        throw py::type_error("node ids must be str, not " + std::string(id.type_name()));
    // Only the id must be text. The port goes through textOf, so the number 3 becomes "3";
    // elements after the second are ignored.
    return {id.get<std::string>(), textOf((*pair)[1])};
}

void ConnectionList::assign(Json records)
{
    m_records = records.is_array() ? std::move(records) : Json::array();
    m_built = false;
    m_parsed.clear();
    m_from.clear();
    m_into.clear();
    m_intoPort.clear();
}

void ConnectionList::build() const
{
    if (m_built)
        return;
    // Ends are read into a local list first, so a record that raises leaves m_built false and the
    // maps empty, and the next lookup raises again.
    std::vector<Connection> parsed;
    parsed.reserve(m_records.size());
    for (const Json& record : m_records) {
        auto [outId, outPort] = readConnectionEnd(record, "out");
        auto [inId, inPort] = readConnectionEnd(record, "in");
        parsed.push_back({outId, outPort, inId, inPort});
    }
    m_parsed = std::move(parsed);
    for (int i = 0; i < static_cast<int>(m_parsed.size()); ++i) {
        const Connection& c = m_parsed[i];
        m_from[c.outId].push_back(i);
        m_into[c.inId].push_back(i);
        // The NUL keeps id and port apart: without it, ("a1", "2") and ("a", "12") would share the
        // key "a12". intoPort must build its key the same way.
        m_intoPort[c.inId + '\0' + c.inPort].push_back(i);
    }
    m_built = true;
}

const std::vector<Connection>& ConnectionList::parsed() const
{
    build();
    return m_parsed;
}

namespace {
const std::vector<int>& lookup(const std::unordered_map<std::string, std::vector<int>>& map, const std::string& key)
{
    // A static empty list lets a miss return a reference that stays valid.
    static const std::vector<int> none;
    auto it = map.find(key);
    return it == map.end() ? none : it->second;
}
} // namespace

const std::vector<int>& ConnectionList::fromNode(const std::string& id) const
{
    build();
    return lookup(m_from, id);
}

const std::vector<int>& ConnectionList::intoNode(const std::string& id) const
{
    build();
    return lookup(m_into, id);
}

const std::vector<int>& ConnectionList::intoPort(const std::string& id, const std::string& port) const
{
    build();
    return lookup(m_intoPort, id + '\0' + port);
}

} // namespace plexora::script_bridge
