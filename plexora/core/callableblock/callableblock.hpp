#pragma once
// callableblock: the function node, the canvas node that wraps one Python callable, and the node
// value protocol through which every node of the canvas hands values on.
//
// What other modules build on (each header says the rest):
//   callable_type.hpp     CallableRecord -> node type: `registerCallableType`, `makeCallableBlock`,
//                         `createFromFunction`, `baseCallableRecord` (the package binder, the custom
//                         node and extension sources, and the window register node types this way)
//   callable_block.hpp    CallableBlock: ports and widgets from the signature, evaluation, value
//                         flow, AutoRun, status, session properties, optional parameters, teardown
//   value_protocol.hpp    the capabilities nodes find on each other with `dynamic_cast`: records,
//                         receivers, stale marking, value sources, current values, keyword rows
//   widget_alignment.hpp  one-row widget heights and port alignment (the window and the keyword
//                         builder node use them for their own nodes)
//   port_naming.hpp       widget names of ports, keyword-safe names, the keyword builder test
//   module_setup.hpp      what loading the module does once per process: the canvas adaptation,
//                         the process-wide Qt message filter, the status badge icons
//
// Guarantees: everything runs on the GUI thread and takes the GIL itself where it touches Python;
// no failure of a node leaves a Qt callback (it becomes the node's error state or a log record);
// Python values travel between nodes by reference, never copied. A node's signature is read once,
// when the node is made; evaluation overhead stays close to the plain Python call (bench/callableblock).
//
// Refused: a callable whose signature cannot be read still makes a node (only "switch", no
// outputs; every run fails with the reason). Widget texts are never evaluated as code: literals
// go through `ast.literal_eval` only.

#include "core/callableblock/callable_block.hpp"
#include "core/callableblock/callable_type.hpp"
#include "core/callableblock/module_setup.hpp"
#include "core/callableblock/port_naming.hpp"
#include "core/callableblock/value_protocol.hpp"
#include "core/callableblock/widget_alignment.hpp"
