/*
 * Turns nodes and their connections into ordered JSON values, turns such values back into detached
 * nodes, and parses session text into them. On loading, parseSessionText checks the encoding and
 * feeds a SAX handler that builds the value; decodeSession then checks its shape, makes the nodes
 * one record at a time through decodeNodeRecord and reads the connections. The checks and port
 * growth that need both lists run last. A type that cannot be resolved or made yields a
 * placeholder, whose kept record encodeNodes later writes back unchanged. Wrong data is reported
 * by throwing SessionError with the node, connection or text position in the message.
 */
#include "nodegraph/detail/session_codec.hpp"

#include "nodegraph/constants.hpp"
#include "nodegraph/node_factory.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/placeholder_node.hpp"
#include "nodegraph/progress/progress_report.hpp"

#include "common/log.hpp"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace nodegraph {

namespace {

// Keys shared by both directions: encodeNodes writes them, decodeNodeRecord and decodePlaceholder
// read them, and applyStoredStandard skips them. Changing one changes the stored format.
const std::string kCustom = "custom";
const std::string kInputs = "input_ports";
const std::string kOutputs = "output_ports";

// Marked noreturn because callers dereference an iterator or pointer right after a failed check;
// they rely on control never coming back from here.
[[noreturn]] void fail(const std::string& message)
{
    throw SessionError(message);
}

// Keeps the order of the given ports, which matters on loading: restorePorts compares names
// position by position before it decides to change anything.
PropertyValue encodePorts(const std::vector<Port*>& ports)
{
    PropertyValue list = PropertyValue::array();
    for (const Port* port : ports) {
        // Each inner brace pair starts with a string, so the JSON library reads the outer braces
        // as a mapping with four keys, not as a list of lists.
        list.push_back({{"name", port->name().toStdString()},
                        {"multi_connection", port->multi_connection()},
                        {"display_name", port->display_name()},
                        {"locked", port->locked()}});
    }
    return list;
}

/// The type a stored type string stands for: itself when registered, else the one registered
/// type with that identifier (sessions written by other tools name only the identifier).
const NodeFactory::Entry* resolveType(const NodeFactory& factory, const QString& stored)
{
    // An exact match wins outright, so a registered type is found even if its full name equals the
    // identifier of another entry.
    if (const NodeFactory::Entry* exact = factory.get(stored))
        return exact;
    const NodeFactory::Entry* match = nullptr;
    for (const NodeFactory::Entry& entry : factory.entries()) {
        if (entry.type.identifier != stored)
            continue;
        // A second entry with the same identifier makes the choice ambiguous. Null is returned
        // rather than the first match, and decodeNodeRecord then keeps the record as a placeholder
        // instead of guessing a type.
        if (match)
            return nullptr;
        match = &entry;
    }
    return match;
}

// Reads an optional flag: a missing key gives the fallback, while a key that is present must hold
// a real boolean. A stored 1 or "true" is refused, not converted.
bool portFlag(const PropertyValue& record, const char* key, bool fallback, const std::string& where)
{
    auto it = record.find(key);
    if (it == record.end())
        return fallback;
    if (!it->is_boolean())
        fail(where + " has a port record whose \"" + key + "\" is not true or false");
    return it->get<bool>();
}

// Accepts two forms of port record: a bare string, which is the name alone, or a mapping with a
// "name" string and optional flags.
PortSpec portSpec(const PropertyValue& record, const std::string& where)
{
    // Stays null for any other shape, so that the single check below rejects a number, a mapping
    // without a name and a name that is not a string, along with the empty name.
    const PropertyValue* name = record.is_string() ? &record : nullptr;
    if (record.is_object()) {
        if (auto it = record.find("name"); it != record.end() && it->is_string())
            name = &*it;
    }
    if (!name || name->get_ref<const std::string&>().empty())
        fail(where + " has a port record without a name");
    PortSpec spec;
    spec.name = QString::fromStdString(name->get<std::string>());
    // A bare name says nothing about flags, so the spec keeps the defaults of PortSpec itself
    // rather than the fallbacks used below.
    if (record.is_string())
        return spec;
    spec.multi_connection = portFlag(record, "multi_connection", false, where);
    spec.display_name = portFlag(record, "display_name", true, where);
    spec.locked = portFlag(record, "locked", false, where);
    return spec;
}

/// Makes the node's ports of one direction exactly the stored list (extra ones go, missing
/// ones are added last).
void restorePorts(BaseNode& node, int portType, const PropertyValue& stored, const std::string& where)
{
    // Parses the whole list before touching the node, so a malformed record throws while the node
    // still has the ports it was made with. As an example of the rest: current ports a, b, c and
    // stored names b, d, d reduce to specs b, d; then a and c are detached, b stays as it is and d
    // is added, leaving b, d.
    if (!stored.is_array())
        fail(where + " has a port list that is not a list");
    std::vector<PortSpec> specs;
    specs.reserve(stored.size());
    for (const PropertyValue& record : stored)
        specs.push_back(portSpec(record, where));
    // A copy of the list, so that detaching ports in the loop below cannot disturb the iteration.
    const std::vector<Port*> current = portType == PortTypeEnum::IN ? node.input_ports() : node.output_ports();
    // Most often the node has made the stored ports itself (a paste, a load of its default ports).
    if (std::equal(current.begin(), current.end(), specs.begin(), specs.end(),
                   [](const Port* port, const PortSpec& spec) { return port->name() == spec.name; }))
        return;
    QSet<QString> storedNames;
    // Drops repeated names and keeps the first spec of each. The set is captured by reference, so
    // it stays shared even if the algorithm copies the predicate, and it ends up holding exactly
    // the names that the detach loop must spare.
    std::erase_if(specs, [&](const PortSpec& spec) {
        if (storedNames.contains(spec.name))
            return true;
        storedNames.insert(spec.name);
        return false;
    });
    // Name sets and one layout at the end keep this linear: a node may store thousands of ports.
    NodeView* view = node.nodeView();
    // A node may have no view, hence the check here and again when the hold is released.
    if (view)
        view->holdLayout(true);
    // Collects the names that survive the detaching. The loop over specs then adds just the
    // others, without searching the node's ports for each spec.
    QSet<QString> present;
    for (Port* port : current) {
        if (storedNames.contains(port->name()))
            present.insert(port->name());
        else
            node.detachPort(port);
    }
    for (const PortSpec& spec : specs) {
        if (!present.contains(spec.name))
            node.restorePort(portType, spec, static_cast<std::size_t>(-1));
    }
    if (view)
        view->holdLayout(false);
}

// Sets one model property and turns whatever standard exception the model raises into a
// SessionError that names the node, so callers have one kind of failure to deal with.
void setStored(BaseNode& node, const std::string& name, const PropertyValue& value, const std::string& where)
{
    try {
        node.model().set_property(QString::fromStdString(name), value);
    } catch (const std::exception& error) {
        fail(where + ": " + error.what());
    }
}

// Copies the stored standard properties into the model. The record must already be known to be a
// mapping, as both callers ensure through decodeNodeRecord.
void applyStoredStandard(BaseNode& node, const PropertyValue& record, const std::string& where)
{
    // The position is checked before the loop, so a malformed one is refused before any property
    // is applied. A missing position is fine and leaves the node's own.
    auto pos = record.find("pos");
    if (pos != record.end()
        && !(pos->is_array() && pos->size() == 2 && (*pos)[0].is_number() && (*pos)[1].is_number()))
        fail(where + " has a malformed position");
    for (auto it = record.begin(); it != record.end(); ++it) {
        const std::string& key = it.key();
        // The id is set separately by the callers, and the type comes from the node that was made:
        // the stored string may be a bare identifier, not the full type. The other three keys hold
        // structures with their own readers.
        if (key == "id" || key == "type_" || key == kCustom || key == kInputs || key == kOutputs)
            continue;
        // Keys that the model does not list as standard are passed over without an error, so a
        // record with extra entries still loads.
        if (node.model().is_standard_property(QString::fromStdString(key)))
            setStored(node, key, it.value(), where);
    }
}

/// A node that keeps the record of a type that cannot be made now (see PlaceholderNode).
std::unique_ptr<BaseNode> decodePlaceholder(const QString& id, const QString& storedType, const PropertyValue& record,
                                            const QString& reason, const std::string& where)
{
    std::unique_ptr<PlaceholderNode> node;
    try {
        // The placeholder gets the whole record, not only the parts read below, since encodeNodes
        // later writes that record out in place of the node's properties.
        node = std::make_unique<PlaceholderNode>(storedType, record, reason);
    } catch (const std::exception& error) {
        fail(where + ": " + error.what());
    }
    node->model().setPropertyBuiltin(QStringLiteral("id"), id.toStdString());
    // Port lists are optional in a record. Without them the placeholder starts with whatever ports
    // its constructor gave it, and growPlaceholderPorts adds those that connections name.
    if (auto in = record.find(kInputs); in != record.end())
        restorePorts(*node, PortTypeEnum::IN, *in, where);
    if (auto out = record.find(kOutputs); out != record.end())
        restorePorts(*node, PortTypeEnum::OUT, *out, where);
    applyStoredStandard(*node, record, where);
    node->markLoaded();
    // Runs last, when id, ports and standard properties are all in the model, so that the view
    // copies the finished state.
    if (NodeView* view = node->nodeView())
        view->syncFromModel(node->model());
    return node;
}

} // namespace

// Makes one detached node in a fixed order: instance, id, ports, standard properties, custom
// properties, final check. Ports come before custom properties because a custom property may
// belong to a port that the stored list brings back.
std::unique_ptr<BaseNode> decodeNodeRecord(const QString& id, const PropertyValue& record, const NodeFactory& factory)
{
    const std::string where = "node '" + id.toStdString() + "'";
    if (!record.is_object())
        fail(where + " is not a mapping");
    auto typeIt = record.find("type_");
    if (typeIt == record.end() || !typeIt->is_string())
        fail(where + " has no type");
    const QString storedType = QString::fromStdString(typeIt->get<std::string>());
    const NodeFactory::Entry* entry = resolveType(factory, storedType);
    // Reached both for an unknown type and for an identifier that several registered types share.
    if (!entry) {
        plexora::log::warning("Node " + id.toStdString() + " is of type '" + storedType.toStdString()
                              + "', which is not available: kept as it is stored");
        return decodePlaceholder(id, storedType, record,
                                 QStringLiteral("Node type not available: ") + storedType, where);
    }
    std::unique_ptr<BaseNode> node;
    try {
        // Uses the full type of the entry found, not the stored string, which may be only an
        // identifier. A failure to construct the node is not an error of the session: the record
        // is kept in a placeholder, with the exception's text as the reason.
        node = factory.create_node_instance(entry->type.type());
    } catch (const std::exception& error) {
        plexora::log::warning("Node " + id.toStdString() + " kept as it is stored: " + error.what());
        return decodePlaceholder(id, storedType, record, QString::fromUtf8(error.what()), where);
    }
    node->model().setPropertyBuiltin(QStringLiteral("id"), id.toStdString());

    auto allows = record.find("port_deletion_allowed");
    // Looks at the record as well as the node, because stored standard properties are applied only
    // further down: a node that is made without port deletion but was stored with it still needs
    // its ports back now. A value that is not a boolean counts as not allowed here.
    const bool portDeletion = node->port_deletion_allowed() || (allows != record.end() && allows->is_boolean() && allows->get<bool>());
    if (portDeletion) {
        if (auto in = record.find(kInputs); in != record.end())
            restorePorts(*node, PortTypeEnum::IN, *in, where);
        if (auto out = record.find(kOutputs); out != record.end())
            restorePorts(*node, PortTypeEnum::OUT, *out, where);
    }

    applyStoredStandard(*node, record, where);
    if (auto custom = record.find(kCustom); custom != record.end()) {
        if (!custom->is_object())
            fail(where + " has custom properties that are not a mapping");
        for (auto it = custom->begin(); it != custom->end(); ++it) {
            // The node may map a stored name to another one, so the mapped name is used from here
            // on, both for the lookup and for setting the value.
            const QString name = node->storedPropertyName(QString::fromStdString(it.key()));
            // Nodes with deletable ports store properties of the ports they grew (statements...).
            if (portDeletion && !node->model().has_property(name)) {
                try {
                    node->model().add_property(name, it.value());
                } catch (const std::exception& error) {
                    fail(where + ": " + error.what());
                }
            }
            // Through the node, so that a node class sees its stored state arrive (on a node
            // outside a graph this only applies the value).
            try {
                node->set_property(name, it.value(), false);
            } catch (const std::exception& error) {
                fail(where + ": " + error.what());
            }
        }
    }
    // Called once everything stored has been applied, so the node can judge its state as a whole;
    // an exception from it rejects the session.
    try {
        node->checkRestoredState();
    } catch (const std::exception& error) {
        fail(where + ": " + error.what());
    }
    // The view takes the stored state when the node joins a graph (add_node brings it up to
    // date with the model): drawing it here too would only be done twice.
    return node;
}

namespace {

// Reads one connection; the index counts from 0 and appears only in error messages. Whether the
// named nodes and ports exist is not checked here.
DecodedConnection decodeConnection(const PropertyValue& record, std::size_t index)
{
    const std::string where = "connection " + std::to_string(index);
    // Validates and reads one end as a pair of node id and port name. The key must be known to
    // exist before record[key], since the library's const operator[] has undefined behaviour for a
    // missing key.
    auto end = [&](const char* key) -> std::pair<QString, QString> {
        if (!record.is_object() || !record.contains(key))
            fail(where + " has no \"" + key + "\" end");
        const PropertyValue& pair = record[key];
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
            fail(where + " has a malformed \"" + key + "\" end");
        // An empty port name is refused here because growPlaceholderPorts passes these names on to
        // placeholders as ports to create.
        if (pair[1].get<std::string>().empty())
            fail(where + " names no port in its \"" + key + "\" end");
        return {QString::fromStdString(pair[0].get<std::string>()), QString::fromStdString(pair[1].get<std::string>())};
    };
    const auto [outId, outPort] = end("out");
    const auto [inId, inPort] = end("in");
    return {outId, outPort, inId, inPort};
}

/// Every check that adding the nodes and their pipes would otherwise fail on halfway: ids are
/// unique and no pipe leads from a node to itself.
void requireSoundStructure(const DecodedSession& decoded)
{
    QSet<QString> ids;
    for (const auto& node : decoded.nodes) {
        if (ids.contains(node->id()))
            fail("node id '" + node->id().toStdString() + "' appears more than once");
        ids.insert(node->id());
    }
    for (std::size_t i = 0; i < decoded.connections.size(); ++i) {
        const DecodedConnection& c = decoded.connections[i];
        // Tests only ids that the session holds. With a node "a", a pipe from "a" to "a" is
        // refused, while one from "x" to "x" passes when there is no node "x".
        if (c.outId == c.inId && ids.contains(c.outId))
            fail("connection " + std::to_string(i) + " joins node '" + c.outId.toStdString() + "' to itself");
    }
}

/// Placeholders get every port a stored pipe names, so that their pipes load.
void growPlaceholderPorts(DecodedSession& decoded)
{
    // Relies on requireSoundStructure having run: with two placeholders under one id, the second
    // would replace the first in this table.
    QHash<QString, PlaceholderNode*> placeholders;
    for (const auto& node : decoded.nodes) {
        if (auto* placeholder = dynamic_cast<PlaceholderNode*>(node.get()))
            placeholders.insert(placeholder->id(), placeholder);
    }
    if (placeholders.isEmpty())
        return;
    for (const DecodedConnection& c : decoded.connections) {
        // QHash::value gives a null pointer for an id that is absent, so ends at ordinary or
        // unknown nodes fall through.
        if (PlaceholderNode* out = placeholders.value(c.outId))
            out->ensureOutput(c.outPort);
        if (PlaceholderNode* in = placeholders.value(c.inId))
            in->ensureInput(c.inPort);
    }
}

} // namespace

// Uses a list of pending values with their depths. With a limit of 2, {"a": [1]} has containers at
// levels 1 and 2 and passes; {"a": [[]]} reaches level 3 and exceeds it. Empty containers count,
// scalars do not.
bool nestingExceeds(const PropertyValue& value, std::size_t limit)
{
    // Iterative: the values this guards against would overflow the stack of a recursive walk.
    std::vector<std::pair<const PropertyValue*, std::size_t>> pending{{&value, 1}};
    while (!pending.empty()) {
        // Copied out of the list before pop_back, because the loop below appends to the same
        // vector and may move its storage.
        const auto [current, depth] = pending.back();
        pending.pop_back();
        if (!current->is_structured())
            continue;
        if (depth > limit)
            return true;
        for (const PropertyValue& child : *current)
            pending.emplace_back(&child, depth + 1);
    }
    return false;
}

// Builds the mapping from node id to record, in the order of the given nodes. The ids must be
// distinct, because appending directly to the underlying map does not look for an existing key.
PropertyValue encodeNodes(const std::vector<BaseNode*>& nodes)
{
    PropertyValue records = PropertyValue::object();
    // Room for every record first: the ordered map copies its members when it grows.
    records.get_ref<PropertyValue::object_t&>().reserve(nodes.size());
    for (BaseNode* node : nodes) {
        if (const auto* placeholder = dynamic_cast<const PlaceholderNode*>(node)) {
            records.get_ref<PropertyValue::object_t&>().emplace_back(node->id().toStdString(), placeholder->record());
            continue;
        }
        PropertyValue record = PropertyValue::object();
        const PropertyValue& standard = node->model().properties();
        for (auto it = standard.begin(); it != standard.end(); ++it) {
            // The id is already the key of the record, and decodeNodeRecord takes it from there.
            if (it.key() != "id")
                record[it.key()] = it.value();
        }
        record[kCustom] = node->model().custom_properties();
        // Lists are written only for nodes whose ports can differ from those their class makes;
        // decodeNodeRecord ignores such lists unless port deletion is allowed.
        if (node->port_deletion_allowed()) {
            record[kInputs] = encodePorts(node->input_ports());
            record[kOutputs] = encodePorts(node->output_ports());
        }
        // Ids are unique: append without the ordered map's linear key search.
        records.get_ref<PropertyValue::object_t&>().emplace_back(node->id().toStdString(), std::move(record));
    }
    return records;
}

// Walks output ports only, so a pipe is recorded from one side and not a second time from its
// input.
PropertyValue encodeConnections(const std::vector<BaseNode*>& nodes)
{
    PropertyValue connections = PropertyValue::array();
    const QSet<const BaseNode*> members(nodes.begin(), nodes.end());
    for (BaseNode* node : nodes) {
        for (Port* out : node->output_ports()) {
            for (Port* in : out->connected_ports()) {
                // Leaves out pipes that lead outside the given nodes. When a, b and c are chained
                // and only a and b are passed, a to b is written and b to c is not.
                if (!members.contains(in->node()))
                    continue;
                connections.push_back({{"out", {node->id().toStdString(), out->name().toStdString()}},
                                       {"in", {in->node()->id().toStdString(), in->name().toStdString()}}});
            }
        }
    }
    return connections;
}

std::size_t storedNodeCount(const PropertyValue& session)
{
    // Anything but a mapping yields the end iterator, which the next line counts as 0. A "nodes"
    // entry holding a scalar or null also gives 0; a mapping or list gives its size.
    const auto nodes = session.is_object() ? session.find("nodes") : session.end();
    return nodes != session.end() && nodes->is_structured() ? nodes->size() : 0;
}

DecodedSession decodeSession(const PropertyValue& session, const NodeFactory& factory,
                             const std::function<void()>& nodeDecoded)
{
    if (!session.is_object())
        fail("a session must be a mapping");
    // Comes before anything is copied out of the session, since copying a value recurses through
    // its levels.
    if (nestingExceeds(session, kMaxSessionNesting))
        fail("the session nests values more than " + std::to_string(kMaxSessionNesting) + " levels deep");
    DecodedSession decoded;
    // Missing settings leave the empty mapping that DecodedSession starts with. A null is refused
    // here, whereas null "nodes" or "connections" count as absent.
    if (auto graph = session.find("graph"); graph != session.end()) {
        if (!graph->is_object())
            fail("the session's \"graph\" settings are not a mapping");
        decoded.graph = *graph;
    }
    auto nodes = session.find("nodes");
    if (nodes != session.end() && nodes->is_object()) {
        for (auto it = nodes->begin(); it != nodes->end(); ++it) {
            if (auto node = decodeNodeRecord(QString::fromStdString(it.key()), it.value(), factory))
                decoded.nodes.push_back(std::move(node));
            // The callback is optional, and calling an empty std::function would throw.
            if (nodeDecoded)
                nodeDecoded();
        }
    } else if (nodes != session.end() && nodes->is_array()) {
        // In the list form the id sits inside the record, so it must be checked before it can be
        // read. The same record then goes through the same decoder, which skips the "id" key.
        for (std::size_t i = 0; i < nodes->size(); ++i) {
            const PropertyValue& record = (*nodes)[i];
            if (!record.is_object() || !record.contains("id") || !record["id"].is_string())
                fail("node record " + std::to_string(i) + " has no id");
            if (auto node = decodeNodeRecord(QString::fromStdString(record["id"].get<std::string>()), record, factory))
                decoded.nodes.push_back(std::move(node));
            if (nodeDecoded)
                nodeDecoded();
        }
    } else if (nodes != session.end() && !nodes->is_null()) {
        fail("the session's \"nodes\" are neither a mapping nor a list");
    }
    if (auto connections = session.find("connections"); connections != session.end() && !connections->is_null()) {
        if (!connections->is_array())
            fail("the session's \"connections\" are not a list");
        for (std::size_t i = 0; i < connections->size(); ++i)
            decoded.connections.push_back(decodeConnection((*connections)[i], i));
    }
    // Must come before the port growth, which looks placeholders up by id and needs the ids to be
    // unique.
    requireSoundStructure(decoded);
    growPlaceholderPorts(decoded);
    return decoded;
}

namespace {

/// A number in the session text too large for a double: where it ends and how long it is.
struct NumberOverflow {
    std::size_t byte;
    std::size_t length;
};

/// Builds the parsed value as the library's own DOM parser does (a key given twice keeps its
/// first place and its last value), with these differences: nesting deeper than
/// kMaxSessionNesting is refused as it opens; a mapping's members are gathered apart and moved
/// into it when it closes (the ordered map's growth copies every member it holds, since its
/// keys are const); and keys are found through an index once a mapping has more than a few,
/// so that a mapping of thousands of node records parses in linear time.
class SessionBuilder {
public:
    using number_integer_t = PropertyValue::number_integer_t;
    using number_unsigned_t = PropertyValue::number_unsigned_t;
    using number_float_t = PropertyValue::number_float_t;
    using string_t = PropertyValue::string_t;
    using binary_t = PropertyValue::binary_t;

    // Holds references to both arguments, so the result value and the path must outlive the
    // builder.
    SessionBuilder(PropertyValue& root, const QString& path)
        : m_root(root)
        , m_path(path)
    {
    }

    bool null() { return place(nullptr); }
    bool boolean(bool value) { return place(value); }
    bool number_integer(number_integer_t value) { return place(value); }
    bool number_unsigned(number_unsigned_t value) { return place(value); }
    bool number_float(number_float_t value, const string_t&) { return place(value); }
    bool string(string_t& value) { return place(std::move(value)); }
    bool binary(binary_t& value) { return place(std::move(value)); }

    bool start_object(std::size_t) { return open(PropertyValue::value_t::object); }
    bool start_array(std::size_t) { return open(PropertyValue::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // Finds or makes the slot for the next value and leaves m_element pointing at it. For {"a": 1,
    // "b": 2, "a": 3} the third key finds position 0, so 3 replaces 1 and the members stay in the
    // order a, b.
    bool key(string_t& name)
    {
        Open& open = m_open.back();
        auto& members = open.members;
        // Built once, when a key arrives while 16 members are already held; it then has to take in
        // those earlier members before it can answer for them.
        if (!open.index && members.size() >= kIndexFrom) {
            open.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
            for (std::size_t i = 0; i < members.size(); ++i)
                open.index->emplace(members[i].first, i);
        }
        std::size_t at = members.size();
        if (open.index) {
            // One emplace both searches and inserts: an existing key returns its old position, a
            // new one returns members.size(), which the check below takes as the sign to append.
            at = open.index->emplace(name, members.size()).first->second;
        } else {
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (members[i].first == name) {
                    at = i;
                    break;
                }
            }
        }
        if (at == members.size())
            members.emplace_back(std::move(name), nullptr);
        m_element = &members[at].second;
        return true;
    }

    // A template so that the static type of the library's exception is kept: throwing it again
    // through a base type would slice it, and the catch clauses of parseSessionText could not tell
    // the kinds apart.
    template <class Exception>
    bool parse_error(std::size_t byte, const std::string& token, const Exception& error)
    {
        // The only range error of parsing: a number beyond a double's range.
        if constexpr (std::is_same_v<Exception, PropertyValue::out_of_range>)
            throw NumberOverflow{byte, token.size()};
        throw error;
    }

private:
    /// Mappings up to this many keys are searched key by key.
    static constexpr std::size_t kIndexFrom = 16;

    // One container that has been started but not ended. The members live in a heap buffer that
    // stays in place when m_open grows and moves its elements, so pointers into it from nested
    // containers remain valid.
    struct Open {
        PropertyValue* value;
        /// A mapping's members so far, in order.
        std::vector<std::pair<std::string, PropertyValue>> members;
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
    };

    // Stores a value where the parser currently stands and returns its address: the root when
    // nothing is open, the end of an open list, or the slot that key() chose in an open mapping.
    // The address is good until the enclosing container takes another element, which cannot happen
    // while a nested container is open.
    template <typename Value>
    PropertyValue* add(Value&& value)
    {
        if (m_open.empty()) {
            m_root = PropertyValue(std::forward<Value>(value));
            return &m_root;
        }
        PropertyValue& container = *m_open.back().value;
        if (container.is_array()) {
            auto& items = container.get_ref<PropertyValue::array_t&>();
            items.emplace_back(std::forward<Value>(value));
            return &items.back();
        }
        *m_element = PropertyValue(std::forward<Value>(value));
        return m_element;
    }

    template <typename Value>
    bool place(Value&& value)
    {
        add(std::forward<Value>(value));
        return true;
    }

    bool open(PropertyValue::value_t type)
    {
        // Counts the containers already open: with 1000 open, the next one is refused, the same
        // bound that nestingExceeds applies to a value.
        if (m_open.size() >= kMaxSessionNesting)
            throw SessionError("session file '" + m_path.toStdString() + "' nests values more than "
                               + std::to_string(kMaxSessionNesting) + " levels deep");
        // The empty container must be added before the push, because add() takes the last entry of
        // m_open as the enclosing container.
        PropertyValue* value = add(type);
        m_open.push_back({value, {}, nullptr});
        return true;
    }

    bool close()
    {
        // A large file takes a while: long work reading it (a session load) shows its progress meanwhile.
        if (m_open.size() <= 3)
            progress::report();
        Open& open = m_open.back();
        if (open.value->is_object()) {
            auto& target = open.value->get_ref<PropertyValue::object_t&>();
            target.reserve(open.members.size());
            // Keys are already distinct thanks to key(), so members can be appended without a
            // search, and the reserve above means the map does not grow on the way.
            for (auto& [name, value] : open.members)
                target.emplace_back(std::move(name), std::move(value));
        }
        m_open.pop_back();
        return true;
    }

    PropertyValue& m_root;
    const QString& m_path;
    std::vector<Open> m_open;
    // Slot for the value that follows the latest key. Nested mappings overwrite it, which is
    // harmless because the enclosing mapping gets a new key() call before its next value.
    PropertyValue* m_element = nullptr;
};

/// "line L, column C" of the byte the parser stopped at (counted from 1, as the parser does).
std::string textPlace(const QByteArray& text, std::size_t byte)
{
    const qsizetype end = std::min<qsizetype>(static_cast<qsizetype>(byte), text.size());
    const QByteArrayView before(text.constData(), std::max<qsizetype>(end - 1, 0));
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    // Decoded so that the column counts characters rather than bytes: an accented letter of two
    // bytes advances it by one.
    const QString column = QString::fromUtf8(before.sliced(lineStart));
    return "line " + std::to_string(before.count('\n') + 1) + ", column " + std::to_string(column.size() + 1);
}

/// What the parser found wrong, in words of this program (its own message quotes the bytes it
/// read, which need not be text).
std::string parseFailure(const PropertyValue::parse_error& error)
{
    const std::string what = error.what();
    // Must be tested before "invalid string", because the library's message about surrogates
    // contains that phrase too. All these tests depend on the library's wording; a message that
    // matches none falls through to the general text at the end.
    if (what.find("surrogate") != std::string::npos)
        return "a text holds the escape of half a character pair (a lone surrogate, \\ud800 to \\udfff), "
               "which stands for no character";
    if (what.find("unexpected end of input") != std::string::npos)
        return "the file ends before its data does";
    if (what.find("invalid string") != std::string::npos)
        return "a text there is not valid (a control character or an unknown escape in quotes)";
    if (what.find("invalid number") != std::string::npos || what.find("invalid literal") != std::string::npos)
        return "a value there is no number, text, true, false or null";
    return "the data cannot go on there (a missing comma, bracket or quote, or text after its end)";
}

} // namespace

PropertyValue parseSessionText(const QByteArray& text, const QString& path)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The conversion happens when the result becomes a QString, so hasError is meaningful only
    // after this line. The decoded text serves just this check; the parser reads the original
    // bytes.
    const QString decoded = utf8.decode(text);
    if (utf8.hasError()) {
        // The index equals the number of characters before the first replacement character: for
        // two letters and then an invalid byte it is 2.
        const qsizetype bad = decoded.indexOf(QChar::ReplacementCharacter);
        throw SessionError("session file '" + path.toStdString() + "' is not UTF-8 text"
                           + (bad >= 0 ? " (an invalid byte follows character " + std::to_string(bad) + ")" : std::string())
                           + ": it is binary or in another encoding");
    }
    PropertyValue result;
    SessionBuilder builder(result, path);
    try {
        // The returned bool can be ignored, as the builder's handlers either return true or throw.
        // If one throws, the partly built result is dropped with this function.
        PropertyValue::sax_parse(text.constData(), text.constData() + text.size(), &builder);
    } catch (const PropertyValue::parse_error& error) {
        throw SessionError("session file '" + path.toStdString() + "' is damaged or truncated at "
                           + textPlace(text, error.byte) + ": " + parseFailure(error));
    } catch (const NumberOverflow& number) {
        throw SessionError("session file '" + path.toStdString() + "' is damaged or truncated at "
                           + textPlace(text, number.byte) + ": a number there has " + std::to_string(number.length)
                           + " characters, beyond the largest number a session may hold (about 1.8e308)");
    } catch (const PropertyValue::exception&) {
        throw SessionError("session file '" + path.toStdString() + "' is damaged: its data cannot be read as a session");
    }
    return result;
}

} // namespace nodegraph
