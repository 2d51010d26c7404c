// The source of a custom node's function, so that a script that calls it runs without the package:
// the definitions it needs are taken from its module's file (read and parsed, never run).
#include "core/script_bridge/graph_to_code_converter.hpp"

#include "core/script_bridge/py_text.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace py = pybind11;

namespace plexora::script_bridge {
namespace {

// The prefix of a custom module's name in sys.modules and also the package whose folders are
// searched, so both lookups in moduleFile follow this one string.
constexpr const char* kCustomPackage = "orvane_ext_plexora.customNodes";

// The class is looked up on Python's ast module by name, so a misspelt kind raises AttributeError
// instead of answering false.
bool isAstKind(py::handle node, const char* kind)
{
    return py::isinstance(node, py::module_::import("ast").attr(kind));
}

// The file of the custom node module `module`: the loaded module's, else the one in the package's
// custom node folder. Empty when there is none.
std::string moduleFile(const std::string& module)
{
    const py::object modules = py::module_::import("sys").attr("modules");
    const py::str qualified(std::string(kCustomPackage) + "." + module);
    if (modules.contains(qualified)) {
        // A loaded module settles the answer: if its __file__ is missing or None the result is
        // empty, and the package's folders are not tried.
        const py::object file = py::getattr(modules[qualified], "__file__", py::none());
        return PyUnicode_Check(file.ptr()) ? file.cast<std::string>() : std::string();
    }
    // For a dotted name find_spec imports the parent package first, so this can raise when the
    // parent is absent; customFunctionSource turns that error into no source.
    const py::object spec = py::module_::import("importlib.util").attr("find_spec")(kCustomPackage);
    if (spec.is_none() || spec.attr("submodule_search_locations").is_none())
        return {};
    const py::object path = py::module_::import("os.path");
    // A package may have several search locations; they are tried in order and the first that
    // holds the file wins.
    for (py::handle folder : spec.attr("submodule_search_locations")) {
        const py::object candidate = path.attr("join")(folder, module + ".py");
        if (path.attr("isfile")(candidate).cast<bool>())
            return candidate.cast<std::string>();
    }
    return {};
}

// `if __name__ == "__main__":`, which never runs when the module is imported.
bool isMainGuard(py::handle statement)
{
    // Only an If statement may be passed, since other statements need not have a `test`;
    // boundNames checks the kind before it calls this.
    const py::object test = statement.attr("test");
    return isAstKind(test, "Compare") && isAstKind(test.attr("left"), "Name")
        && test.attr("left").attr("id").cast<std::string>() == "__name__";
}

// The names a top-level statement binds: a definition's name, assignment targets, imported names.
std::vector<std::string> boundNames(py::handle statement)
{
    std::vector<std::string> names;
    if (isAstKind(statement, "FunctionDef") || isAstKind(statement, "AsyncFunctionDef") || isAstKind(statement, "ClassDef")) {
        names.push_back(statement.attr("name").cast<std::string>());
    } else if (isAstKind(statement, "Assign") || isAstKind(statement, "AnnAssign")) {
        // An Assign has a list of targets (`a = b = 1` has two) while an AnnAssign has one,
        // wrapped here so that one loop serves both. Walking each target finds the names inside
        // patterns: `a, (b, c) = t` gives a, b and c.
        const py::list targets = isAstKind(statement, "Assign") ? py::list(statement.attr("targets"))
                                                          : py::list(py::make_tuple(statement.attr("target")));
        for (py::handle target : targets)
            for (py::handle node : py::module_::import("ast").attr("walk")(target))
                if (isAstKind(node, "Name"))
                    names.push_back(node.attr("id").cast<std::string>());
    } else if (isAstKind(statement, "Import") || isAstKind(statement, "ImportFrom")) {
        for (py::handle alias : statement.attr("names")) {
            const py::object asName = alias.attr("asname");
            const std::string name = asName.is_none() ? alias.attr("name").cast<std::string>() : asName.cast<std::string>();
            // `import os.path` binds only `os`, so the name is cut at its first dot; `import
            // os.path as p` binds `p`, which has no dot and stays whole.
            names.push_back(name.substr(0, name.find('.')));
        }
    } else if ((isAstKind(statement, "If") && !isMainGuard(statement)) || isAstKind(statement, "Try") || isAstKind(statement, "With")) {
        // `try: import x / except ImportError: x = None` and the like bind names too.
        for (py::handle node : py::module_::import("ast").attr("walk")(statement)) {
            if (node.is(statement))
                continue;
            // The walk reaches every depth, so a nested If needs no recursion of its own. The
            // kinds listed here are handled by the branches above, so the recursion ends one level
            // down.
            if (isAstKind(node, "FunctionDef") || isAstKind(node, "AsyncFunctionDef") || isAstKind(node, "ClassDef") || isAstKind(node, "Assign")
                || isAstKind(node, "AnnAssign") || isAstKind(node, "Import") || isAstKind(node, "ImportFrom"))
                for (std::string& name : boundNames(node))
                    names.push_back(std::move(name));
        }
    }
    return names;
}

// An import the script cannot make without the package: a relative one, or one of the package.
bool needsPackage(py::handle statement)
{
    // Expects an Import or ImportFrom. `from . import x` has no module name but a level of 1, so
    // the level alone marks it as relative. The dot in the prefix test keeps a package whose name
    // merely starts with the same letters from matching.
    if (isAstKind(statement, "ImportFrom")) {
        const py::object module = statement.attr("module");
        const std::string name = module.is_none() ? std::string() : module.cast<std::string>();
        return statement.attr("level").cast<int>() > 0 || name == "orvane_ext_plexora"
            || name.starts_with("orvane_ext_plexora.");
    }
    for (py::handle alias : statement.attr("names")) {
        const std::string name = alias.attr("name").cast<std::string>();
        if (name == "orvane_ext_plexora" || name.starts_with("orvane_ext_plexora."))
            return true;
    }
    return false;
}

// The whole lines of a top-level statement, decorators included.
std::string statementLines(const std::vector<std::string>& lines, py::handle statement)
{
    long first = statement.attr("lineno").cast<long>();
    if (py::hasattr(statement, "decorator_list"))
        for (py::handle decorator : statement.attr("decorator_list"))
            first = std::min(first, decorator.attr("lineno").cast<long>());
    const long last = statement.attr("end_lineno").cast<long>();
    std::string text;
    for (long n = first; n <= last && n <= static_cast<long>(lines.size()); ++n)
        text += (text.empty() ? "" : "\n") + lines[static_cast<size_t>(n - 1)];
    return text;
}

} // namespace

// Parses the module's file, maps each top-level name to the statement that binds it, follows the
// used names from `topName`, then cuts the statements reached out of the text. Returns nullopt
// rather than a partial source when a step fails or a needed statement imports from the package.
std::optional<CustomSource> GraphToCodeConverter::customFunctionSource(const std::string& module,
                                                                       const std::string& topName)
{
    // The module name becomes part of a file path and of a dotted name, where a slash or a dot
    // would lead to some other place.
    if (!pytext::isIdentifier(module) || !pytext::isIdentifier(topName))
        return std::nullopt;
    try {
        const std::string file = moduleFile(module);
        // A loaded module can come from a compiled file, which has no text to parse.
        if (file.empty() || !file.ends_with(".py"))
            return std::nullopt;
        const py::object handle = py::module_::import("builtins").attr("open")(file, "r", py::arg("encoding") = "utf-8");
        py::object text;
        try {
            text = handle.attr("read")();
        } catch (...) {
            handle.attr("close")();
            throw;
        }
        handle.attr("close")();
        const py::object tree = py::module_::import("ast").attr("parse")(text, file);
        std::vector<py::object> statements;
        std::map<std::string, size_t> definer;
        for (py::handle statement : tree.attr("body")) {
            // The index is taken before the statement is appended, so it is the position the
            // statement is about to get. A later binding replaces an earlier one: a name bound by
            // statements 3 and 7 maps to 7.
            for (const std::string& name : boundNames(statement))
                definer[name] = statements.size();
            statements.push_back(py::reinterpret_borrow<py::object>(statement));
        }
        const auto top = definer.find(topName);
        if (top == definer.end())
            return std::nullopt;
        const py::handle own = statements[top->second];
        // A name bound by an assignment, an import or a definition inside an `if` or `try` is
        // turned down here; only a direct top-level definition is copied.
        if (!isAstKind(own, "FunctionDef") && !isAstKind(own, "AsyncFunctionDef") && !isAstKind(own, "ClassDef"))
            return std::nullopt;
        // The definition and, transitively, every top-level statement that binds a name it uses.
        std::set<size_t> needed{top->second};
        std::vector<size_t> pending{top->second};
        while (!pending.empty()) {
            const size_t index = pending.back();
            pending.pop_back();
            for (py::handle node : py::module_::import("ast").attr("walk")(statements[index])) {
                if (!isAstKind(node, "Name"))
                    continue;
                // Names are matched by text without regard to scope, so a local variable that
                // shares a top-level name brings that statement in too. Builtins are not in the
                // map and are passed over.
                const auto found = definer.find(node.attr("id").cast<std::string>());
                // A statement is queued only when it is new to `needed`, so each is walked once
                // and two functions that call each other do not loop for ever.
                if (found != definer.end() && needed.insert(found->second).second)
                    pending.push_back(found->second);
            }
        }
        const std::vector<std::string> lines = pytext::splitLines(text.cast<std::string>());
        CustomSource source;
        // The set iterates in ascending index, which keeps the file's order: 7, 2 and 4 come out
        // as 2, 4, 7. A base class or a default value thus stays ahead of the definition that uses
        // it.
        for (size_t index : needed) {
            const py::handle statement = statements[index];
            // The walk also finds imports inside function bodies and `try` blocks, as those would
            // fail in the script just as a top-level one would.
            for (py::handle node : py::module_::import("ast").attr("walk")(statement))
                if ((isAstKind(node, "Import") || isAstKind(node, "ImportFrom")) && needsPackage(node))
                    return std::nullopt;
            const bool import = isAstKind(statement, "Import") || isAstKind(statement, "ImportFrom");
            if (import) {
                source.imports.push_back(statementLines(lines, statement));
                continue;
            }
            source.blocks.push_back(statementLines(lines, statement));
            // Names are collected for the copied blocks only, not for plain imports, and one block
            // may add several.
            for (const std::string& name : boundNames(statement))
                source.names.push_back(name);
        }
        return source;
    } catch (const py::error_already_set& error) {
        // KeyboardInterrupt and SystemExit do not derive from Exception, so they pass on; a syntax
        // error or an unreadable file just means no source.
        if (!error.matches(PyExc_Exception))
            throw;
        return std::nullopt;
    }
}

} // namespace plexora::script_bridge
