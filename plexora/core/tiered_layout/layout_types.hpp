#pragma once
// Small value types shared by every part of the layered layout engine: the three text-valued
// enumerations, the module constants, points and an insertion-ordered map with the semantics of a
// Python dict (overwriting a key keeps its first position).

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plexora::layout {

/// Flow direction of the laid-out graph in the caller's frame.
enum class Direction {
    Right,  ///< layers advance towards larger caller x
    Left,   ///< layers advance towards smaller caller x (mirrored on output)
    Down,   ///< layers advance towards larger caller y (transposed)
    Up,     ///< layers advance towards smaller caller y (transposed and mirrored)
};

/// Side of a node a port sits on, in the normalised frame.
enum class PortSide {
    West,  ///< input side (x = node x)
    East,  ///< output side (x = node x + width)
};

/// Distinguishes real nodes from the dummies that layering inserts.
enum class NodeKind {
    Normal,    ///< a node of the caller
    LongEdge,  ///< zero-size waypoint of an edge spanning several layers
};

/// True when the caller's flow axis is y (DOWN, UP): width/height and x/y are exchanged.
constexpr bool isTransposed(Direction d) { return d == Direction::Down || d == Direction::Up; }
/// True when the flow runs towards decreasing caller coordinates (LEFT, UP).
constexpr bool isReversed(Direction d) { return d == Direction::Left || d == Direction::Up; }

/// The member's name, which is also its value in the Python face ("RIGHT", "WEST", ...).
std::string_view toText(Direction d);
std::string_view toText(PortSide s);
std::string_view toText(NodeKind k);
/// Parse a member name; throws std::invalid_argument naming the enumeration for unknown text.
Direction directionFromText(std::string_view text);
PortSide portSideFromText(std::string_view text);
NodeKind nodeKindFromText(std::string_view text);

/// Strategy value that LayoutOptions::resolved() pins.
inline constexpr std::string_view kAuto = "AUTO";
/// Size of a node whose payload gives none, in the caller's frame.
inline constexpr double kDefaultNodeWidth = 140.0;
inline constexpr double kDefaultNodeHeight = 56.0;
/// Largest node count for which network simplex layering runs; above it longest path is used.
inline constexpr std::size_t kNetworkSimplexNodeLimit = 400;

/// A point (x, y); in the normalised frame x is the flow axis and y the cross axis.
struct Point {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Point&, const Point&) = default;
};

/// Insertion-ordered map from text keys. Assigning an existing key replaces its value in place
/// (the key keeps its first position), as a Python dict does; iteration is in insertion order.
template <typename Value>
class OrderedMap {
public:
    using Entry = std::pair<std::string, Value>;

    /// Inserts or replaces; returns the stored value.
    Value& set(const std::string& key, Value value)
    {
        auto [it, inserted] = m_index.try_emplace(key, m_entries.size());
        if (inserted)
            m_entries.emplace_back(key, std::move(value));
        else
            m_entries[it->second].second = std::move(value);
        return m_entries[it->second].second;
    }
    /// Null when absent.
    const Value* find(const std::string& key) const
    {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &m_entries[it->second].second;
    }
    Value* find(const std::string& key)
    {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &m_entries[it->second].second;
    }
    bool contains(const std::string& key) const { return m_index.count(key) != 0; }
    const Value& at(const std::string& key) const
    {
        const Value* v = find(key);
        if (!v)
            throw std::out_of_range("no entry for key '" + key + "'");
        return *v;
    }
    void reserve(std::size_t count)
    {
        m_entries.reserve(count);
        m_index.reserve(count);
    }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear()
    {
        m_entries.clear();
        m_index.clear();
    }
    auto begin() { return m_entries.begin(); }
    auto end() { return m_entries.end(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, std::size_t> m_index;  // lookup only, never iterated
};

}  // namespace plexora::layout
