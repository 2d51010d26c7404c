"""Python face of the create-node dialog module: its texts and the function-name extraction."""

import pytest

from orvane_ext_plexora import blockAuthorDialog as dialog

SAMPLE = '''
def alpha(x):
    return x

async def beta(x):
    return x

class Tools:
    @staticmethod
    def gamma(x):
        return x

    @classmethod
    def delta(cls, x):
        return x

    def epsilon(self, x):
        return x

    @builtins.staticmethod
    def zeta(x):
        return x
'''


def test_template_and_instructions_have_their_fixed_form():
    template = dialog.DEFAULT_CUSTOM_NODE_TEMPLATE
    assert len(template) == 214
    assert template.splitlines()[0] == "def customNode(x):"
    assert template.endswith("    return x\n")
    compile(template, "<string>", "exec")
    assert len(dialog.INSTRUCTIONS_HTML) == 489
    assert dialog.INSTRUCTIONS_HTML.startswith("\n<b>How to create a custom node</b><br>\n")


@pytest.mark.parametrize(
    "code, names",
    [
        (SAMPLE, ["alpha", "beta", "gamma", "zeta"]),
        (dialog.DEFAULT_CUSTOM_NODE_TEMPLATE, ["customNode"]),
        ("", []),
        ("def broken(:\n", []),
        ("if True:\n    def hidden():\n        pass\n", []),
        ("def _private():\n    pass\n", ["_private"]),
        ("def twice():\n    pass\ndef twice():\n    pass\n", ["twice", "twice"]),
        ("class A:\n    @staticmethod\n    @staticmethod\n    def once():\n        pass\n", ["once"]),
        ("class A:\n    class B:\n        @staticmethod\n        def nested():\n            pass\n", []),
    ],
)
def test_extract_function_names(code, names):
    assert dialog._extract_function_names(code) == names
