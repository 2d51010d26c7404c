/*
 * Finds host extensions and their API files from package metadata and module lookup.
 * iterInstalledOrvaneExtPackages builds one record per import name, first from installed
 * distributions and then from modules on the import path. A record's import name then leads
 * through packageDir and apiPaths to apiSourceFiles, whose paths readText can load. Lookup
 * failures mostly shrink the result instead of raising, so a broken installation yields fewer
 * records or files. loadApiModule stands apart, because it really imports the extension and so
 * runs its code.
 */
#include "core/plugin_api_blocks/extension_discovery.hpp"


#include <initializer_list>

namespace py = pybind11;

namespace plexora::pluginapi {
namespace {

// There is no trailing dash, so "orvane-ext" alone matches, and so does "orvane-extension-sdk";
// the latter is kept out by skipDistNames.
constexpr const char* kDistPrefix = "orvane-ext";
// The slice in extensionShortName cuts exactly this prefix, 11 characters long, so the two must
// change together.
constexpr const char* kShortNamePrefix = "orvane_ext_";
constexpr const char* kModulePrefix = "orvane_ext";

py::frozenset frozen(std::initializer_list<const char*> names)
{
    py::set items;
    for (const char* name : names)
        items.add(py::str(name));
    return py::frozenset(items);
}

py::dict extensionRecord(py::handle distName, py::handle importName, py::handle shortName)
{
    py::dict record;
    record["dist_name"] = distName;
    record["import_name"] = importName;
    record["short_name"] = shortName;
    return record;
}

// The metadata field `Name`, or "" when the distribution has none.
py::str distributionName(py::handle dist)
{
    const py::object name = dist.attr("metadata")[py::str("Name")];
    return name.is_none() ? py::str("") : py::str(name);
}

bool isFile(const py::object& path) { return path.attr("is_file")().cast<bool>(); }

} // namespace

py::frozenset skipDistNames()
{
    return frozen({"orvane-ext-plexora", "orvane_ext_plexora", "orvane-extension-sdk", "orvane_extension_sdk"});
}

py::frozenset skipImportNames() { return frozen({"orvane_ext_plexora", "orvane_extension_sdk"}); }

py::frozenset skipApiNames() { return frozen({"api_method", "BaseExtension", "agentTool"}); }

py::str normDistName(py::handle name)
{
    return name.attr("strip")().attr("lower")().attr("replace")("_", "-");
}

bool isOrvaneExtDistribution(py::handle name)
{
    const py::str normalised = normDistName(name);
    return !skipDistNames().contains(normalised) && normalised.attr("startswith")(kDistPrefix).cast<bool>();
}

// Lower case is used only to test the prefix; the result keeps its capitals. "Orvane-Ext-Cell.Map"
// becomes "Orvane_Ext_Cell.Map", loses 11 characters to give "Cell.Map" and ends as "Cell_Map".
// Plain "orvane-ext" lacks the final underscore of the prefix and gives "orvane_ext".
py::str extensionShortName(py::handle name)
{
    py::str text = name.attr("strip")().attr("replace")("-", "_");
    if (text.attr("lower")().attr("startswith")(kShortNamePrefix).cast<bool>())
        text = text[py::slice(11, static_cast<py::ssize_t>(py::len(text)), 1)];
    py::list kept;
    for (py::handle character : text) {
        // isalnum follows Unicode, so accented and non-Latin letters survive; other characters
        // become "_".
        const bool keep = character.attr("isalnum")().cast<bool>() || character.equal(py::str("_"));
        kept.append(keep ? py::reinterpret_borrow<py::object>(character) : py::str("_"));
    }
    const py::str shortName = py::str("").attr("join")(kept).attr("strip")("_");
    return py::len(shortName) > 0 ? shortName : py::str("extension");
}

py::list importNamesForDistribution(py::handle dist)
{
    py::str topLevel("");
    try {
        const py::object text = dist.attr("read_text")("top_level.txt");
        // read_text gives None when the distribution has no such file. That case, a read error and
        // a file that lists only private names all end in the fallback below.
        if (!text.is_none())
            topLevel = py::str(text);
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
    }
    py::list names;
    for (py::handle line : topLevel.attr("splitlines")()) {
        const py::str name = line.attr("strip")();
        if (py::len(name) > 0 && !name.attr("startswith")("_").cast<bool>())
            names.append(name);
    }
    if (py::len(names) > 0)
        return names;
    // The fallback keeps case and dots, so it is a guess at the import name and need not be
    // importable.
    const py::str fallback = distributionName(dist).attr("replace")("-", "_");
    if (py::len(fallback) > 0)
        names.append(fallback);
    return names;
}

py::list iterInstalledOrvaneExtPackages()
{
    const py::frozenset skipped = skipImportNames();
    py::dict byImportName;
    py::list distributions;
    try {
        // Copying into a list runs the whole metadata scan inside the try block. If it fails
        // midway, the list stays empty and only the module scan below contributes.
        distributions = py::list(py::module_::import("importlib.metadata").attr("distributions")());
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
    }
    for (py::handle dist : distributions) {
        const py::str name = distributionName(dist);
        if (!isOrvaneExtDistribution(name))
            continue;
        for (py::handle importName : importNamesForDistribution(dist))
            if (!skipped.contains(importName))
                byImportName[importName] = extensionRecord(name, importName, extensionShortName(name));
    }
    try {
        // Adds modules that are on the import path without matching metadata. Names already found
        // are left alone, so real distribution names win over the ones made up here:
        // "orvane_ext_tissue" is recorded as "orvane-ext-tissue" with the short name "tissue". An
        // error midway keeps the records added so far.
        for (py::handle module : py::module_::import("pkgutil").attr("iter_modules")()) {
            const py::str name = module.attr("name");
            if (skipped.contains(name) || !name.attr("startswith")(kModulePrefix).cast<bool>() || byImportName.contains(name))
                continue;
            byImportName[name] = extensionRecord(name.attr("replace")("_", "-"), name, extensionShortName(name));
        }
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
    }
    const py::object byShortName = py::module_::import("operator").attr("itemgetter")("short_name");
    return py::module_::import("builtins").attr("sorted")(byImportName.attr("values")(), py::arg("key") = byShortName);
}

py::object packageDir(py::handle importName)
{
    py::object spec;
    try {
        // find_spec does not import a top-level name, but it does import the parents of a dotted
        // one. It raises ValueError when a loaded module has no spec, which counts as unknown
        // here.
        spec = py::module_::import("importlib.util").attr("find_spec")(importName);
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_ImportError) && !err.matches(PyExc_ValueError))
            throw;
        return py::none();
    }
    if (spec.is_none())
        return py::none();
    const py::object path = py::module_::import("pathlib").attr("Path");
    const py::object origin = spec.attr("origin");
    // Namespace packages and built-in modules have no usable file as origin; depending on the
    // Python version a namespace package reports None or "namespace".
    if (!origin.is_none() && py::len(origin) > 0 && !origin.equal(py::str("namespace")) && !origin.equal(py::str("built-in"))) {
        const py::object file = path(origin);
        const py::object suffix = file.attr("suffix");
        // For a package the parent is the package folder itself; for a single-file module it is
        // the folder that contains the file. Other origins, such as compiled modules, go on to the
        // search locations.
        if (py::object(file.attr("name")).equal(py::str("__init__.py")) || suffix.equal(py::str(".py")) || suffix.equal(py::str(".pyi")))
            return file.attr("parent");
    }
    const py::object locations = spec.attr("submodule_search_locations");
    if (locations.is_none())
        return py::none();
    const py::list listed(locations);
    // A namespace package can span several folders; only the first is searched for API files.
    return py::len(listed) > 0 ? path(listed[0]) : py::object(py::none());
}

py::tuple apiPaths(py::handle importName)
{
    const py::object folder = packageDir(importName);
    if (folder.is_none())
        return py::make_tuple(py::none(), py::none());
    const py::object stub = folder.attr("joinpath")("api.pyi");
    const py::object source = folder.attr("joinpath")("api.py");
    return py::make_tuple(isFile(stub) ? stub : py::object(py::none()), isFile(source) ? source : py::object(py::none()));
}

py::list apiSourceFiles(py::handle importName)
{
    py::list files;
    for (py::handle path : apiPaths(importName))
        if (!path.is_none())
            files.append(path);
    return files;
}

py::str readText(py::handle path)
{
    try {
        return py::module_::import("pathlib").attr("Path")(path).attr("read_text")(py::arg("encoding") = "utf-8");
    } catch (py::error_already_set& err) {
        // UnicodeDecodeError derives from ValueError, not OSError, so badly encoded text is not
        // mistaken for an absent file.
        if (!err.matches(PyExc_OSError))
            throw;
    }
    return py::str("");
}

py::object loadApiModule(py::handle importName)
{
    for (const char* suffix : {".api", ".API"}) {
        // Errors of both attempts are dropped, unlike in resolveApiFunction, so the caller learns
        // only that nothing could be loaded.
        try {
            return py::module_::import("importlib").attr("import_module")(py::str(importName) + py::str(suffix));
        } catch (py::error_already_set& err) {
            if (!err.matches(PyExc_Exception))
                throw;
        }
    }
    return py::none();
}

} // namespace plexora::pluginapi
