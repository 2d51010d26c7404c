// Signature recovery from documentation and the package function inspector, driven from Python
// against the C++ operations registered in an embedded module.

#include "core/library_binder/bounded_pattern.hpp"
#include "core/library_binder/package_inspector.hpp"
#include "core/library_binder/signature_recovery.hpp"

#include <gtest/gtest.h>
#include <pybind11/embed.h>

namespace py = pybind11;
using namespace plexora::binder;

// The body runs when a script first imports the module, not at program start.
PYBIND11_EMBEDDED_MODULE(binder_inspection_test, m)
{
    // The operations below work on FunctionMetadata records, so the module that registers the type
    // is imported first instead of registering it a second time here.
    py::module_::import("binder_cache_test"); // FunctionMetadata
    registerSignatureRecovery(m);
    registerPackageFunctionInspector(m);
    registerBoundedPattern(m);
}

namespace {

// Run before each script. Every run has its own records list, filled with (level, message) pairs;
// the root level is DEBUG so that debug messages reach it too. parse() always looks for a function
// named "f", and sig("(a, b)") defines a function with these parameters and returns its real
// inspect.Signature.
const char* const kPrelude = R"py(
import enum, inspect, logging, sys, types
import binder_inspection_test as lb
from binder_cache_test import FunctionMetadata as FM

records = []
class Collect(logging.Handler):
    def emit(self, record):
        records.append((record.levelname, record.getMessage()))
root = logging.getLogger()
root.setLevel(logging.DEBUG)
root.handlers[:] = [h for h in root.handlers if not isinstance(h, Collect)] + [Collect()]

def parse(doc):
    return lb.parse_signature_from_docstring("f", doc)

def sig(text):
    namespace = {}
    exec("def g" + text + ": pass", namespace)
    return inspect.signature(namespace["g"])
)py";

// Both scripts share one dictionary of globals, so the second sees the prelude's names, and a new
// one is made per call. A failed Python assert leaves as a C++ exception, which GoogleTest reports
// as a failure. Changes to sys.modules and to the root logger outlast the call.
void runScript(const char* script)
{
    py::dict scope;
    py::exec(kPrelude, scope);
    py::exec(script, scope);
}

TEST(SignatureRecovery, GenericSignaturesAndPreference)
{
    // The docstring wins only over a signature with variable arguments, and only if it names more
    // parameters: against (a, b, *args, **kwargs), "f(a, b)" ties at 2 and loses, "f(a, b, out)"
    // has 3 and wins. A plain (a, b) is kept even against four documented names. Markers and
    // starred entries are not counted, so the list of five gives 2.
    runScript(R"py(
assert lb._is_generic_varargs_signature(None)
assert lb._is_generic_varargs_signature(sig("(*args)")) and lb._is_generic_varargs_signature(sig("(*args, **kwargs)"))
assert not lb._is_generic_varargs_signature(sig("()")) and not lb._is_generic_varargs_signature(sig("(a, *args)"))
assert not lb._should_prefer_docstring_signature(FM("f", "m", signature=sig("(a, b)"), docstring="f(a, b, c, d)"))
varargs = sig("(a, b, *args, **kwargs)")
assert not lb._should_prefer_docstring_signature(FM("f", "m", signature=varargs, docstring="f(a, b)"))
assert lb._should_prefer_docstring_signature(FM("f", "m", signature=varargs, docstring="f(a, b, out)"))
assert lb._should_prefer_docstring_signature(types.SimpleNamespace())
assert lb._count_docstring_named_params(["a", "/", "out=None", "*args", "**kwargs"]) == 2
assert lb._count_docstring_named_params(None) == 0
assert lb._UFUNC_INTERNAL_PARAMS == frozenset({"signature", "extobj"})
)py");
}

TEST(SignatureRecovery, CallLineParsing)
{
    // None means that no complete call of f was found, an empty list that f takes no parameters.
    // Parameters after a bare "*" get "=None" if they have no default, and the "*" itself is
    // dropped. Repeated names are numbered: in "f(x, x, x_2)" the second x becomes x_2, which then
    // clashes with the documented x_2 and makes that one x_2_2.
    runScript(R"py(
cases = {
    "": None, "\n  \n": None, "Compute the value.": None, "xf(a)": None, "f(a, b": None,
    "f()": [], "f(a, b=2)": ["a", "b=2"], "f (a)": ["a"], "See g(x).\n  f(a)": ["a"],
    "f(a[, b[, c]])": ["a", "b", "c"], "f(shape=[1, 2])": ["shape=1"],
    "f(a, *, b, c=1)": ["a", "b=None", "c=1"], "f(a, /, b)": ["a", "/", "b"],
    "f(x, *args, **kwargs)": ["x", "*args", "**kwargs"], "f(x, x=1)": ["x", "x_2=1"],
    "f(x, x, x_2)": ["x", "x_2", "x_2_2"], "f(a, ...)": ["a"], "f(int x, double y=0.5)": ["x", "y=0.5"],
    "f(mode=MODE_A)": ["mode='MODE_A'"], "f(s='a(b')": None, "f(a,\n   b=1)": ["a", "b=1"],
    "f(x=)": ["x=<no value>"], "f((a1, a2, ...), axis=0)": ["seq", "axis=0"],
    "f(c, [x, y], /)": ["c", "x", "y", "/"], "f(a=1[, b])": ["a=1", "b"],
}
for doc, expected in cases.items():
    assert parse(doc) == expected, (doc, parse(doc), expected)
try:
    lb.parse_signature_from_docstring("f", None)
except TypeError:
    pass
else:
    raise AssertionError("None accepted")
)py");
}

TEST(SignatureRecovery, TokensDefaultsAndNames)
{
    // Defaults pass through two steps: "x=" is first normalised to "x=<no value>", and the
    // sanitiser then turns "<no value>" into None. The sanitiser keeps Python literals, quotes
    // bare words such as x, and gives None for C++ text such as a::b. An OpenCV line needs its
    // "->" part: without it the result is None, not an empty list.
    runScript(R"py(
norm = lb._normalize_typed_param_token
assert norm("Image image1") == "image1" and norm("uint8_t insideValue=1") == "insideValue=1"
assert norm("VectorUInt32 padLowerBound=std::vector<...>(3, 0)") == "padLowerBound=None"
assert norm("x=") == "x=<no value>" and norm("=5") is None and norm("x: int") == "int"
assert norm("  ") is None and norm("/") == "/" and norm("**kw") == "**kw"
san = lb._sanitize_docstring_default
for given, expected in [("", "None"), ("<no value>", "None"), ("op3", "None"), ("func12", "None"),
                        ("op", "'op'"), ("a::b", "None"), ("vector<int>", "None"), ("a<b", "'a<b'"),
                        ("-1", "-1"), ("True", "True"), ("()", "()"), ("'x'", "'x'"), ("x", "'x'")]:
    assert san(given) == expected, (given, san(given))
cv = lb.parse_opencv_signature
assert cv("imread", "imread(filename[, flags]) -> retval") == ["filename", "flags"]
assert cv("imread", "imread(filename)") is None
assert cv("f", "f() -> None") == [] and cv("f", "f(*args) -> x") == []
assert lb.should_default_to_none_for_cv2("dst", "cv2") and lb.should_default_to_none_for_cv2("mask", "cv2.cuda")
assert not lb.should_default_to_none_for_cv2("src", "cv2") and not lb.should_default_to_none_for_cv2("dst", "numpy")
assert not lb.should_default_to_none_for_cv2("Dst", "cv2")
assert lb._rename_method_receiver("self") == "obj" and lb._rename_method_receiver("cls") == "cls_arg"
assert lb._rename_method_receiver("this") is None
)py");
}

// Needs the prelude's imports. A None entry in sys.modules makes Python's import of that name
// fail, so the choice lists come from the plain "choice_registry" module, whose stub knows just
// two parameters. abcd and xabc are second names of beta and alpha, chosen to tell a match at the
// start of a name from one further in.
const char* const kFakePackage = R"py(
pkg = types.ModuleType("fake_pkg")
def alpha(a, mode=0): return a
def beta(x): return x
async def gamma(): pass
def _hidden(): pass
class Tools:
    @staticmethod
    def build(size): return size
    @staticmethod
    def _private(): pass
    @classmethod
    def make(cls): pass
    def method(self): pass
class MoreTools(Tools):
    @staticmethod
    def extra(): pass
class Scaler:
    def __call__(self, v): return v
pkg.alpha, pkg.beta, pkg.gamma, pkg._hidden, pkg.Tools, pkg.MoreTools = alpha, beta, gamma, _hidden, Tools, MoreTools
pkg.scale = Scaler()
pkg.abcd = beta
pkg.xabc = alpha
pkg.submodule = types.ModuleType("fake_pkg.submodule")
pkg.value = 3
pkg.builtin_len = len
sys.modules["fake_pkg"] = pkg

class Mode(enum.Enum):
    A = 0
registry = types.ModuleType("choice_registry")
registry.get_enum_annotation = lambda module, func, param: Mode if (func, param) in {("alpha", "mode"), ("builtin_len", "obj")} else None
sys.modules["orvane_ext_plexora.core.choice_registry"] = None
sys.modules["choice_registry"] = registry
)py";

TEST(PackageInspector, ListsCallablesAndStaticMethodsInNameOrder)
{
    // runScript() has no place for the fake package between prelude and assertions, so the three
    // scripts run here in one scope, in this order.
    py::dict scope;
    py::exec(kPrelude, scope);
    py::exec(kFakePackage, scope);
    // Capitals sort before small letters, which puts the class entries first. MoreTools lists the
    // static method it inherits; class methods, instance methods, underscored names, submodules
    // and plain values are left out. Exclusion patterns match from the start of the name: "abc"
    // drops abcd but keeps xabc, for which ".*abc" is needed, and "Tools" drops Tools.build but
    // keeps MoreTools.extra.
    py::exec(R"py(
i = lb.PackageFunctionInspector("fake_pkg")
found = i.inspect_package()
assert list(found) == ["MoreTools.build", "MoreTools.extra", "Tools.build", "abcd", "alpha", "beta",
                       "builtin_len", "gamma", "scale", "xabc"], list(found)
assert found["alpha"].annotations == {"mode": Mode} and found["beta"].annotations is None
assert found["Tools.build"].annotations is None and found["Tools.build"].module_path == "fake_pkg"
assert found["gamma"].is_async is True and str(found["alpha"].signature) == "(a, mode=0)"
assert found["builtin_len"].annotations == {"obj": Mode}
assert i.inspect_package() is found
excl = lb.PackageFunctionInspector("fake_pkg", exclude_patterns=["abc", "Tools"])
assert "abcd" not in excl.inspect_package() and "xabc" in excl._metadata_cache and "Tools.build" not in excl._metadata_cache
assert "MoreTools.extra" in excl._metadata_cache
assert not excl._should_include("abcd") and lb.PackageFunctionInspector("p", exclude_patterns=[".*abc"])._should_include("xabc") is False
)py", scope);
}

TEST(PackageInspector, LimitsImportsAndArguments)
{
    py::dict scope;
    py::exec(kPrelude, scope);
    py::exec(kFakePackage, scope);
    // A limit of 2.7 is cut to 2 and keeps the first two names in order; the warning is then
    // expected twice, which is why records is cleared beforehand. A package that cannot be
    // imported gives an empty result and a log entry, whereas wrong argument types and bad
    // patterns raise in the constructor. A tuple of patterns is refused: it has to be a list.
    py::exec(R"py(
assert lb.PackageFunctionInspector("fake_pkg", max_functions=0).inspect_package() == {}
assert ("WARNING", "Reached max_functions limit (0) for fake_pkg") in records
records.clear()
two = lb.PackageFunctionInspector("fake_pkg", max_functions=2.7).inspect_package()
assert list(two) == ["MoreTools.build", "MoreTools.extra"]
assert [m for _, m in records if m.startswith("Reached")] == ["Reached max_functions limit (2) for fake_pkg"] * 2
missing = lb.PackageFunctionInspector("no_such_package_xyz")
assert missing.inspect_package() == {} and records[-1][1].startswith("Failed to import package no_such_package_xyz: ")
for kwargs in ({"package_name": 1}, {"package_name": "p", "include_patterns": ("a",)},
               {"package_name": "p", "max_functions": None}, {"package_name": "p", "max_functions": "3"}):
    try:
        lb.PackageFunctionInspector(**kwargs)
    except TypeError:
        pass
    else:
        raise AssertionError(kwargs)
import re
try:
    lb.PackageFunctionInspector("p", include_patterns=["("])
except re.error:
    pass
else:
    raise AssertionError("bad pattern compiled")
)py", scope);
}

} // namespace
