#pragma once
// `UserBlockLoader`: the user's custom node files as node types. It lists the ".py" files of the
// custom node folder (names not beginning with "_"), runs each one as the module
// `orvane_ext_plexora.customNodes.<stem>` (never under the bare stem, which could replace a real
// module such as `json` for the whole host), and describes every public module-level function and
// every public static method of the file's own classes by a function record. The records become
// node classes (node_class_writer.hpp): on the GUI thread at once, elsewhere as zero-argument
// factories that the GUI thread calls later.
//
// Function record: a dict with, in this order, `name`, `display_name`, `callable`, `signature`,
// `class_name` (None for a module function), `module_name` (the file stem), `is_static`,
// `docstring` and `source_path`. The extension API source writes the same records.
//
// Running a user's file is the job: its errors are logged ("Error loading module %s: %s" and the
// traceback) and the file is skipped. All messages go to the root logger. Needs the GIL.

#include "support/export.hpp"

#include <pybind11/pybind11.h>

namespace plexora::userblocks {

/// The package under which custom node files are loaded.
inline constexpr const char* kCustomNodesPackage = "orvane_ext_plexora.customNodes";

class PLEXORA_API UserBlockLoader {
public:
    /// Both arguments must be str (TypeError otherwise). The folder is read only when asked.
    UserBlockLoader(pybind11::handle customNodesDir, pybind11::handle identifierBase);

    pybind11::str customNodesDir() const { return m_customNodesDir; }
    pybind11::str identifierBase() const { return m_identifierBase; }

    /// Paths of the folder's custom node files in listing order; a missing folder (or the empty
    /// path) logs "Custom nodes directory not found: %s" and gives none.
    pybind11::list discoverModules() const;
    /// Runs the file as a fresh module entered in `sys.modules` before its code runs; None when it
    /// has no loader or fails (logged).
    pybind11::object loadModule(pybind11::handle modulePath) const;
    /// Records of the module's own public functions, by attribute name.
    pybind11::list extractModuleFunctions(pybind11::handle module, pybind11::handle moduleName) const;
    /// Records of the public static methods `cls` itself defines, by attribute name.
    pybind11::list extractFunctionsFromClass(pybind11::handle cls, pybind11::handle moduleName) const;
    /// Every file's records (module functions first, then static methods class by class), each
    /// with `source_path`. Errors other than a file's loading or inspection reach the caller.
    pybind11::list discoverAllFunctions() const;

    /// The node class of a record; its fallback class when that fails; None when both fail.
    /// Raises only for a record without `display_name`.
    pybind11::object createNodeClassFromFunction(pybind11::handle funcInfo) const;
    /// The fallback class ("*args, **kwargs") of a record, or None.
    pybind11::object createFallbackNode(pybind11::handle funcInfo) const;
    /// A zero-argument callable (not a class) that returns `createNodeClassFromFunction(funcInfo)`
    /// of a copy of this loader when called, on the GUI thread.
    pybind11::object makeFactory(pybind11::handle funcInfo) const;
    /// Node classes on the GUI thread, else one zero-argument factory per record. A record whose
    /// step fails is logged ("Error creating node for %s: %s") and left out.
    pybind11::list getAllNodeClasses() const;

private:
    pybind11::object buildNodeClass(pybind11::handle funcInfo) const;

    pybind11::str m_customNodesDir;
    pybind11::str m_identifierBase;
};

/// The custom node source for the editor: a zero-argument callable named "Custom Nodes" (the
/// background loader's progress text) that scans `customNodesDir` with a new loader (identifier
/// base "custom.nodes") and returns `get_all_node_classes()` of it.
PLEXORA_API pybind11::object customNodesLoader(pybind11::str customNodesDir);

void registerUserBlockLoader(pybind11::module_& module);

} // namespace plexora::userblocks
