#pragma once
// plugin_api_blocks: the extension API node source. Every public function of every installed host
// extension's API description becomes a node type with the identifier "ext." + the extension's
// short name, whose function is called only when the node first runs.
//
// What other modules build on (each header says the rest):
//   extension_discovery.hpp  which installed distributions are host extensions, their packages,
//                            short names and API description files (nothing is imported)
//   api_stub.hpp             an API description read without running it: its public functions,
//                            their parameter texts, and a lazy callable per function
//   literal_default.hpp      the default values a stub may give, computed from its syntax tree
//   api_node_source.hpp      the function records and the node classes (`wrapPluginApiBlocks`),
//                            and the background loader's callable (`extensionApiLoader`)
//
// Ownership: the node classes and lazy callables are Python objects handed to the caller; this
// module keeps nothing between calls and sees what is installed at each call.
//
// Python: everything needs the GIL. Node classes are made on the GUI thread only; on any other
// thread the node source returns zero-argument factories that the GUI thread calls later.
//
// Failures: no extension code runs while the list is built; an extension or function that cannot
// be read is logged at debug level (with its traceback) and skipped. A lazy callable raises what
// the import of the extension's API module or the real function raises, when it is called.

#include "core/plugin_api_blocks/api_node_source.hpp"
#include "core/plugin_api_blocks/api_stub.hpp"
#include "core/plugin_api_blocks/extension_discovery.hpp"
#include "core/plugin_api_blocks/literal_default.hpp"
