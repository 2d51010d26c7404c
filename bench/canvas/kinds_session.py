"""Run in the host program by compare_kinds.py: one node of every kind (the built-ins and a few
numpy, OpenCV and scipy functions) in view and one far outside it (never drawn), saved to
$OUT.1.json, loaded, and saved again to $OUT.2.json."""

import json, os
from orvane_ext_plexora.core.library_binder import LibraryBinder
extra = []
for lib, base, pats in [("numpy", "numpy.functions", ["^(transpose|linspace|clip)$"]), ("cv2", "cv2.functions", ["^(GaussianBlur|threshold|imread|resize)$"]),
                        ("scipy.ndimage", "scipy.ndimage.functions", ["^gaussian_filter$"])]:
    extra += plexora.register_node_classes(LibraryBinder(lib, base, pats, [], 1000, None).get_node_classes())
kinds = [t for t in plexora.node_types() if t != "basic.ifelsemerge.IfElseMerge"]
for i, t in enumerate(sorted(kinds)):
    plexora.add_node(t, (i % 8) * 400.0, (i // 8) * 400.0)          # drawn (in view after fit)
    plexora.add_node(t, 90000 + (i % 8) * 400.0, 90000 + (i // 8) * 400.0)   # never drawn
out = os.environ["OUT"]
plexora.save_session(out + ".1.json")
plexora.load_session(out + ".1.json")
plexora.save_session(out + ".2.json")
