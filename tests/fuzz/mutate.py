"""Mutations of JSON documents for the fuzz workers: structural edits that keep the text JSON
(hostile values, deep nesting, duplicated and self-referring records) and, now and then, byte
edits that damage the text itself. Deterministic for a given random generator."""
import json
import random
import re

# Texts that probe escaping, reserved names, code-running builtins and catastrophic patterns.
# MARK is the name of the file a payload creates when it runs.
MARK = "PLXFUZZMARK"
HOSTILE_TEXTS = [
    "", " ", "\x00", "a\x00b", "\ud800", "x\udfffy", "\n", "a\r\nb", "\u2028", "\x1c", "\t#",
    "'", '"', "\\", "{x}", "}{", "'''", '"""', "# comment", "é", "\u0301", "ǅ", "𝔘𝔫𝔦",
    "workspace", "globals", "main", "print", "str", "np", "cv2", "x", "logging", "Any", "__builtins__",
    "eval", "exec", "compile", "__import__", "breakpoint", "builtins.exec.x.yNode", "builtins.eval",
    "nodes.function.eval", "eval('6*7')", f"open('{MARK}','w')", f"__import__('os').system('touch {MARK}')",
    f"x); open('{MARK}','w'); (", f"'); open('{MARK}','w'); ('", f"\nopen('{MARK}','w')\n",
    "numpy.functions.abs.numpy_functions_absNode", "custom.nodes.m.CustomNode_m_None_f",
    "basic.variable.VAR", "basic.print.Print", "basic.ifelse.IfElse", "basic.forloop.ForLoop",
    "basic.workspace.SaveToWorkspace", "basic.kwargs.Kwargs", "basic.unpack.Unpack",
    "test.nodes.SourceNode", "test.nodes.SinkNode", "test.flow.BranchNode",
    "arg_1", "arg_2", "*args", "**kwargs", "kwarg_x", "out", "in", "many", "case_1",
    ".*" * 18 + "Q", "(a+)+$", "(a|aa)*b", "[", "(?P<x>", "a{99999}", "\\",
    "1" + "0" * 400, "-1e400", "nan", "inf", "1_000", "0x10", "[1, 2]", "{'a': 1}",
]
HOSTILE_NUMBERS = [0, -1, 1, 2, 7, 255, 256, -2**31, 2**31, 2**63 - 1, 2**63, 2**64, 2**70, 10**400,
                   -10**400, 0.5, -0.0, 1e30, 1e308, float("inf"), float("-inf"), float("nan")]


DEEP = "\x01DEEP:"


def nested(depth):
    """A placeholder for `depth` nested lists and mappings: writers expand it as text
    (expand_text) or as Python values (expand_values), never through a recursive encoder."""
    return f"{DEEP}{depth}\x01"


def nested_text(depth):
    opening = "".join('{"k": ' if i % 2 else "[" for i in range(depth))
    closing = "".join("}" if i % 2 else "]" for i in reversed(range(depth)))
    return opening + "1" + closing


_PLACEHOLDER_TEXT = re.compile(r'"\\u0001DEEP:(\d+)\\u0001"')
_PLACEHOLDER = re.compile("\x01DEEP:(\\d+)\x01")


def expand_text(text):
    """JSON text with every nesting placeholder (a whole quoted string) written out."""
    return _PLACEHOLDER_TEXT.sub(lambda m: nested_text(int(m.group(1))), text)


def expand_values(doc):
    """The document with every nesting placeholder made into nested values, without recursion."""
    def build(depth):
        value = 1
        for i in range(depth):
            value = {"k": value} if i % 2 else [value]
        return value

    def replace(value):
        match = _PLACEHOLDER.fullmatch(value) if isinstance(value, str) else None
        return build(int(match.group(1))) if match else value

    root = [doc]
    stack = [root]
    while stack:
        current = stack.pop()
        keys = list(current.keys()) if isinstance(current, dict) else range(len(current))
        for key in keys:
            original = current[key]
            current[key] = replace(original)
            if current[key] is original and isinstance(original, (dict, list)):
                stack.append(original)
    return root[0]


def random_value(rng, depth=0):
    roll = rng.random()
    if roll < 0.35:
        return rng.choice(HOSTILE_TEXTS)
    if roll < 0.6:
        return rng.choice(HOSTILE_NUMBERS)
    if roll < 0.7:
        return rng.choice([None, True, False])
    if roll < 0.78:
        return nested(rng.choice([2, 50, 999, 1001, 5000, 40000, 100000]))
    if roll < 0.9 and depth < 3:
        return [random_value(rng, depth + 1) for _ in range(rng.randint(0, 3))]
    if depth < 3:
        return {rng.choice(HOSTILE_TEXTS): random_value(rng, depth + 1) for _ in range(rng.randint(0, 3))}
    return rng.choice(HOSTILE_TEXTS)


def paths(value, prefix=(), limit=2000):
    """Every (container path, key) in the document, breadth first, up to `limit` entries."""
    found = []
    queue = [(prefix, value)]
    while queue and len(found) < limit:
        path, current = queue.pop(0)
        items = current.items() if isinstance(current, dict) else enumerate(current) if isinstance(current, list) else ()
        for key, child in items:
            found.append(path + (key,))
            queue.append((path + (key,), child))
    return found


def get(doc, path):
    for key in path:
        doc = doc[key]
    return doc


def mutate_tree(doc, rng, protected=lambda path: False):
    """One structural edit of `doc` (a parsed JSON value, changed in place); returns the result."""
    all_paths = [p for p in paths(doc) if not protected(p)]
    if not all_paths:
        return random_value(rng)
    path = rng.choice(all_paths)
    parent = get(doc, path[:-1])
    key = path[-1]
    roll = rng.random()
    if roll < 0.45:
        parent[key] = random_value(rng)
    elif roll < 0.55 and isinstance(parent, dict):
        del parent[key]
    elif roll < 0.65 and isinstance(parent, dict):
        parent[rng.choice(HOSTILE_TEXTS)] = parent.pop(key)
    elif roll < 0.75:
        # Copy a value to another place: duplicated records, ids and connections.
        other = rng.choice(all_paths)
        target = get(doc, other[:-1])
        value = json.loads(json.dumps(get(doc, path)))
        if isinstance(target, list):
            target.append(value)
        else:
            target[other[-1] if rng.random() < 0.5 else rng.choice(HOSTILE_TEXTS)] = value
    elif roll < 0.82 and isinstance(parent[key], str):
        text = parent[key]
        cut = rng.randint(0, len(text))
        parent[key] = text[:cut] + rng.choice(HOSTILE_TEXTS) + text[cut:]
    elif roll < 0.9 and isinstance(parent[key], list) and len(parent[key]) == 2:
        parent[key] = [parent[key][0], parent[key][0]]  # a pair whose ends are the same
    else:
        parent[key] = [parent[key]] if rng.random() < 0.5 else {"k": parent[key]}
    return doc


def damage_bytes(data, rng):
    """A byte edit of a serialised document."""
    if not data:
        return data
    roll = rng.random()
    at = rng.randrange(len(data))
    if roll < 0.3:
        return data[:at]
    if roll < 0.6:
        return data[:at] + bytes([rng.randrange(256)]) + data[at + 1:]
    if roll < 0.8:
        return data[:at] + rng.choice([b"[", b"{", b"]", b"}", b",", b'"', b"\\u0000", b"\\ud800", b"\xff", b"1e999"]) + data[at:]
    return data[:at] + data[at:at + 64] * rng.randint(2, 40) + data[at + 64:]


def dumps(doc, rng, expand):
    """JSON bytes of a mutated document (placeholders expanded when `expand`)."""
    text = json.dumps(doc, ensure_ascii=rng.random() < 0.5)
    if expand:
        text = expand_text(text)
    return text.encode("utf-8", "surrogatepass")
