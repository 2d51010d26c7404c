#pragma once
// The node search's catalogue and filter: what the search popup offers for a typed query.
//
// The catalogue lists each registered display name once per node type, in the factory's order,
// as "name (package)" (the package label from the type string) or the plain name; the grouping
// backdrop and the if/else end node are left out (the end node comes with its partner). A query
// is trimmed and lower-cased, then matched in three stages, each keeping catalogue order: keys that
// begin with it, keys that contain it, and - only while the first two found fewer than 10 - keys
// that hold its characters in order. A one-character query looks only at the keys beginning with
// that character (when there are any).

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace plexora::hotkeys::node_search {

struct CatalogueEntry {
    QString display;  ///< what the user sees and searches
    QString nodeType; ///< the type string the graph creates
    QString key;      ///< display in lower case
};

class Catalogue {
public:
    /// From the factory's display names, each with its type strings in registration order.
    explicit Catalogue(const std::vector<std::pair<QString, QStringList>>& names);

    const std::vector<CatalogueEntry>& items() const { return m_items; }
    /// Every display text, in catalogue order.
    QStringList displays() const;
    /// The display texts a query offers, best stages first.
    QStringList filter(const QString& query) const;
    /// The node type of the first entry whose display text is exactly `display`.
    std::optional<QString> findNodeType(const QString& display) const;

private:
    std::vector<CatalogueEntry> m_items;
    QHash<char32_t, std::vector<int>> m_buckets; ///< first code point of the key -> entry indices
};

/// The package label of a type string: "basic.variable.VAR" -> "basic.variable", "a.B" -> "a",
/// "plain" -> "plain", five parts -> the first two.
QString packageLabel(const QString& nodeType);

/// A row's rich text: the name in full strength, the parenthesised package dimmed, in the colours
/// of the light or dark theme. Both parts are escaped.
QString formatHtml(const QString& display, bool light);

} // namespace plexora::hotkeys::node_search
