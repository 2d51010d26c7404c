"""Every public API function of the installed extensions as a node type."""
import inspect
import threading

import pytest

DEMO_STUB = '''
from orvane_extension_sdk import api_method

def count_cells(image, min_area: int = 3, channels: str = "0,1,2"):
    """Count the cells in an image."""

def count_cells(image): ...

def _private(): ...

class Viewer:
    def show(self): ...
'''

DEMO_API = '''
def count_cells(image, min_area=3, channels="0,1,2"):
    return ("counted", image, min_area, channels)

def only_in_source():
    pass
'''


@pytest.fixture
def demo(site):
    site.distribution("orvane-ext-demo", top_level="orvane_ext_demo\n",
                      packages={"orvane_ext_demo": {"api.pyi": DEMO_STUB, "api.py": DEMO_API}})
    return site


def test_no_extension_gives_nothing_and_logs_nothing(pab, site, logs):
    assert pab.wrap_plugin_api_blocks() == []
    assert not [r for r in logs.records if r.name == "orvane_ext_plexora.core.plugin_api_blocks"]


def test_records_of_an_extension_come_from_its_stub(pab, demo):
    record = pab.iter_installed_orvane_ext_packages()[0]
    records = pab.collect_extension_api_functions(record)
    assert [r["name"] for r in records] == ["count_cells"]
    info = records[0]
    assert list(info) == ["name", "display_name", "callable", "signature", "class_name", "module_name",
                          "is_static", "docstring", "source_path"]
    assert (info["display_name"], info["class_name"], info["module_name"], info["is_static"]) == \
        ("count_cells", "demo", "orvane_ext_demo", False)
    assert str(info["signature"]) == "(image, min_area=3, channels='0,1,2')"
    assert info["docstring"] == "Count the cells in an image."
    assert info["source_path"] == str(demo.root / "orvane_ext_demo" / "api.pyi")


def test_the_demo_extension_becomes_nodes(pab, demo, logs):
    classes = pab.wrap_plugin_api_blocks()
    assert len(classes) == 1
    cls = classes[0]
    assert cls.__name__ == "CustomNode_orvane_ext_demo_demo_count_cells"
    assert (cls.__identifier__, cls.NODE_NAME) == ("ext.demo", "count_cells")
    assert cls.type_ == "ext.demo.CustomNode_orvane_ext_demo_demo_count_cells"
    assert str(inspect.signature(cls.function_body)) == "(image, min_area=3, channels='0,1,2')"
    assert cls.info_text == ("Custom Function: count_cells\nSignature: count_cells(image, min_area=3, channels='0,1,2')"
                             "\n\nDocumentation:\nCount the cells in an image.")
    assert cls.__doc__ == "Count the cells in an image."
    assert cls._plx_source_path.endswith("api.pyi") and cls._plx_is_custom is True
    assert cls.function_body("img", min_area=5) == ("counted", "img", 5, "0,1,2")
    assert "Plexora: wrapping 1 API method(s) from orvane-ext-demo" in logs.messages("INFO")


def test_the_source_file_serves_when_the_stub_defines_nothing_public(pab, site):
    site.distribution("orvane-ext-src", top_level="orvane_ext_src\n",
                      packages={"orvane_ext_src": {"api.pyi": "def _x(): ...\nclass A: ...\n", "api.py": DEMO_API}})
    records = pab.collect_extension_api_functions(pab.iter_installed_orvane_ext_packages()[0])
    assert [r["name"] for r in records] == ["count_cells", "only_in_source"]
    assert all(r["source_path"].endswith("api.py") for r in records)


def test_extensions_without_api_functions_contribute_nothing_silently(pab, site, logs):
    site.distribution("orvane-ext-empty", top_level="orvane_ext_empty\n", packages={"orvane_ext_empty": {}})
    site.distribution("orvane-ext-sdkonly", top_level="orvane_ext_sdkonly\n",
                      packages={"orvane_ext_sdkonly": {"api.pyi": "def api_method(f): ...\ndef agentTool(): ...\n"}})
    assert pab.wrap_plugin_api_blocks() == []
    assert not [r for r in logs.records if r.name == "orvane_ext_plexora.core.plugin_api_blocks"]


def test_an_extension_that_fails_is_skipped_and_the_next_still_wrapped(pab, demo, logs):
    demo.distribution("orvane-ext-aaa", top_level="orvane_ext_aaa\n",
                      packages={"orvane_ext_aaa": {"api.pyi": b"def f(): '\xff'\n"}})
    classes = pab.wrap_plugin_api_blocks()
    assert [c.__identifier__ for c in classes] == ["ext.demo"]
    failure = [r for r in logs.records if r.getMessage() == "Failed to collect API methods from orvane_ext_aaa"]
    assert failure and failure[0].levelname == "DEBUG" and failure[0].exc_info is not None


def test_a_function_without_a_lazy_callable_is_skipped_with_a_message(pab, site, logs):
    site.distribution("orvane-ext-dup", top_level="orvane_ext_dup\n",
                      packages={"orvane_ext_dup": {"api.pyi": "def f(a, a): ...\ndef f(b): ...\ndef g(): ...\n"}})
    records = pab.collect_extension_api_functions(pab.iter_installed_orvane_ext_packages()[0])
    # the first f cannot be built, so the second definition of the name gets its turn
    assert [(r["name"], str(r["signature"])) for r in records] == [("f", "(b)"), ("g", "()")]
    assert "Could not build lazy wrapper for orvane_ext_dup.f" in logs.messages("DEBUG")


def test_the_info_message_names_the_import_name_without_a_distribution(pab, site, logs):
    site.package("orvane_ext_loose", {"api.pyi": "def go(): ...\n"})
    assert [c.__identifier__ for c in pab.wrap_plugin_api_blocks()] == ["ext.loose"]
    assert "Plexora: wrapping 1 API method(s) from orvane-ext-loose" in logs.messages("INFO")


def test_off_the_gui_thread_there_is_one_factory_per_record(pab, demo):
    demo.package("orvane_ext_bad-name", {"api.pyi": "def go(): ...\n"})
    result = []
    worker = threading.Thread(target=lambda: result.extend(pab.wrap_plugin_api_blocks()))
    worker.start()
    worker.join()
    assert len(result) == 2 and not any(isinstance(item, type) for item in result)
    made = [factory() for factory in result]  # short names "bad_name", then "demo"
    assert made[0] is None  # a class name the hyphen makes impossible, and so its fallback too
    assert made[1].__name__ == "CustomNode_orvane_ext_demo_demo_count_cells"


def test_func_info_refuses_wrong_types(pab):
    record = {"dist_name": "d", "import_name": "orvane_ext_d", "short_name": "d"}
    with pytest.raises(TypeError):
        pab._func_info([], "f", len, None)
    with pytest.raises(TypeError):
        pab._func_info(record, "f", len, 3)
    with pytest.raises(TypeError):
        pab._func_info(dict(record, short_name=5), "f", len, None)
    with pytest.raises(KeyError):
        pab._func_info({"import_name": "x"}, "f", len, None)


def test_the_extension_api_loader_is_named_for_progress(pab, demo):
    loader = pab.extension_api_loader()
    assert loader.__name__ == "Extension APIs" and not isinstance(loader, type)
    assert [c.NODE_NAME for c in loader()] == ["count_cells"]


def test_loading_the_module_brings_the_user_block_loader(pab):
    from orvane_ext_plexora.core.user_block_loader import UserBlockLoader
    assert pab.UserBlockLoader is UserBlockLoader
