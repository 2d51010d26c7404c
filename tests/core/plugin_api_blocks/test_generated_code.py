"""An extension API node in a graph converts to a call of the real function through its module."""
import contextlib
import io

from orvane_ext_plexora.core import script_bridge


def test_the_script_calls_the_real_api_function(pab, site):
    site.distribution("orvane-ext-demo", top_level="orvane_ext_demo\n", packages={"orvane_ext_demo": {
        "api.pyi": "def count_cells(image, min_area: int = 3): ...\n",
        "api.py": "def count_cells(image, min_area=3):\n    return sum(1 for v in image if v >= min_area)\n",
    }})
    cls = pab.wrap_plugin_api_blocks()[0]
    session = {"nodes": {
        "v": {"type_": "basic.variable.VAR", "name": "cells", "custom": {"var_value": "[1, 4, 5, 2]"}},
        "c": {"type_": cls.type_, "name": "count_cells", "custom": {"info": cls.info_text, "min_area": "4"}},
        "p": {"type_": "basic.print.Print", "name": "P"},
    }, "connections": [{"out": ["v", "out"], "in": ["c", "image"]}, {"out": ["c", "result"], "in": ["p", "in"]}]}
    code = script_bridge.GraphToCodeConverter().convert_session(session)
    lines = code.split("\n")
    assert "import orvane_ext_demo.api" in lines
    assert "    count_cells = orvane_ext_demo.api.count_cells(cells, min_area=4)" in lines
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        exec(compile(code, "<generated>", "exec"), {"__name__": "__generated__"})
    assert out.getvalue() == "2\n"
