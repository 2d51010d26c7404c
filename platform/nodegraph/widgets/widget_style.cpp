#include "nodegraph/widgets/widget_style.hpp"

namespace nodegraph::widget_style {

QString textInput(const QString& selector)
{
    return QStringLiteral("%1 {\n"
                          "  background: rgba(255,255,255,18);\n"
                          "  border: 1px solid rgb(78,78,84);\n"
                          "  border-radius: 3px;\n"
                          "  color: rgba(235,235,235,225);\n"
                          "  selection-background-color: rgba(110,150,220,150);\n"
                          "  padding: 1px 3px;\n"
                          "}\n")
        .arg(selector);
}

QString checkBox()
{
    return QStringLiteral("QCheckBox {\n"
                          "  color: rgba(235,235,235,225);\n"
                          "  spacing: 6px;\n"
                          "}\n");
}

QString button()
{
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
