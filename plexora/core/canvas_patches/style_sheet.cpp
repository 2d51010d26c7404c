/*
 * Builds Qt style-sheet text for the widgets embedded in nodes. The style functions take colours
 * from the caller, derive the text colour as the complement of the background, and return ordered
 * selector and property lists. dictToStylesheet then turns such a list into text, formatting each
 * value through styleValueText. No state is kept between calls, so equal input gives equal text.
 * One function acts on a widget instead of on text and lifts the width limit of its frame.
 */
#include "core/canvas_patches/style_sheet.hpp"

#include "nodegraph/constants.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"

#include <QSizePolicy>
#include <QWidget>

#include <charconv>
#include <cmath>

namespace plexora::canvas {

namespace {

// Drops the alpha component; callers that need transparency pass their own alpha to rgbaCompact.
Rgb rgbOf(const nodegraph::Rgba& colour)
{
    return {colour.r, colour.g, colour.b};
}

} // namespace

// Tries the variant's alternatives in turn, so the final std::get<double> cannot throw for a
// variant that holds a value.
QString styleValueText(const StyleValue& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* integer = std::get_if<long long>(&value))
        return QString::number(*integer);
    const double number = std::get<double>(value);
    // NaN and the infinities return early because their text has neither "." nor "e" and would
    // otherwise get ".0" appended.
    if (std::isnan(number))
        return QStringLiteral("nan");
    if (std::isinf(number))
        return number > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // to_chars writes the shortest text that reads back as the same double, independent of the
    // locale, and 64 characters are ample for it. 2.0 comes out as "2" and gets its ".0" below;
    // 0.5 is left alone, and so is 1e+22 because of its "e".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    QString text = QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
    // Python writes integral floats with a trailing ".0".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// Keeps the given order and merges nothing, so a repeated selector gives a second block. An empty
// map gives an empty string.
QString dictToStylesheet(const StyleMap& style)
{
    QString text;
    for (const auto& [selector, props] : style) {
        text += selector + QStringLiteral(" {\n");
        for (const auto& [name, value] : props)
            text += QStringLiteral("  ") + name + QLatin1Char(':') + styleValueText(value) + QStringLiteral(";\n");
        text += QStringLiteral("}\n");
    }
    return text;
}

Rgb borderColorRgb()
{
    return rgbOf(nodegraph::ViewerEnum::ITEM_BORDER_COLOR);
}

Rgb backgroundRgb()
{
    return rgbOf(nodegraph::ViewerEnum::BACKGROUND_COLOR);
}

// Components within 0..255 stay in that range: {40, 40, 40} becomes {215, 215, 215}.
Rgb complement(const Rgb& rgb)
{
    return {255 - rgb[0], 255 - rgb[1], 255 - rgb[2]};
}

QString rgbaCompact(const Rgb& rgb, int alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(rgb[0]).arg(rgb[1]).arg(rgb[2]).arg(alpha);
}

// Fill, text and selection all come from the background colour and differ in alpha. For {40, 40,
// 40} the fill is rgba(40,40,40,20), the text rgba(215,215,215,230) and the selection
// rgba(215,215,215,100).
StyleMap textInputStyle(const QString& selector, const Rgb& background, const Rgb& border)
{
    const Rgb text = complement(background);
    return {{selector,
             {{QStringLiteral("background"), rgbaCompact(background, 20)},
              {QStringLiteral("border"),
               QStringLiteral("1px solid rgb(%1,%2,%3)").arg(border[0]).arg(border[1]).arg(border[2])},
              {QStringLiteral("border-radius"), QStringLiteral("3px")},
              {QStringLiteral("color"), rgbaCompact(text, 230)},
              {QStringLiteral("selection-background-color"), rgbaCompact(text, 100)}}}};
}

StyleMap checkBoxStyle(const Rgb& background)
{
    return {{QStringLiteral("QCheckBox"),
             {{QStringLiteral("color"), rgbaCompact(complement(background), 230)},
              {QStringLiteral("font-size"), QStringLiteral("10pt")}}}};
}

// A titled frame reserves 14px above its content for the caption; an untitled one sets the
// vertical spacing to zero, so the widget gets that height.
StyleMap groupBoxStyle(const QString& align, bool titled, const Rgb& background)
{
    const Rgb title = complement(background);
    const QString zero = QStringLiteral("0px");
    StyleProps box{
        {QStringLiteral("background-color"), QStringLiteral("rgba(0, 0, 0, 0)")},
        {QStringLiteral("border"), QStringLiteral("0px solid rgba(0, 0, 0, 0)")},
        {QStringLiteral("margin-top"), titled ? QStringLiteral("1px") : zero},
        {QStringLiteral("padding-bottom"), titled ? QStringLiteral("2px") : zero},
        {QStringLiteral("padding-left"), QStringLiteral("1px")},
        {QStringLiteral("padding-right"), QStringLiteral("1px")},
        {QStringLiteral("font-size"), QStringLiteral("8pt")},
        {QStringLiteral("padding-top"), titled ? QStringLiteral("14px") : zero},
    };
    // The position must remain the second entry, because the alignment cases below overwrite it by
    // index.
    StyleProps caption{
        {QStringLiteral("subcontrol-origin"), QStringLiteral("margin")},
        {QStringLiteral("subcontrol-position"), QStringLiteral("top center")},
        {QStringLiteral("color"),
         QStringLiteral("rgba(%1, %2, %3, 230)").arg(title[0]).arg(title[1]).arg(title[2])},
        {QStringLiteral("padding"), zero},
    };
    // Any value other than "left" or "right" keeps the centred title and adds no side margin.
    if (align == QLatin1String("left")) {
        caption[1].second = QStringLiteral("top left");
        caption.emplace_back(QStringLiteral("margin-left"), QStringLiteral("4px"));
    } else if (align == QLatin1String("right")) {
        caption[1].second = QStringLiteral("top right");
        caption.emplace_back(QStringLiteral("margin-right"), QStringLiteral("4px"));
    }
    return {{QStringLiteral("QGroupBox"), std::move(box)}, {QStringLiteral("QGroupBox::title"), std::move(caption)}};
}

void setExpandingWidth(nodegraph::NodeBaseWidget* nodeWidget)
{
    // The frame, embedded or not yet.
    QWidget* inner = nodeWidget ? nodeWidget->groupBox() : nullptr;
    if (!inner)
        return;
    // The size policy alone is not enough, since a maximum width set earlier would still cap the
    // frame. The height stays fixed at the size hint.
    inner->setMaximumWidth(QWIDGETSIZE_MAX);
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

} // namespace plexora::canvas
