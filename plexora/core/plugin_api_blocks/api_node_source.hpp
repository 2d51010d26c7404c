#pragma once
// The extension API node source: every public API function of every installed host extension as
// a node type with the identifier "ext." + the extension's short name. Each extension's API
// description files are read and parsed (the stub first; the first file that defines a public
// function is used), each function gets a lazy API callable and a function record, and a
// `UserBlockLoader` with the identifier base "ext" writes the node classes: at once on the GUI
// thread, elsewhere as zero-argument factories the GUI thread calls later. No extension code runs
// while the list is built. Failures of one extension or function are logged at debug level (with
// the traceback) to this module's logger and skipped. Needs the GIL.

#include "support/export.hpp"

#include <pybind11/pybind11.h>

namespace plexora::pluginapi {

/// The function record of one API callable: `class_name` the extension's short name,
/// `module_name` its import name. TypeError for a record that is not a dict, a name that is not
/// str, a source path that is neither str nor None, or non-text class or module names.
PLEXORA_API pybind11::dict funcInfo(pybind11::handle record, pybind11::handle name, pybind11::handle callable,
                                    pybind11::handle sourcePath);

/// The records of one extension, in the order of its chosen API file (first definition of a
/// name wins). Errors other than one function's (an undecodable file) reach the caller.
PLEXORA_API pybind11::list collectExtensionApiFunctions(pybind11::handle record);

/// Node classes (GUI thread) or one factory per record (elsewhere) of all extensions. An error
/// while the extensions are listed reaches the caller.
PLEXORA_API pybind11::list wrapPluginApiBlocks();

/// The source for the editor's background loader: a zero-argument callable named
/// "Extension APIs" that returns `wrapPluginApiBlocks()`.
PLEXORA_API pybind11::object extensionApiLoader();

} // namespace plexora::pluginapi
