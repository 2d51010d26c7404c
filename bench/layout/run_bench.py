#!/usr/bin/env python3
"""Side-by-side layout benchmark: the engine against Graphviz dot, elkjs and dagre.

    python3.11 bench/layout/run_bench.py --build build [--sizes 100 1000 10000] [--jobs 3]

1. Installs the peer engines from package-lock.json into bench/layout/node_modules (npm ci) when
   they are missing; dot comes from Debian's graphviz package.
2. Writes the graph families of generate.py into <out>/graphs.
3. Runs every engine on every graph in its own process under /usr/bin/time (peak RSS), pinned to
   one core, with a timeout; a run past it is reported as DNF.
4. Measures every result with evaluate.py and writes results.md (table), results.png (plot) and
   results.json next to this script (or into --report).

Every graph also runs handed over in another order (generate.shuffled: nodes and edges shuffled,
node ids renamed), the "shuffled" rows, so that a result that depends on the order shows.

Not run by ctest: it takes minutes and needs the built layout_runner.
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import platform
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import evaluate  # noqa: E402
import generate  # noqa: E402

ENGINES = ["plexora", "plexora-polyline", "dot", "elk", "dagre"]


def command(engine, build, graph, result, runs, warmups):
    runner = str(build / "bench" / "layout_runner")
    if engine == "plexora":
        return [runner, str(graph), str(result), "ORTHOGONAL", str(runs), str(warmups)]
    if engine == "plexora-polyline":
        return [runner, str(graph), str(result), "POLYLINE", str(runs), str(warmups)]
    if engine == "dot":
        return [sys.executable, str(HERE / "run_dot.py"), str(graph), str(result), "polyline", str(runs)]
    return ["node", str(HERE / "run_js.cjs"), engine, str(graph), str(result), str(runs), str(warmups)]


def run_one(job):
    engine, build, graph_path, out, timeout, runs, warmups, core = job
    result_path = out / "results" / f"{engine}-{graph_path.stem}.json"
    rss_path = out / "results" / f"{engine}-{graph_path.stem}.rss"
    cmd = ["/usr/bin/time", "-f", "%M", "-o", str(rss_path), "timeout", str(timeout)]
    cmd += ["taskset", "-c", str(core)] if core is not None else []
    cmd += command(engine, build, graph_path, result_path, runs, warmups)
    started = time.perf_counter()
    proc = subprocess.run(cmd, capture_output=True, text=True)
    row = {"engine": engine, "graph": graph_path.stem, "wall_s": time.perf_counter() - started}
    if proc.returncode != 0 or not result_path.exists():
        row["status"] = "DNF" if proc.returncode in (124, 137) else f"failed ({proc.returncode})"
        row["error"] = proc.stderr[-400:]
        return row
    graph = json.loads(graph_path.read_text())
    row.update(evaluate.evaluate(graph, json.loads(result_path.read_text())))
    row["engine"] = engine
    row["status"] = "ok"
    try:
        row["rss_mb"] = int(rss_path.read_text().split()[-1]) / 1024.0
    except (OSError, ValueError, IndexError):
        row["rss_mb"] = None
    return row


def split_stem(stem):
    """(family, size, order) of a graph file's stem "<family>-<size>-<seed>[s]"."""
    family, size, variant = stem.rsplit("-", 2)
    return family, size, "shuffled" if variant.endswith("s") else "given"


def fmt(value, digits=0):
    if value is None:
        return "-"
    if isinstance(value, float):
        return f"{value:,.{digits}f}"
    return f"{value:,}"


def write_table(rows, meta, path):
    lines = ["# Layout benchmark", "",
             f"Machine: {meta['cpu']}, {meta['cores']} cores; one core per run (taskset), "
             f"{meta['jobs']} runs side by side. Date: {meta['date']}.",
             f"Engines: this engine (orthogonal routing, defaults; and POLYLINE), Graphviz dot "
             f"{meta['dot']} (splines=polyline, process time minus an empty-graph run), elkjs "
             f"{meta['elkjs']} (layered, ORTHOGONAL, thoroughness 7, FIXED_ORDER ports), "
             f"@dagrejs/dagre {meta['dagre']} (no ports). Nodes as given (140 x 56 unless the "
             "family says otherwise), node gap 30, layer gap 60, left to right.",
             f"Time: median in-process wall time of {meta['runs_small']} runs at 100 nodes and "
             "1 run from 1,000 on, after one untimed warm-up run up to 1,000 nodes (none at "
             f"10,000); timeout {meta['timeout']} s per engine process "
             "(DNF). RSS: peak resident size of the whole process (node's own runtime included "
             "for elk and dagre).",
             "Quality, measured alike for all: crossings = proper intersections of segments of "
             "different edges (shared end points excluded; '-' where the count passed the work "
             "budget); length = total polyline length; bends = interior direction changes; "
             "area = bounding box of nodes and routes (million units^2); against = edges whose "
             "target centre lies left of the source centre; overlaps = overlapping node pairs; "
             "no route = edges the engine gives no route (this engine's edges reversed to break "
             "a cycle; counted as straight lines). Order: given = nodes and edges as generated; "
             "shuffled = the same graph with its nodes and edges shuffled and its node ids renamed."
             + (f" Rows of the engines not run this time are kept from the run of {meta['merged_from']}."
                if meta.get("merged_from") else ""), "",
             "| family | n | engine | order | time ms | RSS MB | crossings | length | bends | area | "
             "against | overlaps | no route |",
             "|---|---:|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for r in rows:
        family, size, order = split_stem(r["graph"])
        if r["status"] != "ok":
            lines.append(f"| {family} | {size} | {r['engine']} | {order} | {r['status']} | | | | | | | | |")
            continue
        lines.append(" | ".join([
            f"| {family}", size, r["engine"], order, fmt(r["time_ms"], 1), fmt(r["rss_mb"], 0),
            fmt(r["crossings"]), fmt(r["length"], 0), fmt(r["bends"]), fmt(r["area"] / 1e6, 1),
            fmt(r["against_flow"]), fmt(r["overlaps"]), fmt(r["no_route"]) + " |"]))
    path.write_text("\n".join(lines) + "\n")


def write_plot(rows, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    rows = [r for r in rows if split_stem(r["graph"])[2] == "given"]
    families = sorted({split_stem(r["graph"])[0] for r in rows})
    fig, axes = plt.subplots(2, len(families), figsize=(3.2 * len(families), 6.4), squeeze=False)
    for col, family in enumerate(families):
        for engine in ENGINES:
            pts = sorted((int(split_stem(r["graph"])[1]), r) for r in rows
                         if r["engine"] == engine and r["graph"].startswith(family + "-")
                         and r["status"] == "ok")
            if not pts:
                continue
            axes[0][col].plot([n for n, _ in pts], [r["time_ms"] for _, r in pts], "o-", label=engine)
            cpts = [(n, r["crossings"]) for n, r in pts if r["crossings"] is not None]
            if cpts:
                axes[1][col].plot([n for n, _ in cpts], [max(c, 0.5) for _, c in cpts], "o-", label=engine)
        axes[0][col].set_title(family)
        for row in (0, 1):
            axes[row][col].set_xscale("log")
            axes[row][col].set_yscale("log")
            axes[row][col].set_xlabel("nodes")
        axes[0][col].set_ylabel("time ms")
        axes[1][col].set_ylabel("crossings")
    axes[0][0].legend(fontsize=7)
    fig.tight_layout()
    fig.savefig(path, dpi=110)


def tool_version(cmd):
    try:
        return subprocess.run(cmd, capture_output=True, text=True).stderr.strip() or "?"
    except OSError:
        return "?"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=pathlib.Path, default=HERE.parent.parent / "build")
    parser.add_argument("--out", type=pathlib.Path, default=HERE / "out")
    parser.add_argument("--report", type=pathlib.Path, default=HERE)
    parser.add_argument("--sizes", type=int, nargs="+", default=[100, 1000, 10000])
    parser.add_argument("--families", nargs="+", default=list(generate.FAMILIES))
    parser.add_argument("--engines", nargs="+", default=ENGINES)
    parser.add_argument("--timeout", type=int, default=120)
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--orders", nargs="+", default=["given", "shuffled"], choices=["given", "shuffled"])
    parser.add_argument("--merge", action="store_true",
                        help="keep the rows of other engines from the report's results.json")
    args = parser.parse_args()

    if {"elk", "dagre"} & set(args.engines) and not (HERE / "node_modules").exists():
        subprocess.run(["npm", "ci", "--no-audit", "--no-fund"], cwd=HERE, check=True)
    (args.out / "graphs").mkdir(parents=True, exist_ok=True)
    (args.out / "results").mkdir(parents=True, exist_ok=True)
    graphs = []
    for family in args.families:
        for size in args.sizes:
            graph = generate.generate(family, size, 0)
            if "given" in args.orders:
                path = args.out / "graphs" / f"{family}-{size}-0.json"
                path.write_text(json.dumps(graph))
                graphs.append(path)
            if "shuffled" in args.orders:
                path = args.out / "graphs" / f"{family}-{size}-0s.json"
                path.write_text(json.dumps(generate.shuffled(graph, 0)))
                graphs.append(path)

    cores = os.cpu_count() or 1
    jobs = []
    for graph in graphs:
        size = int(split_stem(graph.stem)[1])
        for engine in args.engines:
            jobs.append((engine, args.build.resolve(), graph, args.out, args.timeout,
                         3 if size <= 100 else 1, 1 if size <= 1000 else 0))
    rows = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = [pool.submit(run_one, job + ((k % args.jobs) + 1 if cores > args.jobs else None,))
                   for k, job in enumerate(jobs)]
        for future in futures:
            row = future.result()
            print(row["graph"], row["engine"], row["status"], round(row.get("time_ms", 0), 1), flush=True)
            rows.append(row)

    graph_rank = {g.stem: k for k, g in enumerate(graphs)}
    merged_from = None
    if args.merge and (args.report / "results.json").exists():
        earlier = json.loads((args.report / "results.json").read_text())["rows"]
        for r in earlier:
            r["engine"] = "dot" if r["engine"] == "dot-polyline" else r["engine"]
        rows = [r for r in earlier if r["engine"] not in args.engines and r["graph"] in graph_rank] + rows
        earlier_meta = json.loads((args.report / "results.json").read_text())["meta"]
        merged_from = earlier_meta.get("merged_from") or earlier_meta["date"]
    engine_rank = {e: k for k, e in enumerate(ENGINES)}
    rows.sort(key=lambda r: (graph_rank.get(r["graph"], len(graph_rank)),
                             engine_rank.get(r["engine"], len(engine_rank))))

    lock = json.loads((HERE / "package-lock.json").read_text())["packages"]
    meta = {
        "cpu": next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo")
                     if l.startswith("model name")), platform.processor()),
        "cores": cores, "jobs": args.jobs, "date": time.strftime("%Y-%m-%d"),
        "dot": tool_version(["dot", "-V"]).replace("dot - graphviz version ", ""),
        "elkjs": lock["node_modules/elkjs"]["version"],
        "dagre": lock["node_modules/@dagrejs/dagre"]["version"],
        "runs_small": 3, "timeout": args.timeout, "merged_from": merged_from,
    }
    (args.report / "results.json").write_text(json.dumps({"meta": meta, "rows": rows}, indent=1))
    write_table(rows, meta, args.report / "results.md")
    write_plot(rows, args.report / "results.png")


if __name__ == "__main__":
    main()
