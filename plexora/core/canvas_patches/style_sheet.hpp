#pragma once
// The colour scheme and style-sheet text shared by the widgets embedded in nodes.
//
// Every embedded widget derives its look from two colours: the viewer's background colour (a faint
// tinted fill, and its complement as a high-contrast text colour) and the item border colour.
// Style sheets are built from ordered mappings (selector -> ordered properties) by one helper, so
// the text of every block is predictable.

#include <QString>

#include <array>
#include <utility>
#include <variant>
#include <vector>

namespace nodegraph {
class NodeBaseWidget;
}

namespace plexora::canvas {

/// Red, green and blue, 0..255.
using Rgb = std::array<int, 3>;

/// A style value: text, an integer or a floating-point number.
using StyleValue = std::variant<QString, long long, double>;
/// One selector's properties in order.
using StyleProps = std::vector<std::pair<QString, StyleValue>>;
/// Selectors in order.
using StyleMap = std::vector<std::pair<QString, StyleProps>>;

/// Blocks "SEL {\n  name:value;\n}\n" in order; integers as digits, floats in their shortest
/// round-trip form with a ".0" when integral (2.0, 0.5).
QString dictToStylesheet(const StyleMap& style);
/// The text form of one value, as used by dictToStylesheet.
QString styleValueText(const StyleValue& value);

/// Border colour of embedded node widgets (the framework's ViewerEnum::ITEM_BORDER_COLOR).
Rgb borderColorRgb();
/// The framework's viewer background colour (ViewerEnum::BACKGROUND_COLOR).
Rgb backgroundRgb();
/// 255 minus each component.
Rgb complement(const Rgb& rgb);

/// "rgba(r,g,b,alpha)" without spaces.
QString rgbaCompact(const Rgb& rgb, int alpha);

/// The rule block of a text-like widget (QLineEdit, QSpinBox, QTextEdit).
StyleMap textInputStyle(const QString& selector, const Rgb& background, const Rgb& border);
/// The rule block of a check box.
StyleMap checkBoxStyle(const Rgb& background);
/// The group box style of an embedded widget's frame for a title alignment.
StyleMap groupBoxStyle(const QString& align, bool titled, const Rgb& background);

/// Lets an embedded widget take the full width its node offers; does nothing without a widget.
void setExpandingWidth(nodegraph::NodeBaseWidget* nodeWidget);

} // namespace plexora::canvas
