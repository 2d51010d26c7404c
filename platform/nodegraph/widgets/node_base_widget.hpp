#pragma once
// NodeBaseWidget: an input widget embedded in a node on the canvas.
//
// It is a graphics proxy whose proxied widget is a NodeGroupBox (the frame, reachable through
// `widget()`/`groupBox()`); the kind-specific Qt widget sits inside the frame and is set with
// `set_custom_widget`. Subclasses give the value (`get_value`/`set_value`) and a type string.
//
// `value_changed(name, value)` announces the widget's value; `on_value_changed` is the slot that
// the inner widget's change signal is wired to. The widget is owned by its node item (its parent
// graphics item) and dies with it.

#include <QGraphicsProxyWidget>
#include <QString>
#include <QVariant>

namespace nodegraph {

class NodeGroupBox;

class NodeBaseWidget : public QGraphicsProxyWidget {
    Q_OBJECT
public:
    explicit NodeBaseWidget(QGraphicsItem* parent = nullptr, const QString& name = {},
                            const QString& label = {});

    /// The widget's name: the key under which its node knows it (and its property, if any).
    QString get_name() const { return m_name; }
    void set_name(const QString& name) { m_name = name; }

    QString get_label() const;
    void set_label(const QString& label);

    /// Type string of the widget kind, for example "LineEditNodeWidget".
    virtual QString type_() const { return QStringLiteral("BaseNodeWidget"); }

    /// Current value. The base kind has none and throws std::logic_error.
    virtual QVariant get_value() const;
    /// Sets the value; announces it when it changed. The base kind throws std::logic_error.
    virtual void set_value(const QVariant& value);

    /// Puts `widget` into the frame (the frame takes ownership); replaces a previous one.
    void set_custom_widget(QWidget* widget);
    QWidget* get_custom_widget() const { return m_customWidget; }

    /// The frame around the custom widget.
    NodeGroupBox* groupBox() const { return m_groupBox; }

    /// Mark used by callers that keep a widget hidden whatever the framework shows.
    bool forceHidden() const { return m_forceHidden; }
    void setForceHidden(bool hidden) { m_forceHidden = hidden; }

public Q_SLOTS:
    /// Announces the current value; accepts (and ignores) any signal arguments.
    void on_value_changed();

Q_SIGNALS:
    void value_changed(const QString& name, const QVariant& value);

private:
    QString m_name;
    NodeGroupBox* m_groupBox = nullptr;
    QWidget* m_customWidget = nullptr;
    bool m_forceHidden = false;
};

} // namespace nodegraph
