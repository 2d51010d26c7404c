#pragma once
// code_coloring: colouring of Python source in the editor's code views (the live script panel,
// the custom node editor, the script preview).
//
// What other modules build on (each header says the rest):
//   python_syntax_highlighter.hpp  PythonSyntaxHighlighter, attached to a QTextDocument with a
//                                  theme ("light" or dark); `set_theme` re-colours at once
//   python_palettes.hpp            the two palettes and the word sets that classify identifiers,
//                                  constant for the whole process
//
// Ownership: a highlighter belongs to the document it is attached to (its Qt parent).
// Threading: GUI thread only; nothing here touches Python. The Python face only publishes the
// palettes and word sets as plain data.
// Failures: none: the highlighter does not parse Python, so any text is coloured pass by pass and
// nothing is reported.

#include "core/code_coloring/python_palettes.hpp"
#include "core/code_coloring/python_syntax_highlighter.hpp"
