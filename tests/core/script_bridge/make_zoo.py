"""Writes the session files of the golden graph zoo (run once by hand; the sessions are fixtures)."""
import json
import pathlib

HERE = pathlib.Path(__file__).parent / "golden"

SQRT_INFO = "Function: sqrt(x, /, out=None, *, where=True)"
ONES_INFO = "Function: ones(shape, dtype=None, order='C', *, like=None)"
BLUR_INFO = "Function: GaussianBlur(src, ksize, sigmaX, dst=None, sigmaY=None, borderType=None)"


def var(name, value):
    return {"type_": "basic.variable.VAR", "name": name, "custom": {"var_value": value}}


def np_node(func, name, info, **custom):
    return {"type_": f"numpy.functions.{func}.numpy_functions_{func}Node", "name": name,
            "custom": {"info": info, **custom}}


def printer(name="Print", label=None):
    node = {"type_": "basic.print.Print", "name": name, "custom": {}}
    if label is not None:
        node["custom"]["label"] = label
    return node


def link(a, ap, b, bp):
    return {"out": [a, ap], "in": [b, bp]}


ZOO = {
    "empty": {"nodes": {}, "connections": []},
    "variable_print": {
        "nodes": {"n1": var("threshold", "0.5"), "n2": printer()},
        "connections": [link("n1", "out", "n2", "in")],
    },
    "function_chain": {
        "nodes": {
            "n0": np_node("ones", "ones", ONES_INFO, shape="(8, 8)"),
            "n1": {"type_": "basic.floatslider.FloatSlider", "name": "Sigma", "custom": {"current_value": "1.5"}},
            "n2": {"type_": "cv2.functions.GaussianBlur.cv2_functions_GaussianBlurNode", "name": "GaussianBlur",
                   "custom": {"info": BLUR_INFO, "ksize": "(5, 5)", "borderType": "BORDER_DEFAULT"}},
            "n3": printer("Shape", label="shape"),
            "n4": np_node("shape", "shape", "Function: shape(a)"),
        },
        "connections": [link("n0", "result", "n2", "src"), link("n1", "value", "n2", "sigmaX"),
                        link("n2", "result", "n4", "a"), link("n4", "result", "n3", "in")],
    },
    "ui_parameters": {
        "nodes": {
            "s1": {"type_": "basic.intslider.IntSlider", "name": "Count", "custom": {"current_value": "7.9"}},
            "s2": {"type_": "basic.floatslider.FloatSlider", "name": "Threshold", "custom": {"start": "0.25"}},
            "d1": {"type_": "dialog.OpenFileDialog", "name": "Open File Dialog",
                   "custom": {"selected_path": "C:\\data\\a.png"}},
            "p1": printer("Count"), "p2": printer("Threshold"), "p3": printer("Path"),
        },
        "connections": [link("s1", "value", "p1", "in"), link("s2", "value", "p2", "in"),
                        link("d1", "path", "p3", "in")],
    },
    "ifelse_flags": {
        "nodes": {
            "v": var("area", "42"),
            "ie": {"type_": "basic.ifelse.IfElse", "name": "If-Else",
                   "custom": {"statement_1": "x > 100", "statement_2": "x<-5"}},
            "p0": printer("Big", label="big"), "p2": printer("Other", label="other"),
        },
        "connections": [link("v", "out", "ie", "x"), link("ie", "branch 0", "p0", "in"),
                        link("ie", "branch 2", "p2", "in")],
    },
    "ifelse_structured": {
        "nodes": {
            "n0": var("area", "42"),
            "n1": {"type_": "basic.ifelse.IfElse", "name": "If-Else", "custom": {"statement_1": "x > 100"}},
            "n2": np_node("sqrt", "sqrt", SQRT_INFO),
            "n3": np_node("negative", "negative", "Function: negative(x, /, out=None, *, where=True)"),
            "n4": {"type_": "basic.ifelsemerge.IfElseMerge", "name": "End"},
            "n5": printer(),
        },
        "connections": [link("n0", "out", "n1", "x"), link("n0", "out", "n2", "x"), link("n0", "out", "n3", "x"),
                        link("n1", "branch 0", "n2", "switch"), link("n1", "branch 1", "n3", "switch"),
                        link("n2", "result", "n4", "branch 0"), link("n3", "result", "n4", "branch 1"),
                        link("n4", "out", "n5", "in")],
    },
    "forloop_collect": {
        "nodes": {
            "n0": var("items", "[1, 4, 9]"),
            "n1": {"type_": "basic.forloop.ForLoop", "name": "ForLoop"},
            "n2": np_node("sqrt", "sqrt", SQRT_INFO),
            "n3": {"type_": "basic.forloopcollector.ForLoopCollector", "name": "Collector"},
            "n4": printer(),
            "r1": {"type_": "basic.forloop.ForLoop", "name": "Counter",
                   "custom": {"input_start": "2", "input_end": "8", "input_step": "3"}},
            "r2": printer("Step"),
        },
        "connections": [link("n0", "out", "n1", "iterable"), link("n1", "current", "n2", "x"),
                        link("n1", "done", "n3", "trigger"), link("n2", "result", "n3", "item"),
                        link("n3", "out", "n4", "in"), link("r1", "current", "r2", "in")],
    },
    "nested_loops": {
        "nodes": {
            "rows": var("rows", "[[1, 2], [3]]"),
            "outer": {"type_": "basic.forloop.ForLoop", "name": "Rows"},
            "inner": {"type_": "basic.forloop.ForLoop", "name": "Cells"},
            "p": printer("Cell"),
        },
        "connections": [link("rows", "out", "outer", "iterable"), link("outer", "current", "inner", "iterable"),
                        link("inner", "current", "p", "in")],
    },
    "unpack": {
        "nodes": {
            "v": var("values", "[10, 20, 30]"),
            "u": {"type_": "basic.unpack.Unpack", "name": "Unpack", "custom": {"indices": "0, -1"}},
            "a": printer("First"), "b": printer("Last"),
        },
        "connections": [link("v", "out", "u", "in"), link("u", "out_0", "a", "in"), link("u", "out_-1", "b", "in")],
    },
    "kwargs_call": {
        "nodes": {
            "img": np_node("ones", "ones", ONES_INFO, shape="(6, 6)"),
            "sigma": var("sigma", "1.0"),
            "kw": {"type_": "basic.kwargs.Kwargs", "name": "Kwargs",
                   "custom": {"kwargs_entries": json.dumps([{"key": "ksize", "value": "(5, 5)"},
                                                            {"key": "sigmaX", "value": "0"}])}},
            "blur": {"type_": "cv2.functions.GaussianBlur.cv2_functions_GaussianBlurNode", "name": "Blur",
                     "custom": {"info": "Function: GaussianBlur(src, **kwargs)"}},
            "p": printer("Mean", label="mean"),
            "m": np_node("mean", "mean", "Function: mean(a, axis=None)"),
        },
        "connections": [link("sigma", "out", "kw", "arg_2"), link("img", "result", "blur", "src"),
                        link("kw", "out", "blur", "**kwargs"), link("blur", "result", "m", "a"),
                        link("m", "result", "p", "in")],
    },
    "image_display": {
        "nodes": {
            "img": np_node("ones", "ones", ONES_INFO, shape="(4, 4)"),
            "show": {"type_": "basic.imagedisplay.ImageDisplay", "name": "Preview"},
        },
        "connections": [link("img", "result", "show", "in")],
    },
    "save_to_workspace": {
        "nodes": {
            "v": var("answer", "42"),
            "s": {"type_": "basic.workspace.SaveToWorkspace", "name": "Save to ws",
                  "custom": {"name_input": "result"}},
        },
        "connections": [link("v", "out", "s", "var")],
    },
}

if __name__ == "__main__":
    HERE.mkdir(exist_ok=True)
    for name, session in ZOO.items():
        (HERE / f"{name}.json").write_text(json.dumps(session, indent=2) + "\n", encoding="utf-8")
