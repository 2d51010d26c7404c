/*
 * Keeps one route per pipe key with the end-node positions it was made for, and forgets it once a
 * lookup finds either end moved.
 */
#include "core/wire_paths/route_store.hpp"

#include <cmath>

namespace plexora::wires {

bool closeTo(Point a, Point b, double tol)
{
    // Written so that a NaN on either side fails both comparisons.
    return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol;
}

void RouteStore::put(const PipeKey& key, std::vector<Point> points, Point srcPos, Point dstPos)
{
    // Fewer than two points make no line. The old route goes too, so storing an empty list works
    // like discard.
    if (points.size() < 2) {
        m_routes.erase(key);
        return;
    }
    m_routes[key] = StoredRoute{std::move(points), srcPos, dstPos};
}

std::optional<std::vector<Point>> RouteStore::getIfValid(const PipeKey& key, Point srcPos, Point dstPos)
{
    const auto it = m_routes.find(key);
    if (it == m_routes.end())
        return std::nullopt;
    if (!closeTo(it->second.src_pos, srcPos) || !closeTo(it->second.dst_pos, dstPos)) {
        // Moving the node back does not revive the route; it has to be stored again.
        m_routes.erase(it);
        return std::nullopt;
    }
    return it->second.points;
}

void RouteStore::discard(const PipeKey& key) { m_routes.erase(key); }

void RouteStore::clear() { m_routes.clear(); }

void RouteStore::replaceAll(const std::vector<std::pair<PipeKey, StoredRoute>>& routes)
{
    // Filled aside and then swapped in, so an exception while copying leaves the current routes
    // untouched. For a repeated key the last entry wins.
    std::map<PipeKey, StoredRoute> replacement;
    for (const auto& [key, route] : routes)
        replacement.insert_or_assign(key, route);
    m_routes.swap(replacement);
}

RouteStore& store()
{
    static RouteStore instance;
    return instance;
}

} // namespace plexora::wires
