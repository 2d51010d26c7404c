#pragma once
// The framework's own look for the Qt widgets inside embedded node widgets: light text on a faint
// fill with a thin border, readable on the dark node bodies.

#include <QString>

namespace nodegraph::widget_style {

/// Style sheet for a text-like widget class ("QLineEdit", "QSpinBox", "QTextEdit", "QComboBox").
QString textInput(const QString& selector);
/// Style sheet for "QCheckBox".
QString checkBox();
/// Style sheet for "QPushButton"; its translucent colours carry alpha 150.
QString button();

} // namespace nodegraph::widget_style
