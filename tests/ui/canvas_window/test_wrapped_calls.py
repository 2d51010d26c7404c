"""Common library calls as nodes of the real window compute what the plain calls compute.

`wrapped_calls_host.py` places each call of its table (OpenCV, scipy.ndimage, numpy, Pillow) as a
node in the host, feeds it real images, sets only what a user would set and compares each node's
result with the plain call under the library's defaults. Here the generated script then runs on
its own in a fresh interpreter (where the package and the custom node file can be imported) and
must compute the same, passing no argument that nobody set; where the script's literal rule reads
a field otherwise on purpose, it computes what that rule gives."""

import ast
import os
import pathlib
import pickle
import subprocess

from result_equality import same

HERE = pathlib.Path(__file__).parent
HOST_SCRIPT = HERE / "wrapped_calls_host.py"

# Runs a generated script in a fresh interpreter and keeps the values its main() assigned.
RUNNER = '''
import pickle, sys

path, out = sys.argv[1], sys.argv[2]
sys.path.insert(0, sys.argv[3])
from result_equality import portable
sys.path.pop(0)
# The package and the custom node files, importable as the editor imports them.
sys.path.append(sys.argv[4])
import orvane_ext_plexora.customNodes
orvane_ext_plexora.customNodes.__path__.append(sys.argv[5])
captured = {}

def watch(frame, event, arg):
    if event == "return" and frame.f_code.co_name == "main" and frame.f_code.co_filename == path:
        captured.update(frame.f_locals)

sys.setprofile(watch)
exec(compile(open(path).read(), path, "exec"), {"__name__": "__main__"})
sys.setprofile(None)
with open(out, "wb") as f:
    pickle.dump({name: portable(value) for name, value in captured.items()}, f)
'''


def calls_in_main(code):
    """The call each assignment of main() makes, by the name it assigns."""
    main = next(node for node in ast.parse(code).body if isinstance(node, ast.FunctionDef) and node.name == "main")
    calls = {}
    for statement in main.body:
        if isinstance(statement, ast.Assign) and len(statement.targets) == 1:
            value = statement.value.body if isinstance(statement.value, ast.IfExp) else statement.value
            if isinstance(value, ast.Call):
                calls[statement.targets[0].id] = value
    return calls


def test_common_calls_as_nodes_and_in_the_script_equal_the_plain_calls(tmp_path, run_host):
    host = run_host(HOST_SCRIPT.read_text(), RESULT_EQUALITY_DIR=str(HERE))
    assert host.returncode == 0, host.stderr[-3000:]
    with open(tmp_path / "wrapped_calls.pickle", "rb") as f:
        report = pickle.load(f)
    assert len(report["results"]) >= 30
    assert report["failures"] == [], "\n".join(report["failures"])

    code = report["code"]
    calls = calls_in_main(code)
    unset = []
    for name, result in report["results"].items():
        assert name in calls, f"no call assigned to {name} in the script:\n{code}"
        call = calls[name]
        keywords = {keyword.arg for keyword in call.keywords}
        # What the user set, and what the node passes as None for the library (normalize's dst).
        given = len(result["links"]) + len(result["properties"]) + len(result["filled"])
        # A field "input_<name>" holds the parameter <name>: the call names it as the library does.
        parameters = {prop.removeprefix("input_") for prop in result["properties"]} | set(result["filled"])
        if len(call.args) + len(call.keywords) != given or not keywords <= parameters | set(result["links"]):
            unset.append(f"{name}: {ast.unparse(call)} (set: {sorted(result['links']) + result['properties']})")
    assert unset == [], "arguments nobody set:\n" + "\n".join(unset)
    # A parameter named like a property of the node itself goes under the parameter's own name.
    assert "input_" not in code, code
    assert "color=200" in ast.unparse(calls["pil_new_colour"]), code
    # Flags combined with "|" are the same expression in the script, never text.
    assert "flags=cv2.INTER_LINEAR | cv2.WARP_INVERSE_MAP" in ast.unparse(calls["warp_inverse"]), code
    assert "cv2.IMREAD_ANYDEPTH | cv2.IMREAD_ANYCOLOR" in ast.unparse(calls["imread_any"]), code
    # Built-in nodes without input are skipped, saying why, instead of failing on None; the
    # custom node's function is imported from its module.
    assert "None[" not in code and "if None" not in code, code
    assert "# Unpack: unpacked - skipped" in code and "# If-Else: chosen - skipped" in code, code
    assert "from orvane_ext_plexora.customNodes.plx_brighten import brighten" in code and "def " not in code[
        :code.index("def main(")], code
    # A session of the old form, loaded, gives the same script.
    assert report["reloaded_code"] == code

    script = tmp_path / "generated.py"
    script.write_text(code)
    runner = tmp_path / "runner.py"
    runner.write_text(RUNNER)
    values = tmp_path / "values.pickle"
    env = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    ran = subprocess.run(["/usr/bin/python3.11", str(runner), str(script), str(values), str(HERE),
                          os.environ["PLEXORA_PYTHON_DIR"], str(tmp_path / "customNodes")], cwd=tmp_path, env=env,
                         capture_output=True, text=True, timeout=240)
    assert ran.returncode == 0, ran.stderr[-3000:] + "\n" + code
    with open(values, "rb") as f:
        computed = pickle.load(f)
    differ = [name for name, result in report["results"].items()
              if not same(computed[name], result["reference"])]
    assert differ == [], f"the script computes otherwise for {differ}:\n{code}"
    # Compared by their representations, so that 42 and 42.0 differ. The script gives each variable
    # the value the node converts its text to.
    graph = {name: repr(value) for name, value in report["values"].items()}
    assert graph == {"var_empty": "None", "var_blank": "None", "var_word": "'None'", "var_number": "42",
                     "var_json": "[True, None]"}
    assert {name: repr(computed[name]) for name in graph} == graph, code
