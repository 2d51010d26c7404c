#pragma once
// json_coloring: colouring of JSON text in the editor's settings views (the package settings
// dialog's JSON editor).
//
// What other modules build on:
//   json_syntax_highlighter.hpp  JsonSyntaxHighlighter, attached to a QTextDocument with a
//                                theme ("light" or dark), and its two palettes
//
// Ownership: a highlighter belongs to the document it is attached to (its Qt parent).
// Threading: GUI thread only; nothing here touches Python. The Python face only publishes the
// palettes as plain data.
// Failures: none: text that is not valid JSON is coloured token by token and nothing is reported.

#include "core/json_coloring/json_syntax_highlighter.hpp"
