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
//
// Embedding is deferred for a widget made while its node is being built: the frame and the inner
// widget exist (values, signals and texts work as usual) but are not handed to the proxy, which
// would give each one a native window, a polish and a layout pass. The node embeds such widgets
// when its build ends, or takes the measured size of an identical widget of an identical node
// (`sizeKey`) and leaves the embedding to the widget's first paint. A node that is never drawn in
// full never pays for its widgets.

#include <QGraphicsProxyWidget>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace nodegraph {

class NodeGroupBox;

class NodeBaseWidget : public QGraphicsProxyWidget {
    Q_OBJECT
public:
    explicit NodeBaseWidget(QGraphicsItem* parent = nullptr, const QString& name = {},
                            const QString& label = {});
    ~NodeBaseWidget() override;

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

    /// The frame around the custom widget (there even while its embedding is deferred, when
    /// `widget()` is still null).
    NodeGroupBox* groupBox() const { return m_groupBox; }

    /// Whether the frame is embedded in the proxy (`widget()` is the frame).
    bool isEmbedded() const { return widget() != nullptr; }
    /// Embeds the frame now, if it is not yet. A widget given a measured size keeps it; any
    /// other is sized to its frame's own size hint. Code that changes a frame's size (fixed
    /// heights, margins) embeds it first.
    void embed();
    /// Sizes a widget whose embedding is deferred without embedding it: the size an identical
    /// embedded widget was measured at.
    void takeMeasuredSize(const QSizeF& size);
    /// Whether the widget, deferred, was given a measured size (takeMeasuredSize).
    bool hasMeasuredSize() const { return m_measuredSize; }

    /// What, besides its node's type and its name, decides this widget's size: its kind, label
    /// and shown texts. Empty (the default) for kinds that cannot tell, which are always embedded.
    virtual QString sizeKey() const { return {}; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    /// A deferred widget gives its present size as every hint, so resizes that only re-check
    /// the geometry keep it.
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint = QSizeF()) const override;

public:

    /// Mark used by callers that keep a widget hidden whatever the framework shows.
    bool forceHidden() const { return m_forceHidden; }
    void setForceHidden(bool hidden) { m_forceHidden = hidden; }

public Q_SLOTS:
    /// Announces the current value; accepts (and ignores) any signal arguments.
    void on_value_changed();

Q_SIGNALS:
    void value_changed(const QString& name, const QVariant& value);

protected:
    /// Joins the parts of a size key.
    static QString sizeKeyOf(const QStringList& parts) { return parts.join(QChar(0x1f)); }

private:
    /// Sizes the proxy to its embedded frame's own size hint.
    void fitToFrame();

    QString m_name;
    NodeGroupBox* m_groupBox = nullptr;
    QWidget* m_customWidget = nullptr;
    bool m_forceHidden = false;
    bool m_measuredSize = false;
    /// Set while the widget sizes itself without its frame (takeMeasuredSize).
    bool m_sizingDeferred = false;
};

} // namespace nodegraph
