"""Host extensions found from package metadata and the import path, and their API files."""
import pytest


@pytest.mark.parametrize("name, accepted", [
    ("orvane-ext-tissue-counter", True), ("orvane_ext_sample", True), ("  Orvane-Ext-Scan ", True),
    ("orvane-extras", True), ("orvane-ext-plexora", False), ("ORVANE_EXT_PLEXORA", False),
    ("orvane-extension-sdk", False), ("orvane_extension_sdk", False), ("numpy", False), ("", False),
])
def test_extension_filter(pab, name, accepted):
    assert pab.is_orvane_ext_distribution(name) is accepted


@pytest.mark.parametrize("name, short", [
    ("orvane-ext-tissue-counter", "tissue_counter"), ("orvane_ext_scan_viewer", "scan_viewer"),
    ("Orvane-Ext-Scan-Viewer", "Scan_Viewer"), ("numpy", "numpy"), ("orvane-ext", "orvane_ext"),
    ("orvane-ext-", "extension"), ("", "extension"), ("orvane-ext-a.b c", "a_b_c"), ("__x__", "x"),
    ("orvane-ext-größe٣", "größe٣"),
])
def test_short_names(pab, name, short):
    assert pab.extension_short_name(name) == short


def test_no_extension_gives_an_empty_list(pab, site):
    assert pab.iter_installed_orvane_ext_packages() == []


def test_import_names_from_top_level_or_the_name(pab, site):
    site.distribution("orvane-ext-two", top_level="\n_private\norvane_ext_one\n   orvane_ext_two  \n")
    site.distribution("orvane-ext-Scan")
    site.distribution("orvane-ext-hidden", top_level="_a\n_b\n")
    import importlib.metadata as metadata
    dists = {d.metadata["Name"]: d for d in metadata.distributions(path=[str(site.root)])}
    assert pab._import_names_for_distribution(dists["orvane-ext-two"]) == ["orvane_ext_one", "orvane_ext_two"]
    assert pab._import_names_for_distribution(dists["orvane-ext-Scan"]) == ["orvane_ext_Scan"]
    assert pab._import_names_for_distribution(dists["orvane-ext-hidden"]) == ["orvane_ext_hidden"]


def test_records_from_metadata_and_the_import_path(pab, site):
    site.distribution("orvane-ext-pair", top_level="orvane_ext_left\norvane_ext_right\n",
                      packages={"orvane_ext_left": {}, "orvane_ext_right": {}})
    site.distribution("orvane-ext-owner", top_level="orvane_ext_shared\n", packages={"orvane_ext_shared": {}})
    site.package("orvane_ext_local")
    site.package("orvane_extension_sdk")
    site.package("Orvane_ext_caps")
    site.package("unrelated")
    records = pab.iter_installed_orvane_ext_packages()
    assert records == [
        {"dist_name": "orvane-ext-local", "import_name": "orvane_ext_local", "short_name": "local"},
        {"dist_name": "orvane-ext-owner", "import_name": "orvane_ext_shared", "short_name": "owner"},
        {"dist_name": "orvane-ext-pair", "import_name": "orvane_ext_left", "short_name": "pair"},
        {"dist_name": "orvane-ext-pair", "import_name": "orvane_ext_right", "short_name": "pair"},
    ]
    assert list(records[0]) == ["dist_name", "import_name", "short_name"]


def test_records_sort_by_short_name_in_code_point_order(pab, site):
    for name in ["orvane-ext-beta", "orvane-ext-Alpha", "orvane-ext-alpha"]:
        site.distribution(name, top_level=name.replace("-", "_") + "\n")
    assert [r["short_name"] for r in pab.iter_installed_orvane_ext_packages()] == ["Alpha", "alpha", "beta"]


def test_api_files(pab, site, tmp_path):
    both = site.package("orvane_ext_both", {"api.pyi": "", "api.py": ""})
    only = site.package("orvane_ext_only", {"api.py": ""})
    assert pab._api_source_files("orvane_ext_both") == [both / "api.pyi", both / "api.py"]
    assert pab._api_source_files("orvane_ext_only") == [only / "api.py"]
    assert pab._api_paths("orvane_ext_only") == (None, only / "api.py")
    assert pab._api_source_files("orvane_ext_not_there") == []
    assert pab._package_dir("orvane_ext_not_there") is None


def test_a_namespace_package_is_looked_up_in_its_first_location(pab, site):
    folder = site.root / "orvane_ext_spaced"
    folder.mkdir()
    (folder / "api.pyi").write_text("def f(): ...\n")
    site.packages.append("orvane_ext_spaced")
    assert pab._api_source_files("orvane_ext_spaced") == [folder / "api.pyi"]


def test_reading_api_files(pab, tmp_path):
    good = tmp_path / "good.pyi"
    good.write_text("def f(): ...\n", encoding="utf-8")
    bad = tmp_path / "bad.pyi"
    bad.write_bytes(b"def f(): '\xff'\n")
    assert pab._read_text(good) == "def f(): ...\n"
    assert pab._read_text(tmp_path / "missing.pyi") == ""
    with pytest.raises(UnicodeDecodeError):
        pab._read_text(bad)


def test_loading_an_api_module(pab, site):
    site.package("orvane_ext_upper", {"API.py": "VALUE = 7\n"})
    assert pab._load_api_module("orvane_ext_upper").VALUE == 7
    assert pab._load_api_module("orvane_ext_nowhere") is None


def test_constants(pab):
    assert pab._SKIP_API_NAMES == frozenset({"api_method", "BaseExtension", "agentTool"})
    assert pab._SKIP_IMPORT_NAMES == frozenset({"orvane_ext_plexora", "orvane_extension_sdk"})
    assert pab.logger.name == "orvane_ext_plexora.core.plugin_api_blocks"
