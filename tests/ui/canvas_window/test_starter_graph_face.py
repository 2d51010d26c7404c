"""The host seeds a new editor window with the starter graph through the window's Python face."""

SCRIPT = '''
plexora.setupInitalPlexo()
ids = plexora.node_ids()
assert [plexora.node_type(i) for i in ids] == ["basic.variable.VAR"] * 2, ids
assert [plexora.node_property(i, "name") for i in ids] == ["Variable 1", "Variable 2"]
assert plexora.node_position(ids[0]) != plexora.node_position(ids[1])
'''


def test_the_starter_graph_holds_two_variables_laid_out(run_host):
    result = run_host(SCRIPT)
    assert result.returncode == 0, result.stderr
