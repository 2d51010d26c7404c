#pragma once
// NodeComboBox: a drop-down list embedded in a node. Its value is the current item's text,
// announced when the choice changes.

#include <QStringList>

#include "nodegraph/widgets/build_hooks.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

class QComboBox;

namespace nodegraph {

class NodeComboBox : public NodeBaseWidget {
    Q_OBJECT
public:
    struct Args {
        QStringList items;
        QString current;
    };
    using Hooks = BuildHooks<NodeComboBox, Args>;
    static Hooks& hooks();

    NodeComboBox(QGraphicsItem* parent = nullptr, const QString& name = {},
                 const QString& label = {}, const QStringList& items = {},
                 const QString& current = {});

    QString type_() const override { return QStringLiteral("ComboNodeWidget"); }
    QVariant get_value() const override;
    QString sizeKey() const override;
    /// Selects the item with this text; a text that is not an item changes nothing.
    void set_value(const QVariant& value) override;

    void add_items(const QStringList& items);
    void clear();

    /// The inner combo box (made with the widget: the kind leaves nothing for later).
    QComboBox* comboBox() const;

    static void defaultBuild(NodeComboBox& widget, const Args& args);
};

} // namespace nodegraph
