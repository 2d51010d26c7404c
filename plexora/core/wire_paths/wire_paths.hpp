#pragma once
// wire_paths: pipes drawn along routes recorded for them (a layout's orthogonal routes), for as
// long as their end nodes stay where they were when the route was recorded.
//
// What other modules build on (each header says the rest):
//   route_store.hpp   RouteStore and `store()`: routes recorded under a pipe's canonical key
//                     with the end-node positions at recording time; a route whose end has moved
//                     is dropped for good
//   pipe_painter.hpp  `patchWirePaths`: the painter in the framework's pipe drawing hook, which
//                     draws a stored route and hands every other pipe to the painter it replaced;
//                     the pipe key and position helpers the store is read with
//
// Ownership: one store per process, owned by this module; routes are recorded into it through the
// Python face's `STORE`, the painter only reads it and drops stale routes.
//
// Threading: GUI thread only; nothing here is synchronised. The painter needs no GIL; the Python
// face converts at its boundary and needs it.
//
// Failures: the painter installs once (a second call is a no-op) and never fails a paint: an error
// while drawing a route is logged at debug level and the framework draws the pipe. The Python
// face raises TypeError for a value it cannot convert and then leaves the store unchanged.

#include "core/wire_paths/pipe_painter.hpp"
#include "core/wire_paths/route_store.hpp"
