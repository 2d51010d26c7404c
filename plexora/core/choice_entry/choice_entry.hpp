#pragma once
// choice_entry: the input widgets of enumeration parameters, which offer their choices in a popup
// menu while staying freely editable text fields (a combo box would not work inside the zoomed
// canvas).
//
// What other modules build on (each header says the rest):
//   enum_line_edit.hpp     EnumLineEdit: a line edit with a choice menu on click or key
//   node_choice_entry.hpp  NodeChoiceEntry: the embedded node widget around it, whose value is
//                          the field's text, styled from the canvas colours
//
// Ownership: a NodeChoiceEntry belongs to its node item, its field to the NodeChoiceEntry, the
// menu to the field.
// Threading: GUI thread only; nothing here touches Python. Loading the Python module puts the
// canvas adaptation in force first, so that the widgets read the adjusted canvas colours.
// Failures: none: any text is accepted, also one that is not among the choices.

#include "core/choice_entry/enum_line_edit.hpp"
#include "core/choice_entry/node_choice_entry.hpp"
