#pragma once
// The loaded session as the converter reads it: the node table in session order with an id
// index, and the connection list with indexes by source, by target and by target port. The
// indexes only speed up lookups; every answer keeps the session's list order.

#include "core/script_bridge/session_json.hpp"

#include <string>
#include <unordered_map>
#include <vector>

namespace plexora::script_bridge {

/// Node id to node record, in insertion order. Lookups by id are indexed.
class NodeTable {
public:
    size_t size() const { return m_ids.size(); }
    bool empty() const { return m_ids.empty(); }
    bool contains(const std::string& id) const { return m_index.count(id) != 0; }
    const std::vector<std::string>& ids() const { return m_ids; }
    const Json& recordAt(size_t position) const { return m_records[position]; }

    /// The record of id, or nullptr.
    const Json* find(const std::string& id) const;
    /// The record of id; raises KeyError when it is missing.
    const Json& at(const std::string& id) const;
    /// Table position of id, or -1.
    long positionOf(const std::string& id) const;

    /// Adds the record, or replaces the record of an id already present in its old position.
    void put(const std::string& id, Json record);
    void clear();

private:
    std::vector<std::string> m_ids;
    std::vector<Json> m_records;
    std::unordered_map<std::string, size_t> m_index;
};

/// One connection end pair, read from a record's "out" and "in" pairs.
struct Connection {
    std::string outId;
    std::string outPort;
    std::string inId;
    std::string inPort;
};

/// The connection records, kept as given, and their parsed ends with lookup indexes.
class ConnectionList {
public:
    /// Replaces the list. Records are parsed on first use.
    void assign(Json records);
    const Json& records() const { return m_records; }
    size_t size() const { return m_records.size(); }

    /// Parsed connections in list order. Raises KeyError/TypeError for a malformed record.
    const std::vector<Connection>& parsed() const;
    /// Positions of the connections leaving node id, in list order.
    const std::vector<int>& fromNode(const std::string& id) const;
    /// Positions of the connections entering node id, in list order.
    const std::vector<int>& intoNode(const std::string& id) const;
    /// Positions of the connections entering (id, port), in list order.
    const std::vector<int>& intoPort(const std::string& id, const std::string& port) const;

private:
    void build() const;

    Json m_records = Json::array();
    mutable bool m_built = false;
    mutable std::vector<Connection> m_parsed;
    mutable std::unordered_map<std::string, std::vector<int>> m_from;
    mutable std::unordered_map<std::string, std::vector<int>> m_into;
    mutable std::unordered_map<std::string, std::vector<int>> m_intoPort;
};

/// Reads one end pair ("out" or "in") of a connection record: (node id, port name).
/// Raises KeyError for a missing end and TypeError for an end that is no pair or a non-text id.
std::pair<std::string, std::string> readConnectionEnd(const Json& record, const char* end);

} // namespace plexora::script_bridge
