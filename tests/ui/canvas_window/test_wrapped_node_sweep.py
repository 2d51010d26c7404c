"""Every function node the shipped wrapper settings produce for cv2, scipy.ndimage, numpy and
PIL.Image, placed in the host's editor window: every public function the shipped patterns select
has its node (OpenCV's whole palette, not cut off by the limit), each builds as a real node (no
fallback banner where the function's signature or documented call line is readable), and no
parameter that the signature or call line marks optional is required by the node."""

import json
import textwrap

SWEEP_SCRIPT = textwrap.dedent(r'''
    import inspect, json, os, re
    import orvane_ext_plexora
    from orvane_ext_plexora.core import binder_settings

    PACKAGES = ["cv2", "scipy.ndimage", "numpy", "PIL.Image"]
    shipped = os.path.join(os.path.dirname(orvane_ext_plexora.__file__), "config", "binder_settings.json")
    manager = binder_settings.AutoWrapperManager(shipped)
    for key in PACKAGES:
        manager.set_enabled(key, True)

    EMPTY = inspect.Parameter.empty
    VARIADIC = (inspect.Parameter.VAR_POSITIONAL, inspect.Parameter.VAR_KEYWORD)

    def readable_signature(func):
        try:
            signature = inspect.signature(func)
        except (TypeError, ValueError):
            return None
        if all(p.kind in VARIADIC for p in signature.parameters.values()):
            return None
        return signature

    def call_line(name, doc):
        short = re.escape(name.split(".")[-1])
        for line in (doc or "").splitlines():
            if re.match(r"\s*(?:[\w.]*\.)?" + short + r"\(", line):
                return line.strip()
        return None

    def optional_in_call_line(line):
        """Names the call line marks optional: in square brackets, or written with a default."""
        inner = line[line.index("(") + 1:]
        depth, bracket, token, tokens = 0, 0, "", []
        for ch in inner:
            if ch == "(":
                depth += 1
            elif ch == ")":
                if depth == 0:
                    break
                depth -= 1
            if ch == "[" and depth == 0:
                tokens.append((token, bracket > 0))
                token, bracket = "", bracket + 1
                continue
            if ch == "]" and depth == 0:
                tokens.append((token, bracket > 0))
                token, bracket = "", bracket - 1
                continue
            if ch == "," and depth == 0:
                tokens.append((token, bracket > 0))
                token = ""
                continue
            token += ch
        tokens.append((token, bracket > 0))
        optional = set()
        for text, bracketed in tokens:
            text = text.strip()
            match = re.match(r"([A-Za-z_]\w*)", text)
            if match and (bracketed or "=" in text):
                optional.add(match.group(1))
        return optional

    def declared(name):
        return {"obj": "self", "cls_arg": "cls"}.get(name, name[:-6] if name.endswith("_param") else name)

    def public_functions(key):
        """The package's public top-level callables that its shipped patterns select."""
        import importlib
        config = manager.get_config(key)
        package = importlib.import_module(key)
        chosen = lambda n: (not any(re.match(p, n) for p in config.exclude_patterns)
                            and any(re.match(p, n) for p in config.include_patterns or [".*"]))
        return {n for n, v in inspect.getmembers(package)
                if not n.startswith("_") and not inspect.isclass(v) and callable(v) and chosen(n)}

    faults = []
    counts = {}
    for key in PACKAGES:
        binder = manager.create_wrapper(key)
        classes = binder.get_node_classes()
        missing = sorted(public_functions(key) - {c.NODE_NAME for c in classes})
        if missing:
            faults.append(f"{key}: {len(missing)} public function(s) without a node: {', '.join(missing[:20])}")
        types = plexora.register_node_classes(classes)
        assert len(types) == len(classes), (key, len(types), len(classes))
        counts[key] = len(classes)
        for node_class in classes:
            name = node_class.NODE_NAME
            record = binder.get_function_metadata(name)
            signature = readable_signature(record.func_obj)
            line = call_line(name, record.docstring)
            where = f"{key}: {name}"
            try:
                node = plexora.add_node(node_class.type_, 0, 0)
                plexora.delete_node(node)
            except Exception as error:
                faults.append(f"{where}: the node does not build: {error!r}")
                continue
            if node_class.info_text.startswith("\u26a0") and (signature or line):
                faults.append(f"{where}: fallback node although readable: {node_class.info_text.splitlines()[0]}")
                continue
            if signature is not None:
                optional = {n for n, p in signature.parameters.items() if p.default is not EMPTY or p.kind in VARIADIC}
            elif line is not None:
                optional = optional_in_call_line(line)
            else:
                continue
            body = inspect.signature(node_class.function_body)
            required = [n for n, p in body.parameters.items() if p.default is EMPTY and p.kind not in VARIADIC]
            wrong = [n for n in required if n in optional or declared(n) in optional]
            if wrong:
                faults.append(f"{where}: optional parameter(s) made required: {', '.join(wrong)}")
    with open(os.environ["PLEXORA_SWEEP"], "w") as report:
        json.dump({"counts": counts, "faults": faults}, report, indent=1)
''')


def test_every_shipped_function_node_builds_and_keeps_optional_parameters_optional(tmp_path, run_host):
    report_path = tmp_path / "sweep.json"
    result = run_host(SWEEP_SCRIPT, PLEXORA_SWEEP=str(report_path))
    assert result.returncode == 0, result.stderr[-4000:]
    report = json.loads(report_path.read_text())
    # Every package yields nodes; cv2 yields its whole public palette (hundreds of functions).
    assert report["counts"]["cv2"] > 600 and all(report["counts"].values()), report["counts"]
    faults = report["faults"]
    assert not faults, f"{len(faults)} fault(s):\n" + "\n".join(faults)
