/*
 * Counts the holders of each name and caches, per base, where the search for a free number starts:
 * searching raises that number, removing a numbered name can lower it.
 */
#include "nodegraph/detail/node_names.hpp"

#include <algorithm>
#include <string_view>

namespace nodegraph {

void NodeNames::add(const std::string& name)
{
    ++m_count[name];
}

void NodeNames::remove(const std::string& name)
{
    auto it = m_count.find(name);
    if (it == m_count.end() || --it->second > 0)
        return;
    m_count.erase(it);
    // "base n" is free again: the first free number of "base" may now be n.
    const std::size_t space = name.rfind(' ');
    if (space == std::string::npos)
        return;
    const std::string_view suffix = std::string_view(name).substr(space + 1);
    // Only a suffix that unique could have written matters: "base 07" frees no number, and 18
    // digits fit stoull without overflow.
    if (suffix.empty() || suffix.front() == '0' || suffix.size() > 18
        || !std::all_of(suffix.begin(), suffix.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    auto hint = m_firstFree.find(name.substr(0, space));
    if (hint == m_firstFree.end())
        return;
    // With a hint of 5, losing "base 3" lowers it to 3; losing "base 9" leaves 5.
    hint->second = std::min<std::size_t>(hint->second, std::stoull(std::string(suffix)));
}

void NodeNames::clear()
{
    m_count.clear();
    m_firstFree.clear();
}

QString NodeNames::unique(const QString& base) const
{
    const std::string baseText = base.toStdString();
    if (!taken(baseText))
        return base;
    // A reference, so the next call resumes here; the name stays free until add.
    std::size_t& n = m_firstFree.try_emplace(baseText, 1).first->second;
    const std::string prefix = baseText + ' ';
    while (taken(prefix + std::to_string(n)))
        ++n;
    return base + QLatin1Char(' ') + QString::number(n);
}

} // namespace nodegraph
