#pragma once
// NodeNames: the names the nodes of a graph have, counted, so that a free name for a new node
// is found without reading every node's name.
//
// `unique(base)` is `base`, or "base N" with the first N >= 1 that no node is named ("base 01"
// does not take "base 1"). For each base asked for, the index remembers a number below which
// every "base n" is taken, lowered when such a name goes: adding nodes of one kind one after the
// other costs the same at any graph size.

#include <QString>

#include <cstddef>
#include <string>
#include <unordered_map>

namespace nodegraph {

class NodeNames {
public:
    void add(const std::string& name);
    void remove(const std::string& name);
    void clear();
    bool taken(const std::string& name) const { return m_count.find(name) != m_count.end(); }
    QString unique(const QString& base) const;

private:
    std::unordered_map<std::string, int> m_count;
    /// base -> a number N such that every "base n" with 1 <= n < N is taken.
    mutable std::unordered_map<std::string, std::size_t> m_firstFree;
};

} // namespace nodegraph
