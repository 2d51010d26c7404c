#!/usr/bin/python3.11
"""Compares the sessions two builds save for every node kind: node sizes, widget values and
every other stored property (the badge icon path aside, which names the build), and each build's
session saved, loaded and saved again.

    bench/canvas/compare_kinds.py BEFORE_BUILD AFTER_BUILD
"""

import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def sessions(build):
    out = os.path.join(tempfile.mkdtemp(), "kinds")
    env = dict(os.environ, HOME=tempfile.mkdtemp(), OUT=out)
    env.pop("QT_QPA_PLATFORM", None)
    subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", os.path.join(build, "bin", "orvane"), "--run",
                    os.path.join(HERE, "kinds_session.py"), "--quit"], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return [json.load(open(f"{out}.{i}.json")) for i in (1, 2)]


def differences(a, b):
    found = []
    for x, y in zip(a["nodes"].values(), b["nodes"].values()):
        for key in sorted(set(x) | set(y)):
            if key != "icon" and x.get(key) != y.get(key):
                found.append(f"{x['type_']}: {key}")
    if a["connections"] != b["connections"]:
        found.append("connections")
    return found


def main():
    before, after = sessions(sys.argv[1]), sessions(sys.argv[2])
    nodes = len(before[0]["nodes"])
    for label, a, b in (("before vs after, saved", before[0], after[0]),
                        ("before vs after, loaded and saved again", before[1], after[1]),
                        ("before: saved vs loaded and saved again", before[0], before[1]),
                        ("after: saved vs loaded and saved again", after[0], after[1])):
        found = differences(a, b)
        print(f"{label}: {nodes} nodes, {len(found)} differences" + ("".join(f"\n  {d}" for d in found)))


if __name__ == "__main__":
    main()
