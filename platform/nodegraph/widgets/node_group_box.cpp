#include "nodegraph/widgets/node_group_box.hpp"

#include <QVBoxLayout>

namespace nodegraph {

namespace {

// A transparent, borderless frame with a small light title: the node body shows through, and the
// label reads well on the dark node colours.
QString groupBoxStyle(const QString& position, bool titled)
{
    return QStringLiteral(
               "QGroupBox {\n"
               "  background-color: rgba(0, 0, 0, 0);\n"
               "  border: 0px solid rgba(0, 0, 0, 0);\n"
               "  margin-top: 1px;\n"
               "  padding-top: %1px;\n"
               "  font-size: 8pt;\n"
               "}\n"
               "QGroupBox::title {\n"
               "  subcontrol-origin: margin;\n"
               "  subcontrol-position: %2;\n"
               "  color: rgba(220, 220, 220, 200);\n"
               "  padding: 0px 4px;\n"
               "}\n")
        .arg(titled ? 14 : 0)
        .arg(position);
}

} // namespace

NodeGroupBox::Hooks& NodeGroupBox::hooks()
{
    static Hooks instance{
        HookSlot<void(NodeGroupBox&, const QString&)>(&NodeGroupBox::defaultInit),
        HookSlot<void(NodeGroupBox&, const QString&)>(&NodeGroupBox::defaultSetTitle),
        HookSlot<void(NodeGroupBox&, const QString&)>(&NodeGroupBox::defaultSetTitleAlign),
    };
    return instance;
}

NodeGroupBox::NodeGroupBox(const QString& label, QWidget* parent)
    : QGroupBox(parent)
{
    hooks().init(*this, label);
}

void NodeGroupBox::setTitle(const QString& text)
{
    hooks().setTitle(*this, text);
}

void NodeGroupBox::setTitleAlign(const QString& align)
{
    hooks().setTitleAlign(*this, align);
}

void NodeGroupBox::defaultInit(NodeGroupBox& box, const QString& label)
{
    auto* layout = new QVBoxLayout(&box);
    layout->setSpacing(1);
    box.setTitle(label);
    box.setTitleAlign(QStringLiteral("center"));
}

void NodeGroupBox::defaultSetTitle(NodeGroupBox& box, const QString& text)
{
    if (auto* layout = box.layout()) {
        layout->setContentsMargins(0, text.isEmpty() ? 0 : 2, 0, 0);
    }
    box.setQtTitle(text);
}

void NodeGroupBox::defaultSetTitleAlign(NodeGroupBox& box, const QString& align)
{
    QString position = QStringLiteral("top center");
    if (align == QLatin1String("left")) {
        position = QStringLiteral("top left");
    } else if (align == QLatin1String("right")) {
        position = QStringLiteral("top right");
    }
    box.setStyleSheet(groupBoxStyle(position, !box.title().isEmpty()));
}

} // namespace nodegraph
