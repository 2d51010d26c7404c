#pragma once
// NodeSpinBox: a number input embedded in a node, integer (QSpinBox) or floating point
// (QDoubleSpinBox). Its value is the number, announced on every change.

#include "nodegraph/widgets/build_hooks.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

class QAbstractSpinBox;

namespace nodegraph {

class NodeSpinBox : public NodeBaseWidget {
    Q_OBJECT
public:
    struct Args {
        double value = 0;
        double minValue = 0;
        double maxValue = 100;
        bool isDouble = false;
    };
    using Hooks = BuildHooks<NodeSpinBox, Args>;
    static Hooks& hooks();

    NodeSpinBox(QGraphicsItem* parent = nullptr, const QString& name = {},
                const QString& label = {}, double value = 0, double min_value = 0,
                double max_value = 100, bool is_double = false);

    QString type_() const override { return QStringLiteral("SpinBoxNodeWidget"); }
    /// An int for the integer kind, a double for the floating-point kind.
    QVariant get_value() const override;
    QString sizeKey() const override;
    void set_value(const QVariant& value) override;

    /// The inner spin box (made with the widget: the kind leaves nothing for later).
    QAbstractSpinBox* spinBox() const;

    static void defaultBuild(NodeSpinBox& widget, const Args& args);
};

} // namespace nodegraph
