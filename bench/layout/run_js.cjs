// Lays out one benchmark graph with a peer engine running in node and writes the evaluator's
// form (node boxes top-left, edge polylines, wall time per run).
//
//   node run_js.cjs <elk|dagre> <graph.json> <result.json> [runs] [warm-ups]
//
// `warm-ups` untimed runs (default 1, for the JIT), then `runs` timed runs; each run builds the engine's own graph
// from the common form and lays it out, as the engine's own caller would.
'use strict';
const fs = require('fs');

const [engine, input, output, runsArg, warmupsArg] = process.argv.slice(2);
const runs = Number(runsArg || 5);
const warmups = Number(warmupsArg === undefined ? 1 : warmupsArg);
const graph = JSON.parse(fs.readFileSync(input, 'utf8'));

function elkGraph() {
  const withPorts = graph.nodes.some((n) => n.ports_in > 0 || n.ports_out > 0);
  const children = graph.nodes.map((n) => {
    const child = { id: n.id, width: n.w, height: n.h };
    if (withPorts) {
      child.layoutOptions = { 'elk.portConstraints': 'FIXED_ORDER' };
      child.ports = [];
      for (let i = 0; i < n.ports_in; ++i)
        child.ports.push({ id: `${n.id}:in:${i}`, width: 1, height: 1,
                           layoutOptions: { 'elk.port.side': 'WEST', 'elk.port.index': String(i) } });
      for (let i = 0; i < n.ports_out; ++i)
        child.ports.push({ id: `${n.id}:out:${i}`, width: 1, height: 1,
                           layoutOptions: { 'elk.port.side': 'EAST', 'elk.port.index': String(i) } });
    }
    return child;
  });
  const byId = new Map(graph.nodes.map((n) => [n.id, n]));
  const end = (nodeId, side, index) => {
    const n = byId.get(nodeId);
    const count = side === 'in' ? n.ports_in : n.ports_out;
    return withPorts && count > 0 ? `${nodeId}:${side}:${Math.min(index, count - 1)}` : nodeId;
  };
  const edges = graph.edges.map((e) => ({ id: e.id, sources: [end(e.s, 'out', e.sp)],
                                          targets: [end(e.t, 'in', e.tp)] }));
  return {
    id: 'root',
    layoutOptions: {
      'elk.algorithm': 'layered',
      'elk.direction': 'RIGHT',
      'elk.spacing.nodeNode': '30',
      'elk.layered.spacing.nodeNodeBetweenLayers': '60',
      'elk.edgeRouting': 'ORTHOGONAL',
      'elk.layered.thoroughness': '7',
      'elk.padding': '[top=24,left=24,bottom=24,right=24]',
    },
    children,
    edges,
  };
}

async function runElk() {
  const ELK = require('elkjs/lib/elk.bundled.js');
  const elk = new ELK();
  const result = await elk.layout(elkGraph());
  const nodes = {};
  for (const c of result.children) nodes[c.id] = [c.x, c.y, c.width, c.height];
  const edges = {};
  for (const e of result.edges || []) {
    const points = [];
    for (const s of e.sections || []) {
      points.push([s.startPoint.x, s.startPoint.y]);
      for (const b of s.bendPoints || []) points.push([b.x, b.y]);
      points.push([s.endPoint.x, s.endPoint.y]);
    }
    edges[e.id] = points;
  }
  return { nodes, edges };
}

async function runDagre() {
  const dagre = require('@dagrejs/dagre');
  const g = new dagre.graphlib.Graph({ multigraph: true });
  g.setGraph({ rankdir: 'LR', nodesep: 30, ranksep: 60, marginx: 24, marginy: 24 });
  g.setDefaultEdgeLabel(() => ({}));
  for (const n of graph.nodes) g.setNode(n.id, { width: n.w, height: n.h });
  for (const e of graph.edges) if (e.s !== e.t) g.setEdge(e.s, e.t, {}, e.id);
  dagre.layout(g);
  const nodes = {};
  for (const id of g.nodes()) {
    const n = g.node(id);
    nodes[id] = [n.x - n.width / 2, n.y - n.height / 2, n.width, n.height];
  }
  const edges = {};
  for (const e of g.edges()) edges[e.name] = g.edge(e).points.map((p) => [p.x, p.y]);
  return { nodes, edges };
}

(async () => {
  const run = engine === 'elk' ? runElk : runDagre;
  let result = null;
  for (let i = 0; i < warmups; ++i) result = await run();
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const start = process.hrtime.bigint();
    result = await run();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  fs.writeFileSync(output, JSON.stringify({ engine, time_ms: times, ...result }));
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
