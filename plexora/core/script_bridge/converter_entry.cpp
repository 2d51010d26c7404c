// Entry points, state reset, session loading and the removal of nodes that produce no code.
#include "core/script_bridge/graph_to_code_converter.hpp"

#include "core/flag_union/callable_path.hpp"
#include "core/script_bridge/file_errors.hpp"
#include "core/script_bridge/py_text.hpp"
#include "support/json_file.hpp"
#include "support/log.hpp"

#include <pybind11/pybind11.h>

#include <array>

namespace py = pybind11;

namespace plexora::script_bridge {

// Uses the same reset as each load, so a fresh converter and a reused one start from the same
// state.
GraphToCodeConverter::GraphToCodeConverter() { resetState(); }

const std::vector<std::string>& GraphToCodeConverter::nonParamCustomKeys()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid for callers.
    static const std::vector<std::string> keys = {
        "info", "control_panel", "input_switch", "inputs", "outputs", "kwargs_entries", "var_value", "label",
        "indices", "selected_path", "current_value", "name_input", "subgraph_session", "port_deletion_allowed",
        "source_display"};
    return keys;
}

const std::vector<std::pair<std::string, std::string>>& GraphToCodeConverter::identifierImportRewrites()
{
    return flags::identifierImportRewrites();
}

const std::vector<std::string>& GraphToCodeConverter::nonPackageTypePrefixes()
{
    static const std::vector<std::string> prefixes = {"basic.", "custom.", "nodes."};
    return prefixes;
}

// One converter can serve several sessions, so what an earlier one left behind has to go first. A
// new member that holds data of one session needs a line here, or the next conversion starts with
// leftovers.
void GraphToCodeConverter::resetState()
{
    m_nodes.clear();
    m_connections.assign(Json::array());
    m_nodeOrder.clear();
    m_imports.clear();
    m_variableMapping.clear();
    m_usedVariableNames.clear();
    m_sharedCustomNames.clear();
    m_forloopContext.clear();
    m_contextIndexed = false;
    m_loopMembership.clear();
    m_uiParamNodes.clear();
    m_nodeLineRanges.clear();
    m_ifelseGroups.clear();
    m_ifelseAbsorbed.clear();
    // The one flag here that starts as true, so it is set rather than cleared.
    m_emitSwitchGuard = true;
    m_functionNames.clear();
    m_orderPosition.clear();
    m_unsetVariables.clear();
    m_nameCounters.clear();
}

// The order matters: loading resets the state, and filtering runs before the analysis so that the
// analysis works on the kept nodes and connections.
std::string GraphToCodeConverter::convertSession(const Json& sessionData)
{
    loadSessionData(sessionData);
    filterExcludedNodes();
    analyzeGraph();
    return generateCode();
}

void GraphToCodeConverter::convert(const std::string& jsonPath, const std::string& outputPath)
{
    // Filled inside the callback and written afterwards, so a session that fails to load or
    // convert leaves an existing output file as it was.
    std::string code;
    namingFile(sessionFileName(jsonPath), [&] {
        loadSession(jsonPath);
        filterExcludedNodes();
        analyzeGraph();
        code = generateCode();
    });
    // Python's text mode writes the file, so line endings follow the platform as documented.
    py::object file = py::module_::import("builtins").attr("open")(outputPath, "w", py::arg("encoding") = "utf-8");
    try {
        file.attr("write")(py::str(code));
    } catch (...) {
        file.attr("close")();
        throw;
    }
    file.attr("close")();
    log::info("Successfully converted graph to code: " + outputPath);
}

void GraphToCodeConverter::loadSession(const std::string& jsonPath)
{
    // A byte-order mark some editors write is not part of the session, as when the editor loads it.
    py::object file = py::module_::import("builtins").attr("open")(jsonPath, "r", py::arg("encoding") = "utf-8-sig");
    py::object data;
    const std::string where = sessionFileName(jsonPath);
    try {
        data = loadJsonFile(file, where);
    } catch (py::error_already_set& error) {
        // The file is closed before the error is examined, since both ways out of this handler
        // throw.
        file.attr("close")();
        // Python's reader gives up on deep nesting with RecursionError; the documented error
        // for a session nested too deeply is ValueError, whichever way it comes in.
        if (error.matches(PyExc_RecursionError))
            throw py::value_error(where + ": session data nests lists and mappings more than "
                                  + std::to_string(kMaxValueNesting) + " levels deep");
        throw;
    } catch (...) {
        file.attr("close")();
        throw;
    }
    file.attr("close")();
    // Runs after the close and outside the try block, so a failure here cannot close the file a
    // second time.
    namingFile(where, [&] { loadSessionData(jsonFromPython(data)); });
}

std::string GraphToCodeConverter::sessionFileName(const std::string& jsonPath)
{
    return "session file '" + jsonPath + "'";
}

// Nodes may come as a mapping from id to record or as a list of records that carry their own id. A
// document without nodes counts as an empty list and gives an empty graph without a warning.
void GraphToCodeConverter::loadSessionData(const Json& sessionData)
{
    // Comes before the checks, so a rejected document leaves an empty converter and not the
    // previous session.
    resetState();
    if (!sessionData.is_object())
        throw py::type_error("session data must be a mapping, not " + std::string(sessionData.type_name()));
    const Json* nodes = findKey(sessionData, "nodes");
    // A named local, because the pointer may refer to it until the function ends.
    const Json emptyList = Json::array();
    if (!nodes)
        nodes = &emptyList;
    if (nodes->is_object()) {
        // Here the key is the id, and the record is stored unchecked; one that is no mapping is
        // reported later by isExcluded.
        for (const auto& [id, record] : nodes->items())
            m_nodes.put(id, record);
    } else if (nodes->is_array()) {
        for (const Json& entry : *nodes) {
            const Json* id = findKey(entry, "id");
            if (entry.is_object() && id) {
                // An id of another type stops the load, whereas an entry without an id is skipped
                // with a warning and the rest is kept.
                if (!id->is_string())
                    throw py::type_error("node ids must be str, not " + std::string(id->type_name()));
                m_nodes.put(id->get<std::string>(), entry);
            } else {
                log::warning("Skipping invalid node: " + textOf(entry));
            }
        }
    } else {
        log::warning("Unexpected nodes format: "
                     + py::str(py::type::of(jsonToPython(*nodes))).cast<std::string>());
    }
    const Json* connections = findKey(sessionData, "connections");
    // Stored as given. Connections to nodes that were skipped above are dropped later, in
    // filterExcludedNodes.
    m_connections.assign(connections ? *connections : Json::array());
}

bool GraphToCodeConverter::isExcluded(const Json& node)
{
    if (!node.is_object())
        throw py::type_error("node records must be mappings");
    // Compared with the lower-cased type, so an entry added here must be lower case to match at
    // all.
    static const std::array<const char*, 4> markers = {"backdrop", "grouping", "nodes.function.execution",
                                                       "executionnode"};
    const std::string type = pytext::lower(truthyTextOr(node, "type_", ""));
    // A marker may stand anywhere in the type, so "ui.BackdropNode" is excluded by "backdrop". An
    // empty type contains none of them, and such a node stays.
    for (const char* marker : markers)
        if (type.find(marker) != std::string::npos)
            return true;
    return false;
}

// Nodes are filtered first because a connection is kept only if both of its ends are in the new
// table. If A feeds an excluded B, the connection goes along with B, and so does one that names an
// unknown id.
void GraphToCodeConverter::filterExcludedNodes()
{
    NodeTable kept;
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (!isExcluded(m_nodes.recordAt(i)))
            kept.put(m_nodes.ids()[i], m_nodes.recordAt(i));
    Json keptConnections = Json::array();
    for (const Json& record : m_connections.records()) {
        const auto out = readConnectionEnd(record, "out");
        const auto in = readConnectionEnd(record, "in");
        if (kept.contains(out.first) && kept.contains(in.first))
            keptConnections.push_back(record);
    }
    // The members are replaced only now, so an exception from checking a node or a connection end
    // leaves both tables unfiltered but consistent.
    m_nodes = std::move(kept);
    m_connections.assign(std::move(keptConnections));
}

} // namespace plexora::script_bridge
