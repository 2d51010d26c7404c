#!/usr/bin/env python3
"""Measures one engine's layout of one benchmark graph, the same way for every engine.

Input: the graph (common form of generate.py) and the engine's result
{"engine", "time_ms": [...], "nodes": {id: [x, y, w, h]}, "edges": {id: [[x, y], ...]}}
in a y-down frame with the flow to the right.

Metrics: median wall time, edge crossings (proper intersections of segments of different edges,
shared end points excluded; grid-bucketed, and given up past a work budget), total edge length,
bends (interior points where the direction changes), drawing area (bounding box of nodes and
routes), edges against the flow (target centre left of source centre), node-node overlaps and
edges without a route (drawn as a straight line between the node centres for the counts).
"""
import json
import math
import statistics
import sys

CELL = 400.0
PAIR_BUDGET = 40_000_000


def _segments(graph, result):
    nodes = result["nodes"]
    segments = []
    missing = 0
    for k, e in enumerate(graph["edges"]):
        if e["s"] == e["t"] or e["s"] not in nodes or e["t"] not in nodes:
            continue
        points = result["edges"].get(e["id"])
        if not points or len(points) < 2:
            missing += 1
            s, t = nodes[e["s"]], nodes[e["t"]]
            points = [[s[0] + s[2] / 2, s[1] + s[3] / 2], [t[0] + t[2] / 2, t[1] + t[3] / 2]]
        for a, b in zip(points, points[1:]):
            if a != b:
                segments.append((k, a[0], a[1], b[0], b[1]))
    return segments, missing


def _orient(ax, ay, bx, by, cx, cy):
    v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)
    return 0 if abs(v) < 1e-9 else (1 if v > 0 else -1)


def _proper_cross(s, t):
    _, ax, ay, bx, by = s
    _, cx, cy, dx, dy = t
    shared = {(ax, ay), (bx, by)} & {(cx, cy), (dx, dy)}
    if shared:
        return False
    o1 = _orient(ax, ay, bx, by, cx, cy)
    o2 = _orient(ax, ay, bx, by, dx, dy)
    o3 = _orient(cx, cy, dx, dy, ax, ay)
    o4 = _orient(cx, cy, dx, dy, bx, by)
    return o1 * o2 < 0 and o3 * o4 < 0


def crossings(segments):
    """Proper crossings between segments of different edges, or None past the work budget."""
    buckets = {}
    for i, (_, ax, ay, bx, by) in enumerate(segments):
        for gx in range(int(min(ax, bx) // CELL), int(max(ax, bx) // CELL) + 1):
            for gy in range(int(min(ay, by) // CELL), int(max(ay, by) // CELL) + 1):
                buckets.setdefault((gx, gy), []).append(i)
    work = sum(len(b) * (len(b) - 1) // 2 for b in buckets.values())
    if work > PAIR_BUDGET:
        return None
    found = set()
    for members in buckets.values():
        for x in range(len(members)):
            s = segments[members[x]]
            for y in range(x + 1, len(members)):
                t = segments[members[y]]
                if s[0] == t[0]:
                    continue
                pair = (members[x], members[y])
                if pair not in found and _proper_cross(s, t):
                    found.add(pair)
    return len(found)


def _bends(points):
    count = 0
    for a, b, c in zip(points, points[1:], points[2:]):
        if _orient(a[0], a[1], b[0], b[1], c[0], c[1]) != 0:
            count += 1
    return count


def _overlaps(boxes):
    boxes = sorted(boxes)
    count = 0
    active = []
    for x, y, w, h in boxes:
        active = [b for b in active if b[0] + b[2] > x + 1e-6]
        count += sum(1 for b in active if b[1] < y + h - 1e-6 and y < b[1] + b[3] - 1e-6)
        active.append((x, y, w, h))
    return count


def evaluate(graph, result):
    nodes = result["nodes"]
    segments, missing = _segments(graph, result)
    length = sum(math.hypot(bx - ax, by - ay) for _, ax, ay, bx, by in segments)
    bends = sum(_bends(p) for p in result["edges"].values())
    xs = [v for b in nodes.values() for v in (b[0], b[0] + b[2])]
    ys = [v for b in nodes.values() for v in (b[1], b[1] + b[3])]
    for points in result["edges"].values():
        xs += [p[0] for p in points]
        ys += [p[1] for p in points]
    area = (max(xs) - min(xs)) * (max(ys) - min(ys)) if xs else 0.0
    against = 0
    for e in graph["edges"]:
        if e["s"] == e["t"] or e["s"] not in nodes or e["t"] not in nodes:
            continue
        s, t = nodes[e["s"]], nodes[e["t"]]
        if t[0] + t[2] / 2 < s[0] + s[2] / 2:
            against += 1
    return {
        "engine": result["engine"],
        "time_ms": statistics.median(result["time_ms"]),
        "crossings": crossings(segments),
        "length": length,
        "bends": bends,
        "area": area,
        "against_flow": against,
        "overlaps": _overlaps([tuple(b) for b in nodes.values()]),
        "no_route": missing,
        "positioned": len(nodes),
    }


if __name__ == "__main__":
    print(json.dumps(evaluate(json.load(open(sys.argv[1])), json.load(open(sys.argv[2]))), indent=1))
