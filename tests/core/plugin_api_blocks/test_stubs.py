"""API description texts read without running them: the functions that count, default texts,
parameter texts and lazy API callables."""
import ast
import asyncio
import inspect
import sys

import pytest

STUB = '''
from orvane_extension_sdk import api_method, BaseExtension

def api_method(func): ...

def count_cells(image, normalise: bool = True) -> int: ...

def _helper(): ...

class Counter:
    def count(self): ...
'''


def definition(source):
    return ast.parse(source).body[0]


def default_node(text):
    return ast.parse(text, mode="eval").body


def test_only_public_top_level_functions_count(pab):
    assert pab.parse_api_stub_functions(STUB) == ["count_cells"]
    assert [d.name for d in pab._parse_api_function_defs(STUB)] == ["count_cells"]


@pytest.mark.parametrize("source", ["", "class A:\n    def f(self): ...\n", "def broken(:\n",
                                    "if True:\n    def hidden(): ...\n"])
def test_texts_without_api_functions(pab, source):
    assert pab.parse_api_stub_functions(source) == []


def test_async_and_repeated_definitions_count(pab):
    assert pab.parse_api_stub_functions("async def a(): ...\ndef b(): ...\ndef b(x): ...\n") == ["a", "b", "b"]


@pytest.mark.parametrize("call", [lambda p: p.parse_api_stub_functions(b"def f(): ..."),
                                  lambda p: p._make_lazy_api_callable(1, "f", definition("def f(): ...")),
                                  lambda p: p._make_lazy_api_callable("m", None, definition("def f(): ..."))])
def test_non_text_arguments_are_refused(pab, call):
    with pytest.raises(TypeError):
        call(pab)


@pytest.mark.parametrize("text, rendered", [
    ("-1", "-1"), ("(1, 2.5)", "(1, 2.5)"), ('"0,1,2"', "'0,1,2'"), ("b'x'", "b'x'"), ("[1, {2: 3}]", "[1, {2: 3}]"),
    ("{1, 2}", "{1, 2}"), ("None", "None"), ("True", "True"), ("2 ** 10", "2 ** 10"), ("1 / 4 - 3", "1 / 4 - 3"),
    # names, attributes, calls and anything that runs code or grows without bound become None
    ("Mode.FAST", "None"), ("DEFAULT", "None"), ("len([])", "None"), ("(1).__class__", "None"),
    ("'abc'.upper()", "None"), ("10 ** 10 ** 10", "None"), ("[0] * 10 ** 9", "None"), ("(1, 2)[0]", "None"),
    ("1 / 0", "None"), ("{**{}}", "None"), ("f'{1}'", "None"), ("(x := 1)", "None"), ("lambda: 1", "None"),
])
def test_default_texts(pab, text, rendered):
    assert pab._safe_unparse_default(default_node(text)) == rendered


@pytest.mark.parametrize("source, definition_text, call_text", [
    ("def f(a, /, b=2, *args, c, d=4, **kw): ...", "a, b=2, *args, c, d=4, **kw", "a=a, b=b, *args, c=c, d=d, **kw"),
    ("def f(x, *, y): ...", "x, *, y", "x=x, y=y"),
    ("def f(self, x=1): ...", "x=1", "x=x"),
    ("def f(cls, a, b=Mode.X, c=3): ...", "a, b=None, c=3", "a=a, b=b, c=c"),
    ("def f(): ...", "", ""),
])
def test_parameter_texts(pab, source, definition_text, call_text):
    assert pab._ast_param_strings(definition(source)) == (definition_text, call_text)


def test_lazy_callable_carries_the_stub_signature_and_docstring(pab):
    fn = definition('''
def measure(image, mask, level: int = 3, channels: str = "0,1,2"):
    """Measure things.

        Indented detail."""
''')
    callable_ = pab._make_lazy_api_callable("orvane_ext_absent", "measure", fn)
    signature = inspect.signature(callable_)
    assert str(signature) == "(image, mask, level=3, channels='0,1,2')"
    assert all(p.annotation is inspect.Parameter.empty for p in signature.parameters.values())
    assert (callable_.__name__, callable_.__qualname__, callable_.__module__) == ("measure", "measure", "orvane_ext_absent.api")
    assert callable_.__doc__ == "Measure things.\n\nIndented detail." and inspect.getdoc(callable_) == callable_.__doc__
    assert pab._make_lazy_api_callable("m", "g", definition("def g(): ...")).__doc__ == ""


def test_lazy_callable_imports_only_when_called(pab, site):
    site.package("orvane_ext_lazy", {"api.py": '''
        import sys
        sys.modules[__name__].loaded = True
        def mix(a, b=2, *rest, mode=None, scale=1.5, **extra):
            return (a, b, rest, mode, scale, extra)
    '''})
    fn = definition("def mix(a, b=2, *rest, mode=Mode.FAST, scale=1.5, **extra): ...")
    callable_ = pab._make_lazy_api_callable("orvane_ext_lazy", "mix", fn)
    assert "orvane_ext_lazy.api" not in sys.modules
    # the default the stub could not render is left to the real function; given values pass by keyword
    assert callable_(1) == (1, 2, (), None, 1.5, {})
    assert callable_(1, 3, mode="slow", z=9) == (1, 3, (), "slow", 1.5, {"z": 9})
    assert sys.modules["orvane_ext_lazy.api"].loaded


def test_an_unrendered_default_leaves_the_real_default_in_force(pab, site):
    site.package("orvane_ext_modes", {"api.py": "def run(mode='fast', count=None):\n    return (mode, count)\n"})
    callable_ = pab._make_lazy_api_callable("orvane_ext_modes", "run", definition("def run(mode=Mode.FAST, count=None): ..."))
    assert str(inspect.signature(callable_)) == "(mode=None, count=None)"
    assert callable_() == ("fast", None)
    assert callable_(mode="slow", count=2) == ("slow", 2)


def test_the_upper_case_api_module_serves_and_the_module_name_stays(pab, site):
    site.package("orvane_ext_caps", {"API.py": "def ping():\n    return 'pong'\n"})
    callable_ = pab._make_lazy_api_callable("orvane_ext_caps", "ping", definition("def ping(): ..."))
    assert callable_.__module__ == "orvane_ext_caps.api" and callable_() == "pong"


def test_call_time_failures_reach_the_caller(pab, site):
    site.package("orvane_ext_broken", {"api.py": "raise RuntimeError('no licence')\n"})
    site.package("orvane_ext_partial", {"api.py": "def other():\n    pass\n"})
    fn = definition("def f(): ...")
    with pytest.raises(ImportError) as missing:
        pab._make_lazy_api_callable("orvane_ext_broken", "f", fn)()
    assert isinstance(missing.value.__context__, RuntimeError)
    with pytest.raises(ImportError):
        pab._make_lazy_api_callable("orvane_ext_nowhere", "f", fn)()
    with pytest.raises(AttributeError):
        pab._make_lazy_api_callable("orvane_ext_partial", "f", fn)()


def test_an_async_definition_gives_a_callable_returning_the_coroutine(pab, site):
    site.package("orvane_ext_async", {"api.py": "async def fetch(x):\n    return x * 2\n"})
    callable_ = pab._make_lazy_api_callable("orvane_ext_async", "fetch", definition("async def fetch(x): ..."))
    assert asyncio.run(callable_(21)) == 42


def test_a_parameter_list_the_language_refuses_is_an_error(pab):
    with pytest.raises(ValueError):
        pab._make_lazy_api_callable("m", "f", definition("def f(a, a): ..."))
