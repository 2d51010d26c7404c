#pragma once
// The framework's own look for the Qt widgets inside embedded node widgets: light text on a faint
// fill, readable on the dark node bodies. Palettes rather than style sheets keep a node with
// widgets cheap to build (hundreds are made when a large session loads); the button keeps a style
// sheet, whose translucent colours carry alpha 150.

#include <QString>

class QWidget;

namespace nodegraph::widget_style {

/// Frame (group box) around an embedded widget: transparent, light title.
void applyFrame(QWidget* frame);
/// Text-like inputs: line edits, spin boxes, text edits, combo boxes, check boxes.
void applyInput(QWidget* input);
/// Style sheet for "QPushButton".
QString button();

} // namespace nodegraph::widget_style
