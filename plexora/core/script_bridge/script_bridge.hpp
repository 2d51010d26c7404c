#pragma once
// script_bridge: the two converters between a session of the node graph and a Python script, the
// live script of the editor's code panel and its export and import commands.
//
// What other modules build on (each header says the rest):
//   graph_to_code_converter.hpp  GraphToCodeConverter: a session in, one runnable script out,
//                                with the line range of every node's block
//   code_to_graph_converter.hpp  CodeToGraphConverter: a script of the generated shape back into
//                                a session file; the script is parsed, never run
//   session_json.hpp             the converters' value model: order-keeping JSON values and their
//                                conversions to and from Python values
//   node_kind.hpp                which writer a node record gets, by its type string
//   py_text.hpp                  Python's own text rules, asked of the interpreter
//
// Ownership: a converter owns the state of the conversion it runs; one object serves any number
// of graph-to-code conversions (each resets the state first). Nothing is shared between objects
// except the helper program of py_text.hpp, compiled once when the module is imported.
//
// Python: every converter call needs the GIL (the rules and the parser are the interpreter's).
// The converters keep no thread of their own.
//
// Failures: bad input is raised as TypeError, KeyError or ValueError and leaves no partial text or
// file behind. What a session holds only ever reaches the script as comments, escaped literals,
// checked identifiers or literals `ast.literal_eval` accepts, never as code of its own (if/else
// conditions, code by design, excepted).

#include "core/script_bridge/code_to_graph_converter.hpp"
#include "core/script_bridge/graph_to_code_converter.hpp"
#include "core/script_bridge/node_kind.hpp"
#include "core/script_bridge/py_text.hpp"
#include "core/script_bridge/session_json.hpp"
