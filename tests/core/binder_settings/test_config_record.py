import pytest

BUILTIN_KEYS = ["cv2", "PIL.Image", "numpy", "scipy.ndimage"]


def test_defaults(settings):
    c = settings.PackageWrapperConfig("pkg", "pkg.base")
    assert c.to_dict() == {"package_name": "pkg", "identifier_base": "pkg.base", "enabled": True,
                           "include_patterns": [".*"], "exclude_patterns": [], "max_functions": 1000,
                           "category": None}
    assert list(c.to_dict()) == ["package_name", "identifier_base", "enabled", "include_patterns",
                                 "exclude_patterns", "max_functions", "category"]


def test_default_lists_are_not_shared(settings):
    a = settings.PackageWrapperConfig("a", "a")
    b = settings.PackageWrapperConfig("b", "b")
    a.include_patterns.append("x")
    a.exclude_patterns.append("y")
    assert b.include_patterns == [".*"] and b.exclude_patterns == []


def test_positional_order_and_stored_unchanged(settings):
    patterns = ("t",)
    c = settings.PackageWrapperConfig("p", "b", "false", patterns, None, "7", "Cat")
    assert (c.enabled, c.include_patterns, c.exclude_patterns, c.max_functions, c.category) == \
        ("false", patterns, None, "7", "Cat")
    assert c.to_dict()["include_patterns"] is patterns


@pytest.mark.parametrize("data, fragment", [
    ({"package_name": "p"}, "identifier_base"),
    ({"identifier_base": "b"}, "package_name"),
    ({"package_name": "p", "identifier_base": "b", "colour": 1}, "colour"),
])
def test_from_dict_rejects_bad_members(settings, data, fragment):
    with pytest.raises(TypeError, match=fragment):
        settings.PackageWrapperConfig.from_dict(data)


@pytest.mark.parametrize("data", [["p", "b"], "text", None])
def test_from_dict_needs_a_mapping(settings, data):
    with pytest.raises(TypeError, match="data"):
        settings.PackageWrapperConfig.from_dict(data)


def test_round_trip_and_equality(settings):
    c = settings.PackageWrapperConfig("p", "b", False, ["a"], ["b"], 5, "C")
    again = settings.PackageWrapperConfig.from_dict(c.to_dict())
    assert again == c and again is not c
    again.max_functions = 6
    assert again != c
    assert c != "p"
    with pytest.raises(TypeError):
        hash(c)
    with pytest.raises(TypeError):
        c < again


def test_builtin_entries(settings):
    configs = settings.AutoWrapperManager().configs
    assert list(configs) == BUILTIN_KEYS
    assert [c.package_name for c in configs.values()] == BUILTIN_KEYS
    assert [c.enabled for c in configs.values()] == [False] * 4
    assert [c.max_functions for c in configs.values()] == [1000, 200, 300, 200]
    assert [c.category for c in configs.values()] == ["Image Processing", "Image Processing",
                                                      "Math & Arrays", "Image Processing"]
    assert configs["cv2"].to_dict() == {
        "package_name": "cv2", "identifier_base": "cv2.functions", "enabled": False,
        "include_patterns": [".*"], "exclude_patterns": [".*__.*", "cuda.*", "ocl.*"],
        "max_functions": 1000, "category": "Image Processing"}
    assert configs["numpy"].include_patterns[0] == "array|zeros|ones|full|empty|eye|identity"
    assert len(configs["numpy"].include_patterns) == 5


def test_example_constant(settings):
    example = settings.DEFAULT_CONFIG_EXAMPLE
    assert list(example) == ["cv2", "PIL.Image"]
    assert all(e["enabled"] is True and len(e) == 7 for e in example.values())
    assert example["PIL.Image"]["exclude_patterns"] == [".*__.*"]
