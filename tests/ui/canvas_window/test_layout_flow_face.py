"""The layered layout in the host, on real nodes: every pipe runs with the flow (against it for
Layout Upstream), however the graph was built. Random graphs of the built-in kinds and a numpy
function are made node by node in random orders, loaded from sessions whose nodes are stored in a
shuffled order, pasted and duplicated; each is laid out by the window's `auto_layout` and by the layout
commands, horizontally and vertically, whole and as a random selection. The same graph gets the
same layers and the same order inside them every time; with cycles, every pipe that lies on none
still runs with the flow."""

import textwrap

SCRIPT = textwrap.dedent('''
    import json, os, random
    from orvane_ext_plexora.core.library_binder import LibraryBinder

    home = os.environ["HOME"]
    [add_type] = plexora.register_node_classes(
        LibraryBinder("numpy", "numpy.functions", ["^add$"], [], 10, None).get_node_classes())

    # kind -> (type, inputs, outputs); an If-Else brings its end node ("end") with it.
    KINDS = {
        "var": ("basic.variable.VAR", [], ["out"]),
        "print": ("basic.print.Print", ["in"], []),
        "unpack": ("basic.unpack.Unpack", ["in"], ["out_0", "out_1", "out_2"]),
        "kwargs": ("basic.kwargs.Kwargs", ["arg_1", "arg_2"], ["out"]),
        "ifelse": ("basic.ifelse.IfElse", ["x"], ["branch 0", "branch 1"]),
        "end": ("basic.ifelsemerge.IfElseMerge", ["branch 0", "branch 1"], ["out"]),
        "loop": ("basic.forloop.ForLoop", ["start", "end", "step", "iterable"], ["current", "index", "done"]),
        "collector": ("basic.forloopcollector.ForLoopCollector", ["item", "trigger"], ["result"]),
        "add": (add_type, ["x1", "x2"], ["result"]),
    }
    TYPES = {type_: kind for kind, (type_, _, _) in KINDS.items()}

    def random_graph(rng, count, back=0):
        """Logical nodes (kinds) and pipes (source, output, target, input) of a DAG whose
        pipes run from lower to higher index, and `back` pipes the other way that close cycles;
        every input takes at most one pipe."""
        kinds = []
        while len(kinds) < count:
            kind = rng.choice([k for k in KINDS if k != "end"])
            kinds.append(kind)
            if kind == "ifelse":
                kinds.append("end")
        pipes = []
        for target, kind in enumerate(kinds):
            for port in KINDS[kind][1]:
                sources = [(s, out) for s in range(target) for out in KINDS[kinds[s]][2]]
                if sources and rng.random() < 0.7:
                    source, out = rng.choice(sources)
                    pipes.append((source, out, target, port))
        free = [(t, port) for t, kind in enumerate(kinds) for port in KINDS[kind][1]
                if not any(p[2] == t and p[3] == port for p in pipes)]
        for target, port in rng.sample(free, min(back, len(free))):
            sources = [(s, out) for s in range(target + 1, len(kinds)) for out in KINDS[kinds[s]][2]]
            if sources:
                source, out = rng.choice(sources)
                pipes.append((source, out, target, port))
        return kinds, pipes

    def clear():
        for node in plexora.node_ids():
            if node in plexora.node_ids():
                plexora.delete_node(node)

    def build(kinds, pipes, rng):
        """Makes the graph in a random order at random places; returns logical index -> id."""
        clear()
        ids = {}
        order = [i for i, kind in enumerate(kinds) if kind != "end"]
        rng.shuffle(order)
        for i in order:
            before = set(plexora.node_ids())
            ids[i] = plexora.add_node(KINDS[kinds[i]][0], rng.randrange(-900, 900), rng.randrange(-700, 700))
            if kinds[i] == "ifelse":
                [ids[i + 1]] = set(plexora.node_ids()) - before - {ids[i]}
            if kinds[i] == "kwargs":
                plexora.press_button(ids[i], "Add")
                plexora.press_button(ids[i], "Add")
        shuffled = list(pipes)
        rng.shuffle(shuffled)
        for source, out, target, port in shuffled:
            plexora.connect(ids[source], out, ids[target], port)
        return ids

    def session():
        path = os.path.join(home, "graph.json")
        plexora.save_session(path)
        with open(path) as file:
            return json.load(file)

    def picture(horizontal, downstream, only=None):
        """The layout without names: each node by kind, layer and rank in its layer; each pipe
        by its ends and ports. Also checks that every pipe on no cycle runs one way along the
        flow: downstream with it, upstream against it."""
        stored = session()
        nodes = {i: n for i, n in stored["nodes"].items()
                 if n["type_"] in TYPES and (only is None or i in only)}
        def centre(i, axis):
            x, y = plexora.node_position(i)
            return (x + nodes[i]["width"] / 2.0, y + nodes[i]["height"] / 2.0)[axis]
        flow = {i: round(centre(i, 0 if horizontal else 1)) for i in nodes}
        cross = {i: centre(i, 1 if horizontal else 0) for i in nodes}
        layers = sorted(set(flow.values()))
        mark = {}
        for i in nodes:
            layer = [j for j in nodes if flow[j] == flow[i]]
            mark[i] = (TYPES[nodes[i]["type_"]], layers.index(flow[i]),
                       sorted(cross[j] for j in layer).index(cross[i]))
        links = [(p["out"][0], p["in"][0]) for p in stored["connections"]
                 if p["out"][0] in nodes and p["in"][0] in nodes]
        def reaches(start, goal):
            seen, todo = {start}, [start]
            while todo:
                here = todo.pop()
                for a, b in links:
                    if a == here and b not in seen:
                        seen.add(b)
                        todo.append(b)
            return goal in seen
        pipes = []
        for pipe in stored["connections"]:
            (source, out), (target, port) = pipe["out"], pipe["in"]
            if source in nodes and target in nodes:
                pipes.append((mark[source], out, mark[target], port))
                if not reaches(target, source):
                    assert (mark[source][1] < mark[target][1]) == downstream, (mark[source], mark[target])
        return sorted(mark.values()), sorted(pipes)

    MODES = [("layout_h_mode", "layout_graph_down"), ("layout_h_mode", "layout_graph_up"),
             ("layout_v_mode", "layout_graph_down"), ("layout_v_mode", "layout_graph_up")]

    def every_mode():
        """Pictures of Layout Downstream and Upstream in both directions, and of auto_layout."""
        shown = {}
        for direction, command in MODES:
            plexora.run_command(direction)
            plexora.run_command("clear_node_selection")
            plexora.run_command(command)
            shown[direction, command] = picture(direction == "layout_h_mode", command == "layout_graph_down")
        plexora.run_command("layout_h_mode")
        plexora.auto_layout()
        shown["auto_layout"] = picture(True, True)
        return shown

    def selected_layout(ids, chosen):
        plexora.run_command("layout_h_mode")
        plexora.run_command("clear_node_selection")
        for i in chosen:
            plexora.set_node_property(ids[i], "selected", True)
        others = {n: plexora.node_position(n) for n in plexora.node_ids() if n not in {ids[i] for i in chosen}}
        plexora.run_command("layout_graph_down")
        assert {n: plexora.node_position(n) for n in others} == others, "an unselected node moved"
        return picture(True, True, only={ids[i] for i in chosen})

    # The issue's two nodes: Print made first, then VAR, VAR -> Print.
    for direction, axis in (("layout_h_mode", 0), ("layout_v_mode", 1)):
        clear()
        shown = plexora.add_node("basic.print.Print", 0, 0)
        var = plexora.add_node("basic.variable.VAR", 400, 400)
        plexora.connect(var, "out", shown, "in")
        plexora.run_command(direction)
        plexora.run_command("clear_node_selection")
        plexora.run_command("layout_graph_down")
        assert plexora.node_position(var)[axis] < plexora.node_position(shown)[axis], direction
        plexora.run_command("layout_h_mode")
        plexora.auto_layout()
        assert plexora.node_position(var)[0] < plexora.node_position(shown)[0]

    for seed in range(12):
        rng = random.Random(seed)
        # Every fourth graph has pipes back that close cycles.
        kinds, pipes = random_graph(rng, rng.randrange(2, 18), back=2 if seed % 4 == 3 else 0)
        where = "seed %d: %s" % (seed, kinds)
        ids = build(kinds, pipes, rng)
        expected = every_mode()
        # A selection that is not empty: an empty one lays out every node.
        chosen = [i for i in range(len(kinds)) if rng.random() < 0.6] or [0]
        expected_selection = selected_layout(ids, chosen)

        # The same graph made in another order.
        ids = build(kinds, pipes, rng)
        assert every_mode() == expected, where + ", made in another order"
        assert selected_layout(ids, chosen) == expected_selection, where + ", selection"

        # Loaded from a session that stores its nodes in a shuffled order.
        stored = session()
        nodes = list(stored["nodes"].items())
        rng.shuffle(nodes)
        stored["nodes"] = dict(nodes)
        path = os.path.join(home, "shuffled.json")
        with open(path, "w") as file:
            json.dump(stored, file)
        plexora.load_session(path)
        assert every_mode() == expected, where + ", loaded"

        # Pasted: copied, deleted, pasted back.
        plexora.run_command("select_all_nodes")
        plexora.run_command("copy_nodes")
        clear()
        plexora.run_command("paste_nodes")
        assert every_mode() == expected, where + ", pasted"

        # Duplicated: two copies side by side, each along its pipes.
        plexora.run_command("select_all_nodes")
        plexora.run_command("duplicate_nodes")
        assert len(plexora.node_ids()) == 2 * len(kinds), where
        every_mode()
        for node in plexora.node_ids()[len(kinds):]:
            if node in plexora.node_ids():
                plexora.delete_node(node)
        assert every_mode() == expected, where + ", after the copies were deleted"

        # A backdrop around part of the graph is re-wrapped, never laid out.
        backdrop = plexora.add_node("basic.backdrop.GroupingNode", -2000, -2000)
        assert every_mode() == expected, where + ", with a backdrop"
        assert plexora.node_position(backdrop) == (-2000.0, -2000.0)
''')


def test_every_pipe_runs_with_the_flow_and_a_graph_lays_out_alike_however_it_was_built(run_host):
    result = run_host(SCRIPT)
    assert result.returncode == 0, result.stderr
