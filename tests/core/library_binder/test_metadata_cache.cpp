// The function metadata record and the metadata cache file, driven from Python: each test runs a
// short script against the C++ operations that an embedded module exposes, and the script's
// assertions decide.

#include "core/library_binder/metadata_cache.hpp"

#include <gtest/gtest.h>
#include <pybind11/embed.h>

namespace py = pybind11;
using namespace plexora::binder;

namespace {

// The values are passed by position, so their order has to follow that of CacheSettings. All six
// keys must be in the dictionary, even those whose value is None.
CacheSettings settingsFrom(py::handle p)
{
    return CacheSettings{p["package_name"], p["identifier_base"], p["include_patterns"],
                         p["exclude_patterns"], p["max_functions"], p["cache_dir"]};
}

} // namespace

// Each cache function takes the settings as a plain dictionary, so a script can change one entry
// and call again without a bound settings type.
PYBIND11_EMBEDDED_MODULE(binder_cache_test, m)
{
    // This is where the record type is registered for Python; binder_inspection_test imports this
    // module to get it.
    registerFunctionMetadata(m);
    // The text behind the key is exposed as well, so that a script can check its parts and then
    // compare the key with the MD5 of that text.
    m.def("cache_key_text", [](py::dict s) { return cacheKeyText(settingsFrom(s)); });
    m.def("cache_key", [](py::dict s) { return cacheKey(settingsFrom(s)); });
    m.def("cache_path", [](py::dict s) { return cachePath(settingsFrom(s)); });
    m.def("save_cache", [](py::dict s, py::object functions) { saveCache(settingsFrom(s), functions); });
    m.def("load_cache", [](py::dict s) { return loadCache(settingsFrom(s)); });
    m.def("clear_cache", [](py::dict s) { return clearCache(settingsFrom(s)); });
}

namespace {

// settings() makes a new temporary folder on each call unless one is given, so two calls share
// cache files only if the folder is passed on. The enumeration table is a stand-alone module put
// into sys.modules, where an import by its full name finds it first. Resample.__module__ is set to
// that name because saved annotations refer to an enumeration by module and name.
const char* const kCachePrelude = R"py(
import enum, json, logging, os, re, sys, tempfile, types
from binder_cache_test import FunctionMetadata as FM, cache_key_text, cache_key, cache_path, save_cache, load_cache, clear_cache

records = []
class Collect(logging.Handler):
    def emit(self, record):
        records.append((record.levelname, record.getMessage()))
root = logging.getLogger()
root.setLevel(logging.DEBUG)
root.handlers[:] = [h for h in root.handlers if not isinstance(h, Collect)] + [Collect()]

def settings(package="json", folder=None, **extra):
    s = dict(package_name=package, identifier_base=package.lower() + ".functions", include_patterns=None,
             exclude_patterns=None, max_functions=1000, cache_dir=folder or tempfile.mkdtemp())
    s.update(extra)
    return s

table = types.ModuleType("orvane_ext_plexora.core.pillow_choices")
class Resample(enum.IntEnum):
    NEAREST = 0
    BILINEAR = 2
Resample.__module__ = table.__name__
table.Resample = Resample
sys.modules[table.__name__] = table
)py";

// A new scope per call gives each test its own records and its own Resample class; the entry in
// sys.modules is replaced to match. A failed assert ends the test as a C++ exception.
void runCacheScript(const char* script)
{
    py::dict scope;
    py::exec(kCachePrelude, scope);
    py::exec(script, scope);
}

TEST(FunctionMetadata, DefaultsAndDictionaryForm)
{
    // The order of the keys is checked through list(), since comparing dictionaries ignores it.
    // The function object has no entry of its own: the signature is kept as text, an enumeration
    // as module and name, and another annotation only as its repr, so 3 becomes "3". Empty
    // annotations are stored as None.
    runCacheScript(R"py(
r = FM("Canny", "cv2")
assert r.full_name == "cv2.Canny" and FM("Foo.bar", "pkg").full_name == "pkg.Foo.bar"
assert r.to_dict() == {"name": "Canny", "module_path": "cv2", "docstring": None, "is_async": False,
                       "signature_str": None, "annotations": None}
assert list(r.to_dict()) == ["name", "module_path", "docstring", "is_async", "signature_str", "annotations"]
assert FM("f", "m", annotations={}).to_dict()["annotations"] is None
import inspect
def f(a, b=2) -> int: pass
d = FM("f", "m", f, "doc", inspect.signature(f), True, {"mode": Resample, "x": 3}).to_dict()
assert d["signature_str"] == "(a, b=2) -> int" and d["is_async"] is True
assert d["annotations"] == {"mode": {"type": "enum", "module": "orvane_ext_plexora.core.pillow_choices", "name": "Resample"},
                            "x": {"type": "other", "repr": "3"}}
)py");
}

TEST(FunctionMetadata, RestoresCallableAndTableEnums)
{
    // "path.join" is followed attribute by attribute from the os module, and the signature is read
    // from the function found there: the result is (a, *p), the parameters of the POSIX version,
    // not the stored "(ignored)". A repr cannot be turned back into a value, so x is dropped. An
    // unknown name still gives a record, with a warning and no function; a missing required key or
    // an argument that is no real dict raises.
    runCacheScript(R"py(
import os.path
entry = {"name": "path.join", "module_path": "os", "signature_str": "(ignored)",
         "annotations": {"mode": {"type": "enum", "module": "orvane_ext_plexora.core.pillow_choices", "name": "Resample"},
                         "x": {"type": "other", "repr": "3"}}}
r = FM.from_dict(entry, os)
assert r.func_obj is os.path.join and str(r.signature) == "(a, *p)"
assert r.docstring is None and r.is_async is False
assert r.annotations == {"mode": Resample}
bare = FM.from_dict(entry)
assert bare.func_obj is None and bare.signature is None
missing = FM.from_dict({"name": "nope.gone", "module_path": "os"}, os)
assert missing.func_obj is None and ("WARNING", "Could not restore function object for nope.gone") in records
only_other = FM.from_dict({"name": "a", "module_path": "m", "annotations": {"x": {"type": "other", "repr": "3"}}})
assert only_other.annotations is None
for bad in ([("name", "a")], types.MappingProxyType({"name": "a", "module_path": "m"})):
    try:
        FM.from_dict(bad)
    except TypeError:
        pass
    else:
        raise AssertionError("accepted " + repr(bad))
try:
    FM.from_dict({"name": "a"})
except KeyError:
    pass
else:
    raise AssertionError("missing module_path accepted")
)py");
}

TEST(FunctionMetadata, ImportsOnlyEnumerationTableModules)
{
    // "this" is removed from sys.modules first, so its absence afterwards proves that it was not
    // imported. inspect._ParameterKind is a real enumeration, yet it is refused because of its
    // module. Each of the four entries fails in its own way and leaves one debug message, in the
    // order of the entries; only the part before the first colon is compared. With nothing
    // restored, annotations is None rather than empty.
    runCacheScript(R"py(
sys.modules.pop("this", None)
entry = {"name": "a", "module_path": "m", "annotations": {
    "p": {"type": "enum", "module": "this", "name": "Anything"},
    "q": {"type": "enum", "module": "inspect", "name": "_ParameterKind"},
    "r": [1, 2],
    "s": {"type": "enum", "module": "orvane_ext_plexora.core.pillow_choices", "name": "Missing"}}}
r = FM.from_dict(entry)
assert "this" not in sys.modules
assert r.annotations is None
debug = [m for level, m in records if level == "DEBUG"]
assert [m.split(":")[0] for m in debug] == [
    "Could not restore enum annotation this.Anything", "Could not restore enum annotation inspect._ParameterKind",
    "Could not deserialize annotation for r", "Could not restore enum annotation orvane_ext_plexora.core.pillow_choices.Missing"], debug
)py");
}

TEST(MetadataCache, KeyTextAndFileName)
{
    // The key text joins package, version, identifier base, both pattern lists, limit and wrapper
    // version, so a change in one of them leads to another file. None and an empty list give the
    // same key, and a package that cannot be imported has the version "unknown". In the file name
    // a dot becomes an underscore: PIL.Image gives PIL_Image_, 32 hex digits and .json. The
    // package name is part of a path, so empty names, slashes and double dots raise ValueError.
    runCacheScript(R"py(
import numpy
patterns = ["array|zeros|ones|full|empty|eye|identity", "add|subtract|multiply|divide|power|sqrt|exp|log",
            "sum|mean|std|var|min|max|median", "dot|matmul|cross", "concatenate|stack|split|reshape|transpose|flatten"]
s = settings("numpy", identifier_base="numpy.functions", include_patterns=patterns, max_functions=500)
assert cache_key_text(s) == ("numpy_" + numpy.__version__ + "_numpy.functions_incl:" + ",".join(patterns)
                             + "_excl:_max:500_wrapper_v:2.9.1")
import hashlib
assert cache_key(s) == hashlib.md5(cache_key_text(s).encode()).hexdigest()
assert cache_key(settings(include_patterns=None)) == cache_key(settings(include_patterns=[]))
assert cache_key(settings(exclude_patterns=None)) == cache_key(settings(exclude_patterns=[]))
assert cache_key(settings()) != cache_key(settings(max_functions=999))
assert "_unknown_" in cache_key_text(settings("no_such_package_xyz"))
p = settings("PIL.Image")
path = cache_path(p)
assert os.path.dirname(path) == p["cache_dir"]
assert re.fullmatch(r"PIL_Image_[0-9a-f]{32}\.json", os.path.basename(path))
for bad in ["../evil", "/abs/pkg", "a/b", "", "a..b"]:
    try:
        cache_path(settings(bad))
    except ValueError:
        pass
    else:
        raise AssertionError("accepted " + bad)
)py");
}

TEST(MetadataCache, SaveLoadRoundTrip)
{
    // Reading the file as ASCII works because other characters are escaped. The
    // decoder.JSONDecoder record is saved without a function object and still comes back with the
    // class: loading looks the name up in the imported package. clear_cache() tells whether there
    // was a file to remove, so the second call gives False. The refused list must leave no file
    // behind. The wrapper version is spelled out here and in the key test, so both have to follow
    // when it changes.
    runCacheScript(R"py(
import json as json_module
s = settings("json")
assert load_cache(s) is None and ("DEBUG", "No cache found for json") in records
functions = {"dumps": FM("dumps", "json", json_module.dumps, "doc \u00e4"), "decoder.JSONDecoder": FM("decoder.JSONDecoder", "json")}
save_cache(s, functions)
text = open(cache_path(s), encoding="ascii").read()
data = json.loads(text)
assert list(data) == ["package_name", "identifier_base", "wrapper_version", "timestamp", "functions"]
assert data["wrapper_version"] == "2.9.1" and isinstance(data["timestamp"], float)
assert list(data["functions"]) == ["dumps", "decoder.JSONDecoder"]
assert text.startswith('{\n  "package_name": "json"') and "\\u00e4" in text
loaded = load_cache(s)
assert list(loaded) == ["dumps", "decoder.JSONDecoder"]
assert loaded["dumps"].func_obj is json_module.dumps and loaded["dumps"].docstring == "doc \u00e4"
assert loaded["decoder.JSONDecoder"].func_obj is json_module.decoder.JSONDecoder
assert ("INFO", "Loaded wrapper cache for json with 2 functions") in records
assert clear_cache(s) is True and clear_cache(s) is False
assert not os.path.exists(cache_path(s))
try:
    save_cache(s, [("dumps", functions["dumps"])])
except TypeError:
    pass
else:
    raise AssertionError("list accepted")
assert not os.path.exists(cache_path(s))
)py");
}

TEST(MetadataCache, BadFilesAreMisses)
{
    // The calls of write() replace one and the same file. A file that is unreadable as a whole, or
    // belongs to another package, is a miss and gives None. A single bad entry is only skipped: b
    // lacks module_path, a is still loaded. A file without "functions" counts as a hit with no
    // entries, so the result is an empty dictionary. The last file is well formed, but its package
    // cannot be imported, which makes it a miss too.
    runCacheScript(R"py(
s = settings("json")
def write(content):
    with open(cache_path(s), "w") as f:
        f.write(content)
write("[1, 2]")
assert load_cache(s) is None and records[-1][1].startswith("Failed to load cache for json: ")
write("{broken")
assert load_cache(s) is None and records[-1][1].startswith("Failed to load cache for json: ")
write(json.dumps({"package_name": "other", "functions": {}}))
assert load_cache(s) is None and records[-1] == ("WARNING", "Cache package mismatch for json")
write(json.dumps({"package_name": "json", "functions": {"a": {"name": "dumps", "module_path": "json"}, "b": {"name": "x"}}}))
loaded = load_cache(s)
assert list(loaded) == ["a"] and ("WARNING", "Failed to deserialize b: 'module_path'") in records
write(json.dumps({"package_name": "json"}))
assert load_cache(s) == {}
gone = settings("no_such_package_xyz", folder=s["cache_dir"])
with open(cache_path(gone), "w") as f:
    f.write(json.dumps({"package_name": "no_such_package_xyz", "functions": {}}))
assert load_cache(gone) is None and records[-1] == ("WARNING", "Cannot import no_such_package_xyz, cache invalid")
)py");
}

} // namespace
