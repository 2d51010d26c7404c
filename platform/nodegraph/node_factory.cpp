/*
 * Keeps node types in one vector of entries and makes nodes from them. Lookups by type string are
 * linear searches, which leaves registration order as the only order there is.
 * create_node_instance builds on get and turns a failed lookup, a throwing creator and a null
 * result into NodeCreationError.
 */
#include "nodegraph/node_factory.hpp"

#include <algorithm>

namespace nodegraph {

void NodeFactory::register_node(const NodeType& type, NodeCreator create)
{
    // Refusing an empty creator here means create_node_instance can call any stored one without
    // testing it.
    if (type.className.isEmpty() || !create)
        throw std::invalid_argument("a node type needs a class name and a constructor");
    const QString key = type.type();
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.type.type() == key; });
    // Assigning in place keeps the position: registering B again after A, B, C leaves the order A,
    // B, C.
    if (it != m_entries.end())
        *it = Entry{type, std::move(create)};
    else
        m_entries.push_back(Entry{type, std::move(create)});
}

bool NodeFactory::unregister_node(const QString& typeString)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.type.type() == typeString; });
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    return true;
}

void NodeFactory::clear()
{
    m_entries.clear();
}

bool NodeFactory::has(const QString& typeString) const
{
    return get(typeString) != nullptr;
}

// The pointer refers into m_entries, so registering, unregistering or clearing types can
// invalidate it; use it at once and do not store it.
const NodeFactory::Entry* NodeFactory::get(const QString& typeString) const
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.type.type() == typeString; });
    return it == m_entries.end() ? nullptr : &*it;
}

std::unique_ptr<BaseNode> NodeFactory::create_node_instance(const QString& typeString) const
{
    const Entry* entry = get(typeString);
    if (!entry)
        throw NodeCreationError("node type '" + typeString.toStdString() + "' is not registered");
    std::unique_ptr<BaseNode> node;
    try {
        node = entry->create();
    } catch (const std::exception& error) {
        throw NodeCreationError("could not create a '" + typeString.toStdString() + "' node: " + error.what());
    }
    if (!node)
        throw NodeCreationError("the constructor of '" + typeString.toStdString() + "' made no node");
    return node;
}

QStringList NodeFactory::registered_nodes() const
{
    QStringList types;
    for (const Entry& entry : m_entries)
        types.append(entry.type.type());
    return types;
}

// Groups by display name in order of first appearance. Types t1 and t3 named "Blur" with t2 named
// "Mix" between them give Blur: t1, t3 and then Mix: t2.
std::vector<std::pair<QString, QStringList>> NodeFactory::names() const
{
    std::vector<std::pair<QString, QStringList>> result;
    for (const Entry& entry : m_entries) {
        auto it = std::find_if(result.begin(), result.end(),
                               [&](const auto& r) { return r.first == entry.type.NODE_NAME; });
        if (it == result.end())
            result.emplace_back(entry.type.NODE_NAME, QStringList{entry.type.type()});
        else
            it->second.append(entry.type.type());
    }
    return result;
}

} // namespace nodegraph
