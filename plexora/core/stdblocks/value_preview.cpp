/*
 * Turns a Python value into a short text for display, with a status line, a bracketed type name,
 * size facts and a shortened dump. The work is done by Python source embedded as a string, which
 * is run once on first use; C++ keeps only its entry function and calls it for each value. That
 * function answers None itself, then tries the type rules in turn, falls back to the value's repr
 * when no rule applies, and turns an exception raised by a rule into an error text.
 */
#include "core/stdblocks/value_preview.hpp"

#include <pybind11/eval.h>

namespace py = pybind11;

namespace plexora::stdblocks {

namespace {

// Compiled once; the rules follow one another in the order they are tried.
const char* const kPreviewSource = R"PY(
import numpy as np

def _memory(nbytes):
    if nbytes < 1024:
        return f"{nbytes} bytes"
    if nbytes < 1024 * 1024:
        return f"{nbytes / 1024:.2f} KB"
    return f"{nbytes / (1024 * 1024):.2f} MB"

def _array(value, q):
    if value.size == 0:
        return f"Empty NumPy Array\n[{q}] shape={value.shape}, dtype={value.dtype}\nArray has no elements"
    if value.size <= 10:
        preview = str(value)
    else:
        with np.printoptions(threshold=10, edgeitems=3):
            preview = str(value)
    return (f"\u2713 [{q}]\nshape={value.shape}, dtype={value.dtype}, size={value.size}, "
            f"{_memory(value.nbytes)}\n{preview}")

def _pandas(value, name, q):
    try:
        import pandas as pd
    except Exception:
        return None
    if name == "DataFrame" and isinstance(value, pd.DataFrame):
        if value.empty:
            return f"Empty DataFrame\n[{q}] shape={value.shape}\nDataFrame has no data"
        with pd.option_context("display.max_rows", 10, "display.max_columns", 10):
            preview = value.to_string()
        return (f"\u2713 [{q}]\nshape={value.shape} (rows={value.shape[0]}, cols={value.shape[1]})\n"
                f"dtypes:\n{value.dtypes.to_string()}\n\n{preview}")
    if name == "Series" and isinstance(value, pd.Series):
        if value.empty:
            return f"Empty Series\n[{q}] length=0\nSeries has no data"
        with pd.option_context("display.max_rows", 10):
            preview = value.to_string()
        return f"\u2713 [{q}]\nlength={len(value)}, dtype={value.dtype}\n{preview}"
    return None

def _rules(value, s, q, module_name, pprint):
    if isinstance(value, np.ndarray):
        return _array(value, q)
    if hasattr(value, "to_string") and s in ("DataFrame", "Series"):
        text = _pandas(value, s, q)
        if text is not None:
            return text
    if isinstance(value, (list, tuple)):
        n = len(value)
        if n == 0:
            return f"Empty {s}\n[{s}] length=0\nCollection has no elements"
        if n > 100:
            shown = list(value[:5]) + ["..."] + list(value[-5:])
            preview = pprint.pformat(shown, width=60, compact=False, depth=4).replace("'...'", "...")
        else:
            preview = pprint.pformat(value, width=60, compact=False, depth=4)
        return f"\u2713 [{s}] length={n}\n{preview}"
    if isinstance(value, set):
        n = len(value)
        if n == 0:
            return f"Empty Set\n[{s}] length=0\nSet has no elements"
        if n > 100:
            shown = list(value)[:10] + ["..."]
            preview = "{" + pprint.pformat(shown, width=60)[1:-1] + "}"
        else:
            preview = pprint.pformat(value, width=60, compact=False)
        return f"\u2713 [{s}] length={n}\n{preview}"
    if isinstance(value, dict):
        n = len(value)
        if n == 0:
            return f"Empty Dictionary\n[{s}] keys=0\nDictionary has no key-value pairs"
        if n > 50:
            shown = dict(list(value.items())[:10])
            preview = pprint.pformat(shown, width=60, compact=False, depth=4)[:-1] + "\n  ...\n}"
        else:
            preview = pprint.pformat(value, width=60, compact=False, depth=4)
        return f"\u2713 [{s}] keys={n}\n{preview}"
    if isinstance(value, str):
        n = len(value)
        if n == 0:
            return f"Empty String\n[{s}] length=0\nString is empty: ''"
        if value.isspace():
            return f"Whitespace-Only String\n[{s}] length={n}\nString contains only whitespace: {value!r}"
        if "\n" in value or n > 60:
            if n > 1000:
                short = value[:500] + "\n...\n" + value[-500:]
                return f"\u2713 [{s}] length={n} (truncated)\n{short!r}"
            return f"\u2713 [{s}] length={n}\n{value!r}"
        return f"\u2713 [{s}] {value!r}"
    if isinstance(value, (bytes, bytearray)):
        n = len(value)
        if n == 0:
            empty = "b''" if isinstance(value, bytes) else "bytearray(b'')"
            return f"Empty {s}\n[{s}] length=0\n{empty}"
        if n > 32:
            preview = f"{value[:16]!r}...\nHex: {value[:16].hex(' ')}..."
        else:
            preview = repr(value)
        return f"\u2713 [{s}] length={n} bytes\n{preview}"
    if isinstance(value, (int, float, bool, complex)):
        if isinstance(value, float):
            if np.isnan(value):
                return f"NaN (Not a Number)\n[{s}] {value!s}"
            if np.isinf(value):
                return f"Infinity\n[{s}] {value!s}"
        return f"\u2713 [{s}] {value!s}"
    if "PySide6" in module_name or "PyQt" in module_name:
        text = f"<Qt Object: {q}>"
        if hasattr(value, "objectName") and value.objectName():
            text += f"\nObject Name: {value.objectName()}"
        return f"\u2713 [{q}]\n{text}"
    if hasattr(value, "__dict__"):
        attributes = vars(value)
        c = len(attributes)
        if c == 0:
            return f"Object with No Attributes\n[{q}]\nObject has no attributes in __dict__"
        if c <= 20:
            preview = pprint.pformat(attributes, width=60, compact=False, depth=3)
        else:
            shown = dict(list(attributes.items())[:10])
            preview = (pprint.pformat(shown, width=60, compact=False, depth=3)[:-1]
                       + f"\n  ... ({c - 10} more attributes)\n" + "}")
        return f"\u2713 [{q}] attributes={c}\n{preview}"
    if callable(value):
        doc = ""
        if hasattr(value, "__doc__") and value.__doc__:
            doc = "\nDoc: " + value.__doc__.strip().split("\n")[0][:100]
        return f"\u2713 [{q}] <callable>{doc}"
    return None

def format_value(value):
    if value is None:
        return "Input is None\n(No data received or connection not executed)"
    import pprint
    s = type(value).__name__
    module_name = type(value).__module__
    q = s if module_name == "builtins" else f"{module_name}.{s}"
    try:
        text = _rules(value, s, q, module_name, pprint)
        if text is None:
            # Anything else, and look-alikes of pandas types that are none.
            text = repr(value)
            if len(text) > 500:
                text = text[:250] + "\n...\n" + text[-250:]
            text = f"\u2713 [{q}]\n{text}"
        return text
    except Exception as error:
        try:
            fallback = str(value)[:200]
        except Exception:
            fallback = "<unable to convert to string>"
        return (f"Error Formatting Value\n[{q}]\nError: {type(error).__name__}: {error}"
                f"\n\nFallback display:\n{fallback}")
)PY";

// Builds the function on the first call and hands out the same one afterwards. The caller must
// hold the GIL, as running the source, copying the object and calling it all touch Python state.
py::object formatter()
{
    // Kept for the life of the process: Python objects must not be released after the
    // interpreter has finalised.
    static py::object* function = [] {
        // Serves as the globals of the source. The Python functions keep a reference to it, so the
        // helpers and the numpy import outlive this local variable.
        py::dict scope;
        // A new dict holds no builtins, and the source needs them for import, len, isinstance and
        // the exception names.
        scope["__builtins__"] = py::module_::import("builtins");
        // Defines the helpers and imports numpy, so a missing numpy raises here. The static is
        // then not initialised, and the next call tries again. pandas and pprint are imported
        // later, inside the functions that use them.
        py::exec(kPreviewSource, scope);
        // Only the entry function is fetched; it reaches the helpers through its globals.
        return new py::object(scope["format_value"]);
    }();
    // Returns a new reference, so the caller can drop its copy without affecting the stored one.
    return *function;
}

} // namespace

// The limits depend on the type. A list of 101 items shows the first and last five around "...",
// while one of 100 is printed whole, down to four levels of nesting. A dict of more than 50 keys
// shows its first ten, a string of more than 1000 characters its first and last 500. The rules use
// isinstance, so a namedtuple is shown as a tuple under its own type name. A frozenset matches no
// rule and gets its repr, cut to 250 characters at each end when longer than 500.
std::string formatValuePreview(const py::handle& value)
{
    // A value whose own repr raises an ordinary exception still gives text: the error's type and
    // message, followed by up to 200 characters of its str, or a fixed phrase if that fails too.
    // Exceptions outside Python's Exception class, such as KeyboardInterrupt, are not caught there
    // and reach the C++ caller as error_already_set.
    return formatter()(value).cast<std::string>();
}

} // namespace plexora::stdblocks
