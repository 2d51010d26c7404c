"""Function records turned into node classes: names, identifiers, parameter lists, forwarding,
information texts, fallbacks and source marks."""
import enum
import inspect
import math

import pytest


def record(func, name=None, display_name=None, class_name=None, module_name="tools", docstring="", source_path=None):
    name = name or func.__name__
    return {"name": name, "display_name": display_name or name, "callable": func,
            "signature": inspect.signature(func), "class_name": class_name, "module_name": module_name,
            "is_static": class_name is not None, "docstring": docstring, "source_path": source_path}


def blur(image, ksize=3):
    return ("blurred", image, ksize)


def run():
    return "ran"


def f(*items, **options):
    return items, options


class Color(enum.Enum):
    RED = 2


class Angled:
    def __repr__(self):
        return "<Angled>"


class Opaque:
    def __repr__(self):
        return "Opaque(1)"


@pytest.mark.parametrize("rec, class_name, identifier, node_name, params, info12", [
    (record(blur), "CustomNode_tools_None_blur", "custom.nodes.tools", "blur", "image, ksize=3",
     ["Custom Function: blur", "Signature: blur(image, ksize=3)"]),
    (record(run, display_name="Filters.run", class_name="Filters"), "CustomNode_tools_Filters_run",
     "custom.nodes.Filters", "Filters.run", "", ["Custom Function: Filters.run", "Signature: Filters.run()"]),
    (record(f), "CustomNode_tools_None_f", "custom.nodes.tools", "f", "*items, **options",
     ["Custom Function: f", "Signature: f(*items, **options)"]),
])
def test_worked_examples(loader, rec, class_name, identifier, node_name, params, info12):
    cls = loader.create_node_class_from_function(rec)
    assert (cls.__name__, cls.__identifier__, cls.NODE_NAME) == (class_name, identifier, node_name)
    assert cls.type_ == identifier + "." + class_name
    assert str(inspect.signature(cls.function_body)) == "(" + params + ")"
    assert cls.info_text.split("\n") == info12
    assert cls.__doc__ is None


def test_the_body_passes_parameters_by_keyword_and_spreads_variadics(loader):
    calls = []

    def target(a, /, *rest, type=None, **more):
        calls.append((a, rest, type, more))

    def only(a, /):
        return a

    cls = loader.create_node_class_from_function(record(f))
    assert cls.function_body(1, 2, k=3) == ((1, 2), {"k": 3})
    typed = loader.create_node_class_from_function(record(lambda type, size=3: (type, size), name="t"))
    assert str(inspect.signature(typed.function_body)) == "(type_param, size=3)"
    assert typed.function_body("png") == ("png", 3)
    # a positional-only parameter is passed by keyword like the others...
    with pytest.raises(TypeError):
        loader.create_node_class_from_function(record(only)).function_body(1)
    # ...but one declared before *args goes by position, as the values on *args follow it
    spread = loader.create_node_class_from_function(record(target))
    spread.function_body(1, 2, 3, type_param="t", k=4)
    assert calls == [(1, (2, 3), "t", {"k": 4})]
    plain = loader.create_node_class_from_function(record(lambda first, *more: (first, more), name="p"))
    assert plain.function_body(1, 2) == (1, (2,))


def test_self_and_cls_are_dropped_from_the_node_and_the_call(loader):
    cls = loader.create_node_class_from_function(record(lambda self, x, cls=None: ("no self", x), name="m"))
    assert str(inspect.signature(cls.function_body)) == "(x)"
    with pytest.raises(TypeError):  # the target still wants self; the node does not give it
        cls.function_body(1)


@pytest.mark.parametrize("default, text", [
    (None, "None"), ("a<b", "'a<b'"), ("<b>", "None"), (Color.RED, "2"), (Angled(), "None"),
    ((1, -2.5), "(1, -2.5)"), (frozenset({1}), "frozenset({1})"),
])
def test_default_texts(loader, default, text):
    def g(v=default):
        return v

    cls = loader.create_node_class_from_function(record(g))
    assert cls.info_text.split("\n")[1] == "Signature: g(v=" + text + ")"
    shown = inspect.signature(cls.function_body).parameters["v"].default
    assert repr(shown) == text


def test_an_enumeration_annotation_and_its_member_default_stay(loader):
    # The node then offers the members by name and passes the member itself; a default without
    # the annotation, and other annotations, are as above.
    def pick(mode: Color = Color.RED, other=Color.RED, size: int = 3):
        return mode, other, size

    cls = loader.create_node_class_from_function(record(pick))
    parameters = inspect.signature(cls.function_body).parameters
    assert parameters["mode"].annotation is Color and parameters["mode"].default is Color.RED
    assert parameters["other"].annotation is inspect.Parameter.empty and parameters["other"].default == 2
    assert parameters["size"].annotation is inspect.Parameter.empty
    assert cls.info_text.split("\n")[1] == "Signature: pick(mode=2, other=2, size=3)"
    assert cls.function_body() == (Color.RED, 2, 3)


@pytest.mark.parametrize("default", [math.inf, Opaque()])
def test_a_default_whose_text_names_nothing_known_gives_the_fallback(loader, logs, default):
    def g(v=default):
        return v

    cls = loader.create_node_class_from_function(record(g, docstring="Doc."))
    assert cls.__name__ == "CustomNode_tools_None_g_Fallback"
    assert cls.__identifier__ == "custom.nodes.tools.None"
    assert cls.info_text.split("\n") == ["\u26a0\ufe0f Fallback node - using generic *args, **kwargs", "",
                                         "Custom Function: g", "Signature: g(*args, **kwargs)", "",
                                         "Documentation:", "Doc."]
    assert cls.__doc__ is None
    assert str(inspect.signature(cls.function_body)) == "(*args, **kwargs)"
    assert cls.function_body(7) == 7
    assert logs.messages("WARNING")[0].startswith("Warning: failed to create node class for g: ")


@pytest.mark.parametrize("func", [
    lambda a, *, b=1, c: None,   # a required parameter after a defaulted one
    lambda type, type_param: None,  # two parameters of one name
])
def test_parameter_lists_that_cannot_stand_give_the_fallback(loader, func):
    assert loader.create_node_class_from_function(record(func, name="h")).__name__.endswith("_Fallback")


def test_a_hyphenated_module_name_gives_no_class_and_two_messages(loader, logs):
    assert loader.create_node_class_from_function(record(blur, module_name="my-tools")) is None
    assert [lvl for lvl, _ in logs.records] == ["WARNING", "ERROR"]
    assert logs.messages("ERROR")[0].startswith("Error creating fallback node for blur: ")


def test_documentation_and_source_marks(loader):
    cls = loader.create_node_class_from_function(record(blur, docstring="Line one.\nLine two.", source_path="/x/tools.py"))
    assert cls.__doc__ == "Line one.\nLine two."
    assert cls.info_text.split("\n")[2:] == ["", "Documentation:", "Line one.", "Line two."]
    assert (cls._plx_source_path, cls._plx_is_custom) == ("/x/tools.py", True)
    for path in (None, ""):
        plain = loader.create_node_class_from_function(record(blur, source_path=path))
        assert not hasattr(plain, "_plx_source_path") and not hasattr(plain, "_plx_is_custom")


def test_a_record_without_display_name_raises_and_others_fall_back(loader):
    rec = record(blur)
    del rec["display_name"]
    with pytest.raises(KeyError):
        loader.create_node_class_from_function(rec)
    broken = record(blur)
    del broken["signature"]
    assert loader.create_node_class_from_function(broken).__name__ == "CustomNode_tools_None_blur_Fallback"


def test_same_class_in_two_files_shares_the_identifier_not_the_class_name(loader):
    one = loader.create_node_class_from_function(record(run, display_name="F.run", class_name="F", module_name="one"))
    two = loader.create_node_class_from_function(record(run, display_name="F.run", class_name="F", module_name="two"))
    assert one.__identifier__ == two.__identifier__ == "custom.nodes.F"
    assert one.__name__ != two.__name__


def test_python_keywords(ubl):
    assert len(ubl.PYTHON_KEYWORDS) == 30 and "type" in ubl.PYTHON_KEYWORDS
    assert not {"elif", "async", "await", "True", "False", "None"} & ubl.PYTHON_KEYWORDS
