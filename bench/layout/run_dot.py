#!/usr/bin/env python3
"""Lays out one benchmark graph with Graphviz dot and writes the evaluator's form.

    run_dot.py <graph.json> <result.json> [polyline|ortho] [runs]

Same geometry as the other engines: left to right, fixed-size boxes, 30 between nodes of a rank,
60 between ranks. Time per run is the wall time of one dot process minus that of a process on an
empty graph (start-up), measured the same number of times. dot -Tplain gives inches with y up;
points are converted to units (x 72) and y flipped so that y grows downwards.
"""
import json
import subprocess
import sys
import time

INCH = 72.0


def dot_source(graph, splines):
    lines = ["digraph G {",
             f"  graph [rankdir=LR, nodesep={30 / INCH:.4f}, ranksep={60 / INCH:.4f}, splines={splines}];",
             "  node [shape=box, fixedsize=true, label=\"\"];"]
    for n in graph["nodes"]:
        lines.append(f'  "{n["id"]}" [width={n["w"] / INCH:.4f}, height={n["h"] / INCH:.4f}];')
    for e in graph["edges"]:
        lines.append(f'  "{e["s"]}" -> "{e["t"]}" [id="{e["id"]}"];')
    lines.append("}")
    return "\n".join(lines)


def run(source):
    start = time.perf_counter()
    out = subprocess.run(["dot", "-Tplain"], input=source, capture_output=True, text=True,
                         check=True).stdout
    return time.perf_counter() - start, out


def parse_plain(text, graph):
    height = 0.0
    nodes = {}
    edge_points = []
    for line in text.splitlines():
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "graph":
            height = float(parts[3]) * INCH
        elif parts[0] == "node":
            name = parts[1].strip('"')
            x, y, w, h = (float(v) * INCH for v in parts[2:6])
            nodes[name] = [x - w / 2, height - y - h / 2, w, h]
        elif parts[0] == "edge":
            count = int(parts[3])
            coords = [float(v) * INCH for v in parts[4:4 + 2 * count]]
            points = [[coords[i], height - coords[i + 1]] for i in range(0, len(coords), 2)]
            edge_points.append((parts[1].strip('"'), parts[2].strip('"'), points))
    # -Tplain lists edges grouped by tail node; parallel edges keep their input order, so the
    # ids come back through a queue per (tail, head) pair.
    queues = {}
    for e in graph["edges"]:
        queues.setdefault((e["s"], e["t"]), []).append(e["id"])
    edges = {}
    for tail, head, points in edge_points:
        queue = queues.get((tail, head))
        if queue:
            edges[queue.pop(0)] = points
    return nodes, edges


def main():
    graph = json.load(open(sys.argv[1]))
    splines = sys.argv[3] if len(sys.argv) > 3 else "polyline"
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    source = dot_source(graph, splines)
    empty = "digraph G {}"
    times = []
    text = ""
    for _ in range(runs):
        base, _ = run(empty)
        elapsed, text = run(source)
        times.append(max(0.0, elapsed - base) * 1000.0)
    nodes, edges = parse_plain(text, graph)
    json.dump({"engine": f"dot-{splines}", "time_ms": times, "nodes": nodes, "edges": edges},
              open(sys.argv[2], "w"))


if __name__ == "__main__":
    main()
