"""A wrapped call with values on *args, as a node of the real window (`orvane --run`): the parameter
declared before *args goes by position, so the node computes what the plain call and the generated
script compute."""

import json

HOST = r'''
import json, os, sys
import numpy as np
from orvane_ext_plexora.core.library_binder import LibraryBinder

IMAGE = np.arange(4 * 5 * 3, dtype=np.float64).reshape(4, 5, 3) % 7
WEIGHTS = np.array([0.114, 0.587, 0.299])
binder = LibraryBinder("numpy", "numpy.functions", ["^(einsum|array)$"], [], 1000, None)
types = {t.split(".")[-2]: t for t in plexora.register_node_classes(binder.get_node_classes())}

image = plexora.add_node(types["array"], 0, 0)
plexora.set_node_property(image, "object", repr(IMAGE.tolist()))
weights = plexora.add_node(types["array"], 0, 300)
plexora.set_node_property(weights, "object", repr(WEIGHTS.tolist()))
einsum = plexora.add_node(types["einsum"], 400, 0)
plexora.set_node_property(einsum, "subscripts", "hwc,c->hw")
plexora.connect(image, "result", einsum, "*args")
plexora.connect(weights, "result", einsum, "*args")
for node in (image, weights, einsum):
    plexora.run_node(node)

captured = {}
def watch(frame, event, arg):
    if event == "return" and frame.f_code.co_name == "main" and frame.f_code.co_filename == "<script>":
        captured.update(frame.f_locals)
code = plexora.generated_code()
sys.setprofile(watch)
exec(compile(code, "<script>", "exec"), {"__name__": "__main__"})
sys.setprofile(None)

expected = np.einsum("hwc,c->hw", IMAGE, WEIGHTS)
node_value = plexora.output_value(einsum, "result")
report = {
    "status": plexora.node_status(einsum),
    "message": plexora.node_message(einsum)[:500],
    "node_equal": isinstance(node_value, np.ndarray) and np.array_equal(node_value, expected),
    "script_equal": np.array_equal(captured.get("einsum"), expected),
    "code": code,
}
with open(os.path.join(os.environ["HOME"], "report.json"), "w") as out:
    json.dump(report, out)
'''


def test_einsum_with_arrays_on_args_computes_as_the_plain_call(tmp_path, run_host):
    host = run_host(HOST)
    assert host.returncode == 0, host.stderr[-3000:]
    report = json.loads((tmp_path / "report.json").read_text())
    assert report["status"] == "valid", report["message"]
    assert report["node_equal"]
    assert report["script_equal"], report["code"]
