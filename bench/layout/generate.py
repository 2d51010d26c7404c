#!/usr/bin/env python3
"""Graph families for the layout benchmark, written as one common JSON form.

{"family": str, "size": int, "seed": int,
 "nodes": [{"id": str, "w": float, "h": float, "ports_in": int, "ports_out": int}],
 "edges": [{"id": str, "s": str, "t": str, "sp": int, "tp": int}]}

Every family is seeded, so the same call always writes the same graphs. Node ids are "n<i>".
"""
import argparse
import json
import pathlib
import random

DEFAULT_W, DEFAULT_H = 140.0, 56.0


def _graph(family, size, seed, nodes, edges):
    return {"family": family, "size": size, "seed": seed, "nodes": nodes, "edges": edges}


def _plain_nodes(n):
    return [{"id": f"n{i}", "w": DEFAULT_W, "h": DEFAULT_H, "ports_in": 0, "ports_out": 0}
            for i in range(n)]


def _edges(pairs):
    return [{"id": f"e{k}", "s": f"n{s}", "t": f"n{t}", "sp": 0, "tp": 0}
            for k, (s, t) in enumerate(pairs)]


def layered_dag(n, rng):
    """Random layered DAG: 10-100 layers, about 1.5 edges per node, a fifth of them long."""
    layers = max(2, min(100, max(10, n // 20)))
    layer_of = sorted(rng.randrange(layers) for _ in range(n))
    by_layer = {}
    for node, layer in enumerate(layer_of):
        by_layer.setdefault(layer, []).append(node)
    used = sorted(by_layer)
    pairs = []
    for _ in range(int(1.5 * n)):
        li = rng.randrange(len(used) - 1)
        span = 1 if rng.random() >= 0.2 else rng.randint(2, 4)
        lj = min(len(used) - 1, li + span)
        pairs.append((rng.choice(by_layer[used[li]]), rng.choice(by_layer[used[lj]])))
    return _plain_nodes(n), _edges(pairs)


def random_dag(n, rng, back_fraction=0.0):
    """DAG on a random topological order, 2 edges per node to nodes at most 30 places later;
    with back_fraction, that share of edges points backwards (cycles)."""
    order = list(range(n))
    rng.shuffle(order)
    pairs = []
    for _ in range(2 * n):
        i = rng.randrange(n - 1)
        j = min(n - 1, i + rng.randint(1, 30))
        s, t = order[i], order[j]
        if rng.random() < back_fraction:
            s, t = t, s
        pairs.append((s, t))
    return _plain_nodes(n), _edges(pairs)


def fan(n, rng):
    """One source to k = n - 2 middle nodes to one sink."""
    k = n - 2
    pairs = [(0, 1 + i) for i in range(k)] + [(1 + i, n - 1) for i in range(k)]
    return _plain_nodes(n), _edges(pairs)


def chain(n, rng):
    """A chain with a skip edge from every third node to the node seven places on."""
    pairs = [(i, i + 1) for i in range(n - 1)]
    pairs += [(i, min(i + 7, n - 1)) for i in range(0, n, 3)]
    return _plain_nodes(n), _edges(pairs)


def series_parallel(n, rng):
    """Series-parallel: start from s -> t and replace random edges by a series or a parallel
    composition through a new node until n nodes exist."""
    pairs = [(0, 1)]
    count = 2
    while count < n:
        k = rng.randrange(len(pairs))
        s, t = pairs[k]
        m = count
        count += 1
        if rng.random() < 0.5:
            pairs[k] = (s, m)
            pairs.append((m, t))
        else:
            pairs.append((s, m))
            pairs.append((m, t))
    return _plain_nodes(n), _edges(pairs)


def with_ports(n, rng):
    """Canvas-like: sizes 100-260 x 40-200, 1-6 ports per side, about 1.3 edges per node to
    nearby nodes, 5% of them backwards."""
    nodes = [{"id": f"n{i}", "w": float(rng.randint(100, 260)), "h": float(rng.randint(40, 200)),
              "ports_in": rng.randint(1, 6), "ports_out": rng.randint(1, 6)} for i in range(n)]
    edges = []
    for k in range(int(1.3 * n)):
        i = rng.randrange(n - 1)
        j = min(n - 1, i + rng.randint(1, 12))
        if rng.random() < 0.05:
            i, j = j, i
        edges.append({"id": f"e{k}", "s": f"n{i}", "t": f"n{j}",
                      "sp": rng.randrange(nodes[i]["ports_out"]),
                      "tp": rng.randrange(nodes[j]["ports_in"])})
    return nodes, edges


FAMILIES = {
    "layered": layered_dag,
    "dag": lambda n, rng: random_dag(n, rng),
    "cyclic": lambda n, rng: random_dag(n, rng, back_fraction=0.05),
    "fan": fan,
    "chain": chain,
    "series_parallel": series_parallel,
    "ports": with_ports,
}


def shuffled(graph, seed):
    """The same graph handed over in another order: nodes and edges shuffled, node ids renamed
    (ids name nodes in the order they were made)."""
    rng = random.Random(f"shuffled-{seed}")
    nodes = [dict(n) for n in graph["nodes"]]
    edges = [dict(e) for e in graph["edges"]]
    rng.shuffle(nodes)
    rng.shuffle(edges)
    names = {n["id"]: f"m{k}" for k, n in enumerate(nodes)}
    rng.shuffle(nodes)
    for n in nodes:
        n["id"] = names[n["id"]]
    for e in edges:
        e["s"], e["t"] = names.get(e["s"], e["s"]), names.get(e["t"], e["t"])
    return dict(graph, nodes=nodes, edges=edges, order="shuffled")


def generate(family, size, seed):
    rng = random.Random(f"{family}/{size}/{seed}")
    nodes, edges = FAMILIES[family](size, rng)
    return _graph(family, size, seed, nodes, edges)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", type=pathlib.Path)
    parser.add_argument("--sizes", type=int, nargs="+", default=[100, 1000, 10000])
    parser.add_argument("--families", nargs="+", default=list(FAMILIES))
    parser.add_argument("--seeds", type=int, default=1)
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)
    for family in args.families:
        for size in args.sizes:
            for seed in range(args.seeds):
                path = args.out / f"{family}-{size}-{seed}.json"
                path.write_text(json.dumps(generate(family, size, seed)))
                print(path)


if __name__ == "__main__":
    main()
