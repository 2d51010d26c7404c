#pragma once
// OrderedIds: ids in the order they came, each once. Looking one up, adding one at the end and
// taking any one out cost the same however many there are: the view notes every node selected
// or deselected in a step this way, and a paste deselects the ten thousand nodes it copied.

#include <QHash>
#include <QString>
#include <QStringList>

namespace nodegraph {

class OrderedIds {
public:
    bool contains(const QString& id) const { return m_at.contains(id); }
    qsizetype size() const { return m_at.size(); }
    /// Adds `id` at the end, unless it is in already.
    void append(const QString& id);
    /// Takes `id` out; whether it was in.
    bool remove(const QString& id);
    /// The ids, in order.
    QStringList list() const;
    /// Now exactly `ids`, in their order (each once).
    void assign(const QStringList& ids);

private:
    /// The ids in order, with a null string where one was taken out.
    QStringList m_entries;
    /// Each id's place in m_entries.
    QHash<QString, qsizetype> m_at;
};

} // namespace nodegraph
