/*
 * Colours Qt widgets through their palette and font, and supplies the look of push buttons as
 * style sheet text. Both apply functions modify copies of the widget's current palette and font,
 * so roles and font traits they do not set are kept, and calling them again gives the same result.
 */
#include "nodegraph/widgets/widget_style.hpp"

#include <QFont>
#include <QPalette>
#include <QWidget>

namespace nodegraph::widget_style {

namespace {

const QColor kText(235, 235, 235, 225);
const QColor kTitle(220, 220, 220, 200);
// Alpha 18 of 255 is about 7 % white, so the background behind the input stays visible.
const QColor kFill(255, 255, 255, 18);
const QColor kFrameShade(72, 72, 80);
const QColor kSelection(110, 150, 220, 150);

} // namespace

void applyFrame(QWidget* frame)
{
    QPalette palette = frame->palette();
    palette.setColor(QPalette::WindowText, kTitle);
    palette.setColor(QPalette::Window, Qt::transparent);
    frame->setPalette(palette);
    QFont font = frame->font();
    font.setPointSizeF(8.0);
    frame->setFont(font);
}

void applyInput(QWidget* input)
{
    QPalette palette = input->palette();
    palette.setColor(QPalette::Base, kFill);
    palette.setColor(QPalette::AlternateBase, kFill);
    // Kinds of input draw their text with different roles, so the same colour goes into Text,
    // WindowText and ButtonText.
    palette.setColor(QPalette::Text, kText);
    palette.setColor(QPalette::WindowText, kText);
    palette.setColor(QPalette::ButtonText, kText);
    palette.setColor(QPalette::PlaceholderText, QColor(235, 235, 235, 110));
    palette.setColor(QPalette::Window, kFrameShade);
    palette.setColor(QPalette::Button, kFrameShade);
    palette.setColor(QPalette::Highlight, kSelection);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    input->setPalette(palette);
    QFont font = input->font();
    font.setPointSizeF(8.5);
    input->setFont(font);
}

QString button()
{
    // A pressed button under the pointer matches both the hover and the pressed rule. They are
    // equally specific, so the later one wins: pressed has to stay last.
    return QStringLiteral("QPushButton {\n"
                          "  color: rgba(235,235,235,225);\n"
                          "  background-color: rgba(70,70,78,150);\n"
                          "  border: 1px solid rgba(110,110,120,150);\n"
                          "  border-radius: 3px;\n"
                          "  padding: 2px 8px;\n"
                          "}\n"
                          "QPushButton:hover {\n"
                          "  background-color: rgba(95,95,105,150);\n"
                          "}\n"
                          "QPushButton:pressed {\n"
                          "  background-color: rgba(50,50,56,150);\n"
                          "}\n");
}

} // namespace nodegraph::widget_style
