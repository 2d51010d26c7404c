"""Fuzz worker for the converter (run by run_fuzz.py): reads input paths from stdin, one a line.
An input is a session mapping, converted to a script, or {"script": text}, converted to a
session; each result is also converted back. Answers one line per input:
  RESULT ok | refused <error> | unclean <error> | invalid <why> | injection <why>
"""
import ast
import json
import os
import pathlib
import sys
import tempfile

import mutate
from orvane_ext_plexora.core import script_bridge

CLEAN = (ValueError, TypeError, KeyError, SyntaxError, RecursionError)
FORBIDDEN_CALLS = {"exec", "eval", "compile", "__import__", "breakpoint", "open"}
SCRATCH = pathlib.Path(tempfile.mkdtemp(prefix="plx-fuzz-convert-"))
PROBE = {"nodes": {"v": {"type_": "basic.variable.VAR", "name": "v", "custom": {"var_value": "1"}}}, "connections": []}


class Finding(Exception):
    pass


def injected(code):
    """Why the script calls code-running builtins or names the marker outside strings, or None.
    If/else conditions are user expressions and are not inspected."""
    tree = ast.parse(code)
    conditions = {id(node.test) for node in ast.walk(tree) if isinstance(node, ast.If)}
    stack = [tree]
    while stack:
        node = stack.pop()
        if id(node) in conditions:
            continue
        if isinstance(node, ast.Call):
            func = node.func
            name = func.id if isinstance(func, ast.Name) else None
            if isinstance(func, ast.Attribute) and isinstance(func.value, ast.Name) \
                    and func.value.id in ("builtins", "__builtins__"):
                name = func.attr
            if name in FORBIDDEN_CALLS:
                return f"calls {name} at line {node.lineno}"
        if isinstance(node, ast.Name) and node.id == mutate.MARK:
            return f"names the marker at line {node.lineno}"
        stack.extend(ast.iter_child_nodes(node))
    return None


def script_checks(code):
    try:
        compile(code, "<generated>", "exec")
    except SyntaxError as error:
        raise Finding(f"invalid the script does not compile: {error.msg} (line {error.lineno})")
    except (RecursionError, MemoryError) as error:
        raise Finding(f"invalid the script cannot be compiled: {type(error).__name__}")
    why = injected(code)
    if why:
        raise Finding("injection " + why)


def graph_to_code(session):
    code = script_bridge.GraphToCodeConverter().convert_session(session)
    script_checks(code)
    return code


def code_to_graph(code):
    source = SCRATCH / "script.py"
    target = SCRATCH / "session.json"
    source.write_text(code, encoding="utf-8", errors="surrogatepass")
    script_bridge.code_to_graph(str(source), str(target))
    return json.loads(target.read_text(encoding="utf-8"))


def run(doc):
    if isinstance(doc, dict) and set(doc) == {"script"} and isinstance(doc["script"], str):
        session = code_to_graph(doc["script"])
        graph_to_code(session)
        return
    code = graph_to_code(doc)
    try:
        code_to_graph(code)
    except CLEAN as error:
        raise Finding(f"unclean the generated script does not convert back: {type(error).__name__}: {error}")


def answer(path, expected_probe):
    try:
        doc = mutate.expand_values(json.loads(pathlib.Path(path).read_text(encoding="utf-8", errors="surrogatepass")))
    except (ValueError, RecursionError) as error:
        return f"refused input {type(error).__name__}"
    try:
        run(doc)
        result = "ok"
    except Finding as finding:
        result = str(finding)
    except CLEAN as error:
        text = str(error)
        if "Unable to cast" in text or "exception set" in text:
            result = f"unclean {type(error).__name__}: {text[:200]}"
        else:
            result = f"refused {type(error).__name__}: {text[:200]}"
    except Exception as error:
        result = f"unclean {type(error).__name__}: {str(error)[:200]}"
    if pathlib.Path(mutate.MARK).exists():
        os.remove(mutate.MARK)
        return "injection the marker file appeared"
    try:
        if graph_to_code(PROBE) != expected_probe:
            return "unclean a later conversion gives another script"
    except Exception as error:
        return f"unclean a later conversion fails: {type(error).__name__}: {error}"
    return result


def main():
    expected_probe = graph_to_code(PROBE)
    for line in sys.stdin:
        result = answer(line.rstrip("\n"), expected_probe).replace("\n", " ")
        sys.stdout.write("RESULT " + result + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
