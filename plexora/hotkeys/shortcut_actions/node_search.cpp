/*
 * Builds a searchable list of node types and answers queries against it. The constructor turns
 * each name and type pair into one entry and files the entry's index under the first character of
 * its lower-case key; filter then picks display texts through those keys, and findNodeType leads
 * from a chosen display text back to the type string. The entries are filled once and not changed
 * afterwards, so the indices in the buckets stay valid. formatHtml stands apart and only splits
 * and colours a finished display text.
 */
#include "hotkeys/shortcut_actions/node_search.hpp"

#include <QRegularExpression>
#include <QSet>

namespace plexora::hotkeys::node_search {
namespace {

// The loose third stage runs when the first two gave at most 9 rows; with 10 it is skipped. The
// limit does not cap the result, which may grow past 10.
constexpr int kFuzzyStageLimit = 10;

// Python's notion of white space for strip(), which also counts the separators U+001C..U+001F.
bool isPythonSpace(QChar c) { return c.isSpace() || (c.unicode() >= 0x1c && c.unicode() <= 0x1f); }

QString pythonStrip(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isPythonSpace(text[begin]))
        ++begin;
    while (end > begin && isPythonSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Two UTF-16 units are taken because a character outside the basic plane needs both; for "ab" the
// list holds two code points and the first is used.
std::optional<char32_t> firstCodePoint(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QList<uint> ucs4 = text.left(2).toUcs4();
    return ucs4.isEmpty() ? std::nullopt : std::optional<char32_t>(ucs4.front());
}

// The query's characters in order within one line of the key, anything between them.
bool holdsInOrder(const QList<uint>& query, const QString& key)
{
    // Each line starts again at the first query character, so a match cannot span a line break.
    // The query must not be empty, since query[0] is read at once; returning at the last match
    // keeps the index in range. "vr" matches "var": v, then r after the skipped a.
    for (const QString& line : key.split(QLatin1Char('\n'))) {
        qsizetype next = 0;
        for (uint c : line.toUcs4()) {
            if (c == query[next] && ++next == query.size())
                return true;
        }
    }
    return false;
}

bool excluded(const QString& name, const QStringList& types)
{
    const QString lowered = name.toLower();
    if (lowered == QLatin1String("backdrop") || lowered == QLatin1String("if-else-end")
        || lowered == QLatin1String("if-else-merge"))
        return true;
    // One matching type drops the name with all its types. The joining space keeps a match from
    // forming across two neighbouring types.
    return types.join(QLatin1Char(' ')).toLower().contains(QLatin1String("ifelsemerge"));
}

} // namespace

QString packageLabel(const QString& nodeType)
{
    QStringList parts = nodeType.split(QLatin1Char('.'));
    // A string without a dot has no package part and is its own label.
    if (parts.size() == 1)
        return nodeType;
    parts.removeLast();
    return parts.size() == 1 ? parts.front() : parts[0] + QLatin1Char('.') + parts[1];
}

Catalogue::Catalogue(const std::vector<std::pair<QString, QStringList>>& names)
{
    for (const auto& [name, types] : names) {
        if (excluded(name, types))
            continue;
        for (const QString& type : types) {
            const QString label = packageLabel(type);
            // Several types under one name: each shows a package, the type itself when it has none.
            const QString shown = label.isEmpty() && types.size() > 1 ? type : label;
            const QString display = shown.isEmpty() ? name : name + QStringLiteral(" (") + shown + QLatin1Char(')');
            m_items.push_back({display, type, display.toLower()});
        }
    }
    // Indices go in ascending, so a bucket keeps catalogue order. An empty key is filed under 0.
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
        m_buckets[firstCodePoint(m_items[i].key).value_or(0)].push_back(i);
}

QStringList Catalogue::displays() const
{
    QStringList all;
    all.reserve(static_cast<qsizetype>(m_items.size()));
    for (const CatalogueEntry& entry : m_items)
        all.append(entry.display);
    return all;
}

QStringList Catalogue::filter(const QString& text) const
{
    const QString query = pythonStrip(text).toLower();
    if (query.isEmpty())
        return displays();
    const QList<uint> queryPoints = query.toUcs4();

    std::vector<int> all;
    const std::vector<int>* candidates = nullptr;
    // Only a one-character query can use a bucket. When no key begins with that character, all
    // entries are searched, so "(" can still find the bracketed packages.
    if (queryPoints.size() == 1) {
        const auto bucket = m_buckets.constFind(queryPoints.front());
        if (bucket != m_buckets.constEnd())
            candidates = &bucket.value();
    }
    if (!candidates) {
        all.resize(m_items.size());
        for (int i = 0; i < static_cast<int>(all.size()); ++i)
            all[i] = i;
        candidates = &all;
    }

    QStringList result;
    QSet<QString> seen;
    for (int i : *candidates) {
        if (m_items[i].key.startsWith(query)) {
            result.append(m_items[i].display);
            seen.insert(m_items[i].display);
        }
    }
    for (int i : *candidates) {
        const CatalogueEntry& entry = m_items[i];
        // The set of texts already listed keeps a row from an earlier stage from coming up again
        // in a later one.
        if (!seen.contains(entry.display) && entry.key.contains(query)) {
            result.append(entry.display);
            seen.insert(entry.display);
        }
    }
    if (result.size() < kFuzzyStageLimit) {
        for (int i : *candidates) {
            const CatalogueEntry& entry = m_items[i];
            if (!seen.contains(entry.display) && holdsInOrder(queryPoints, entry.key)) {
                result.append(entry.display);
                seen.insert(entry.display);
            }
        }
    }
    return result;
}

std::optional<QString> Catalogue::findNodeType(const QString& display) const
{
    for (const CatalogueEntry& entry : m_items) {
        if (entry.display == display)
            return entry.nodeType;
    }
    return std::nullopt;
}

QString formatHtml(const QString& display, bool light)
{
    const QString open = light ? QStringLiteral("<span style=\"color: #1a1a1a;\">")
                               : QStringLiteral("<span style=\"color: #FFFFFF;\">");
    const QString between = light ? QStringLiteral("</span> <span style=\"color: rgba(26, 26, 26, 0.72);\">")
                                  : QStringLiteral("</span> <span style=\"color: rgba(255, 255, 255, 0.72);\">");
    // The name runs to the first bracket and the rest must end with one: "Add (math.ops)" gives
    // "Add " and "(math.ops)". The name is trimmed because the markup between the parts brings its
    // own space. Text that does not fit is shown whole in the strong colour.
    static const QRegularExpression namePackage(QStringLiteral("^([^(]+)(\\(.+\\))$"));
    const QRegularExpressionMatch match = namePackage.match(display);
    if (!match.hasMatch())
        return open + display.toHtmlEscaped() + QStringLiteral("</span>");
    return open + match.captured(1).trimmed().toHtmlEscaped() + between + match.captured(2).toHtmlEscaped()
           + QStringLiteral("</span>");
}

} // namespace plexora::hotkeys::node_search
