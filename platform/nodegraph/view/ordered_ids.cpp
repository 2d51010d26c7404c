#include "nodegraph/view/ordered_ids.hpp"

#include <algorithm>

namespace nodegraph {

namespace {

// The gaps left by ids taken out are closed once they outnumber the ids, and not before some
// are there, so closing them costs no more than what left them.
constexpr qsizetype kGapsBeforeClosing = 32;

} // namespace

void OrderedIds::append(const QString& id)
{
    if (m_at.contains(id))
        return;
    m_at.insert(id, m_entries.size());
    m_entries.append(id);
}

bool OrderedIds::remove(const QString& id)
{
    const auto found = m_at.constFind(id);
    if (found == m_at.constEnd())
        return false;
    m_entries[found.value()] = QString();
    m_at.erase(found);
    if (m_entries.size() - m_at.size() > std::max(kGapsBeforeClosing, m_at.size()))
        assign(list());
    return true;
}

QStringList OrderedIds::list() const
{
    QStringList ids;
    ids.reserve(m_at.size());
    for (const QString& id : m_entries) {
        if (!id.isNull())
            ids.append(id);
    }
    return ids;
}

void OrderedIds::assign(const QStringList& ids)
{
    m_entries.clear();
    m_at.clear();
    for (const QString& id : ids)
        append(id);
}

} // namespace nodegraph
