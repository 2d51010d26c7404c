"""Node classes built from function records: parameter lists, forwarding, information text and the
choice of the fallback class."""
import enum
import inspect
import math

import numpy as np
import pytest


def record(lb, func, name=None, module_path="pkg", docstring=None, signature="own", annotations=None):
    sig = inspect.signature(func) if signature == "own" else signature
    return lb.FunctionMetadata(name or func.__name__, module_path, func, docstring, sig, False, annotations)


def node_class(lb, meta, base="pkg.functions"):
    return lb.LazyNodeWrapper(meta, base).get_placeholder_class()


def body_text(cls):
    return str(inspect.signature(cls.function_body))


class Mode(enum.Enum):
    A = 1
    B = 2


class Unknown:
    def __repr__(self):
        return "Unknown(1)"


class MathPi(float):
    def __repr__(self):
        return "math.pi"


def f_kwonly(a, b=2, *, c):
    return (a, b, c)


def f_receiver(self, k=1):
    return (self, k)


def f_posonly(x, /, factor=2.0):
    return x * factor


def f_type(type, size=3):
    return (type, size)


def f_special(x=math.inf, y=-math.inf, z=math.nan, w=1e308):
    return (x, y, z, w)


def f_enum(mode=Mode.B):
    return mode


def f_none():
    return 42


@pytest.mark.parametrize("func, params, call, result", [
    (f_kwonly, "(a, b=2, c=None)", dict(a=1, c=3), (1, 2, 3)),
    (f_receiver, "(obj, k=1)", dict(obj="me"), ("me", 1)),       # the receiver goes by position
    (f_posonly, "(x, factor=2.0)", dict(x=3), 6.0),               # positional-only goes by position
    (f_type, "(type_param, size=3)", dict(type_param="t"), ("t", 3)),
    (f_enum, "(mode=2)", dict(), 2),                              # an enum default stands as its value
    (f_none, "()", dict(), 42),
])
def test_signature_path_parameters_and_forwarding(lb, func, params, call, result):
    cls = node_class(lb, record(lb, func))
    assert body_text(cls) == params
    assert cls.__name__ == "pkg_functions_" + func.__name__ + "Node"
    assert cls.__identifier__ == "pkg.functions." + func.__name__ and cls.NODE_NAME == func.__name__
    assert cls.type_ == cls.__identifier__ + "." + cls.__name__
    assert cls.function_body(**call) == result


def test_special_float_defaults(lb):
    cls = node_class(lb, record(lb, f_special))
    assert body_text(cls) == "(x=inf, y=-inf, z=nan, w=1e+308)"
    x, y, z, w = cls.function_body()
    assert x == math.inf and y == -math.inf and math.isnan(z) and w == 1e308


def test_documentation_path_with_sentinel(lb):
    calls = []

    def generic(*args, **kwargs):
        calls.append((args, kwargs))

    meta = record(lb, generic, docstring="generic(src, /, ksize, dst=<no value>, **kwargs)\n\nText.")
    cls = node_class(lb, meta)
    assert body_text(cls) == "(src, ksize, dst=None, **kwargs)"
    cls.function_body(1, 2)
    cls.function_body(1, 2, dst=3, extra=4)
    assert calls == [((1,), {"ksize": 2}), ((1,), {"ksize": 2, "dst": 3, "extra": 4})]
    assert cls.info_text.startswith("Function: generic(src, /, ksize, dst=None, **kwargs)\n\n")


@pytest.mark.parametrize("doc, params, given, passed", [
    # Parameters in square brackets may be left out, whatever their names: while None they are.
    ("canny(image, t1, t2[, edges[, apertureSize[, L2gradient]]]) -> edges",
     "(image, t1, t2, edges=None, apertureSize=None, L2gradient=None)",
     dict(image=1, t1=2, t2=3, apertureSize=5), {"image": 1, "t1": 2, "t2": 3, "apertureSize": 5}),
    ("rng(start, stop[, step])", "(start, stop, step=None)", dict(start=0, stop=4), {"start": 0, "stop": 4}),
])
def test_documentation_path_bracketed_parameters_are_left_out_while_none(lb, doc, params, given, passed):
    def generic(*args, **kwargs):
        return kwargs

    cls = node_class(lb, record(lb, generic, name=doc.split("(")[0], docstring=doc))
    assert body_text(cls) == params
    assert cls.function_body(**given) == passed


def test_parameters_the_library_needs_are_filled_with_none_and_named(lb):
    # normalize(src, dst[, alpha...]): dst is required, shown as None and passed as None; the
    # class names it, so that the generated script passes the same None.
    def generic(*args, **kwargs):
        return kwargs

    doc = "normalize(src, dst[, alpha[, beta]]) -> dst"
    cls = node_class(lb, record(lb, generic, name="normalize", module_path="cv2", docstring=doc), base="cv2.functions")
    assert body_text(cls) == "(src, dst=None, alpha=None, beta=None)"
    assert cls.function_body(src=1) == {"src": 1, "dst": None}
    assert cls.filled_with_none == ("dst",)
    assert node_class(lb, record(lb, generic, name="rng", docstring="rng(start, stop[, step])")).filled_with_none == ()


@pytest.mark.parametrize("doc, info, given, passed", [
    # A "/" makes everything before it positional, bracketed parameters included; those left out
    # while None are left out only from the end, so a later one keeps its place.
    ("where(condition, [x, y], /)", "where(condition, x=None, y=None, /)",
     dict(condition=1, x=2, y=3), ((1, 2, 3), {})),
    ("where(condition, [x, y], /)", "where(condition, x=None, y=None, /)", dict(condition=1), ((1,), {})),
    ("where(condition, [x, y], /)", "where(condition, x=None, y=None, /)",
     dict(condition=1, y=3), ((1, None, 3), {})),
    # A parenthesised group is one sequence, passed by position.
    ('concatenate((a1, a2, ...), axis=0, out=None, dtype=None, casting="same_kind")',
     'concatenate(seq, /, axis=0, out=None, dtype=None, casting="same_kind")',
     dict(seq=[1, 2], axis=1), (([1, 2],), {"axis": 1, "out": None, "dtype": None, "casting": "same_kind"})),
    # Square brackets right after a default still mark optional parameters.
    ("mm(x1, x2, /, out=None, *, subok=True[, signature, extobj, axes, axis])",
     "mm(x1, x2, /, out=None, subok=True, axes=None, axis=None)",
     dict(x1=1, x2=2), ((1, 2), {"out": None, "subok": True})),
])
def test_documentation_path_passes_as_the_call_line_says(lb, doc, info, given, passed):
    def generic(*args, **kwargs):
        return args, kwargs

    cls = node_class(lb, record(lb, generic, name=doc.split("(")[0], docstring=doc))
    assert cls.info_text.startswith("Function: " + info + "\n\n")
    assert cls.function_body(**given) == passed


def f_star(subscripts, *operands, out=None):
    return subscripts, operands, out


def test_parameters_declared_before_star_args_go_by_position(lb):
    # The values on *args follow them, as in the plain call einsum("hwc,c->hw", image, weights).
    def generic(*args, **kwargs):
        return args, kwargs

    documented = node_class(lb, record(lb, generic, name="einsum", docstring="einsum(subscripts, *operands, out=None)"))
    assert documented.function_body("hwc,c->hw", 1, 2) == (("hwc,c->hw", 1, 2), {"out": None})
    own = node_class(lb, record(lb, f_star))
    assert own.function_body("ij", 3, 4) == ("ij", (3, 4), None)
    assert own.function_body(subscripts="ij") == ("ij", (), None)


def test_bracketed_parameters_keep_the_documented_tokens(lb):
    assert lb.parse_signature_from_docstring("f", "f(a, b[, c[, d=3]])") == ["a", "b", "c", "d=3"]


def test_numpy_no_value_default_is_left_out_while_none(lb):
    calls = []

    def mean(a, axis=None, keepdims=np._NoValue, *, where=np._NoValue):
        calls.append((a, axis, keepdims, where))

    cls = node_class(lb, record(lb, mean, module_path="numpy"))
    assert body_text(cls) == "(a, axis=None, keepdims=None, where=None)"
    cls.function_body(1)
    cls.function_body(1, keepdims=True, where=False)
    assert calls == [(1, None, np._NoValue, np._NoValue), (1, None, True, False)]


def test_a_default_without_source_form_is_left_out_while_none(lb):
    def load(path, dtype=float, kernel=np.ones(3)):
        return dtype, kernel

    cls = node_class(lb, record(lb, load))
    assert body_text(cls) == "(path, dtype=None, kernel=None)"
    dtype, kernel = cls.function_body("p")
    assert dtype is float and kernel.tolist() == [1.0, 1.0, 1.0]


def test_a_keyword_given_twice_is_refused_as_a_call_would(lb):
    def generic(*args, **kwargs):
        return args, kwargs

    cls = node_class(lb, record(lb, generic, docstring="generic(src, type, **kwargs)"))
    assert body_text(cls) == "(src, type_param, **kwargs)"
    assert cls.function_body(1, 2, extra=3) == ((), {"src": 1, "type": 2, "extra": 3})
    with pytest.raises(TypeError, match=r"^generic\(\) got multiple values for keyword argument 'type'$"):
        cls.function_body(1, 2, type=3)


def test_documentation_path_drops_ufunc_internals(lb):
    meta = record(lb, lambda *a, **k: None, name="u", docstring="u(x, out=None, signature=None, extobj=None)")
    assert body_text(node_class(lb, meta)) == "(x, out=None)"


def test_generic_form_when_the_documentation_has_no_call_line(lb):
    meta = record(lb, lambda *a, **k: a, name="g", docstring="Nothing to read here.")
    cls = node_class(lb, meta)
    assert body_text(cls) == "(*args, **kwargs)"
    assert cls.info_text.startswith("\u26a0\ufe0f Parameter parsing failed - using generic *args, **kwargs\n\n"
                                    "Function: g(*args, **kwargs)")
    assert cls.function_body(1, 2) == (1, 2)


@pytest.mark.parametrize("doc, expected", [
    (None, "Function: f(a, b=2)\n\nNo documentation available."),
    ("  Short.  ", "Function: f(a, b=2)\n\nShort."),
    ("x" * 5000, "Function: f(a, b=2)\n\n" + "x" * 5000),
    ("y" * 5001, "Function: f(a, b=2)\n\n" + "y" * 497 + "..."),
])
def test_information_text(lb, doc, expected):
    meta = lb.FunctionMetadata("f", "pkg", None, doc)
    assert lb.format_function_info(meta, "a, b=2") == expected


def test_information_text_refuses_a_non_text_parameter_list(lb):
    class Text(str):
        pass
    for bad in (None, Text("a")):
        with pytest.raises(TypeError, match="param_def"):
            lb.format_function_info(lb.FunctionMetadata("f", "pkg"), bad)


class Dtype:
    def __repr__(self):
        return "dtype('float64')"


def f_dtype(a, dtype=Dtype()):
    return (a, dtype)


def f_names(a, known=MathPi(3.5)):
    return known


def f_unknown(a, thing=Unknown()):
    return thing


def f_duplicate(self, obj):
    return (self, obj)


@pytest.mark.parametrize("func, fallback", [
    (f_dtype, True),         # the default names something the class could not see
    (f_unknown, True),
    (f_duplicate, True),     # self becomes obj: two parameters of one name
    (f_names, False),        # names that resolve stand for the object itself
])
def test_fallback_choice(lb, logs, capsys, func, fallback):
    cls = node_class(lb, record(lb, func))
    assert cls.__name__.endswith("FallbackNode") == fallback
    warnings = [m for m in logs.messages("WARNING") if m.startswith("Warning: failed to create node class for")]
    assert bool(warnings) == fallback
    if fallback:
        assert cls.__name__ == "pkg_functions_" + func.__name__ + "FallbackNode"
        assert cls.__identifier__ == "pkg.functions." + func.__name__
        assert cls.info_text.startswith("\u26a0\ufe0f Node creation failed - using fallback with *args, **kwargs\n\n"
                                        "Function: " + func.__name__ + "(*args, **kwargs)")
        assert body_text(cls) == "(*args, **kwargs)"
        assert cls.function_body(1, 2) == func(1, 2)
        assert warnings[0].rsplit(": ", 1)[1] in capsys.readouterr().err
    else:
        assert cls.function_body(1) == 3.5


def test_fallback_without_a_callable_raises_when_run(lb):
    meta = lb.FunctionMetadata("gone", "pkg", None, None, inspect.signature(f_dtype))
    cls = node_class(lb, meta)
    with pytest.raises(RuntimeError, match="^Function gone not available$"):
        cls.function_body()


@pytest.mark.parametrize("name, base", [("bad-name", "pkg.functions"), ("ok", "pkg.'x'"), ("ok", "pkg\nimport os")])
def test_names_that_are_not_dotted_identifiers_are_refused(lb, name, base):
    with pytest.raises(ValueError, match="dotted identifier"):
        node_class(lb, record(lb, f_none, name=name), base=base)


def test_identifier_base_must_be_exactly_text(lb):
    class Text(str):
        pass
    with pytest.raises(TypeError, match="identifier_base"):
        lb.LazyNodeWrapper(record(lb, f_none), Text("pkg"))


def test_each_request_gives_a_new_class(lb):
    wrapper = lb.LazyNodeWrapper(record(lb, f_kwonly), "pkg.functions")
    first, second = wrapper.get_placeholder_class(), wrapper.get_placeholder_class()
    assert first is not second
    assert (first.__identifier__, first.__name__) == (second.__identifier__, second.__name__)


def test_static_method_names_become_class_names(lb):
    cls = node_class(lb, record(lb, f_none, name="Tools.double"))
    assert cls.__name__ == "pkg_functions_Tools_doubleNode" and cls.__identifier__ == "pkg.functions.Tools.double"


def test_documentation_becomes_the_class_doc(lb):
    assert node_class(lb, record(lb, f_none, docstring="Doc.")).__doc__ == "Doc."
    assert node_class(lb, record(lb, f_none)).__doc__ is None


def test_enumeration_annotations_reach_the_parameters(lb):
    def f(self, lam, **kwargs):
        return lam
    meta = record(lb, f, docstring=None, annotations={"lambda": Mode, "self": Mode})
    meta.signature = None
    meta.docstring = "f(self, lambda=0.5)"
    cls = node_class(lb, meta)
    assert body_text(cls).startswith("(obj: ")
    params = inspect.signature(cls.function_body).parameters
    assert params["lambda_param"].annotation is Mode and params["obj"].annotation is Mode
    assert set(cls.function_body.__annotations__) == {"lambda", "lambda_param", "self", "obj"}


def test_numpy_clip(lb):
    sig = inspect.signature(lambda a, a_min, a_max, out=None, **kwargs: None)
    meta = lb.FunctionMetadata("clip", "numpy", np.clip, None, sig)
    cls = node_class(lb, meta, base="numpy.functions")
    assert cls.__name__ == "numpy_functions_clipNode" and cls.__identifier__ == "numpy.functions.clip"
    assert body_text(cls) == "(a, a_min, a_max, out=None, **kwargs)"
    assert cls.function_body(np.array([1, 5, 9]), 2, 6).tolist() == [2, 5, 6]


def test_imread_is_guarded_once_for_cv2_only(lb):
    import cv2
    meta = lb.FunctionMetadata("imread", "cv2", cv2.imread, cv2.imread.__doc__)
    lb.LazyNodeWrapper(meta, "cv2.functions").get_placeholder_class()
    guarded = meta.func_obj
    assert guarded is not cv2.imread and guarded._plx_safe_imread is True
    lb.LazyNodeWrapper(meta, "cv2.functions").get_placeholder_class()
    assert meta.func_obj is guarded
    other = lb.FunctionMetadata("imread", "cv2", cv2.imread, cv2.imread.__doc__)
    lb.LazyNodeWrapper(other, "opencv.functions").get_placeholder_class()
    assert other.func_obj is cv2.imread
