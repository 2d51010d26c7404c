#pragma once
// NodeBaseWidget: an input widget embedded in a node on the canvas.
//
// It is a graphics proxy whose proxied widget is a NodeGroupBox (the frame, reachable through
// `widget()` once embedded, `groupBox()` once made); the kind-specific Qt widget sits inside the
// frame and is set with `set_custom_widget`. Subclasses give the value (`get_value`/`set_value`)
// and a type string.
//
// `value_changed(name, value)` announces the widget's value; `on_value_changed` is the slot that
// the inner widget's change signal is wired to. The widget is owned by its node item (its parent
// graphics item) and dies with it.
//
// Embedding is deferred for a widget made while its node is being built: the frame and the inner
// widget exist (values, signals and texts work as usual) but are not handed to the proxy, which
// would give each one a native window, a polish and a layout pass. The node embeds such widgets
// when its build ends, or takes the size an identical widget was measured at (WidgetSizes, by
// `sizeKey`) and leaves the embedding to the view, which embeds the widgets it is about to draw
// before it paints them. A node that is never drawn in full never pays for its widgets.
//
// A kind that keeps its value in plain data (NodeLineEdit, a single button) goes further: while deferred, it makes
// no Qt widgets at all until they are first needed (`buildLater`). Only two calls make them:
// `make()`, for code that needs the Qt widgets themselves (to embed, style, click or grab them),
// and `embed()`. Every const accessor is free of side effects: the frame and the inner widget
// (`groupBox`, `get_custom_widget` and the kinds' typed accessors) are null while they are not
// made, and values, labels, texts and sizes are read from the plain data the widget keeps. What
// callers want done to the Qt widgets meanwhile waits in `whenBuilt`.
//
// Such a kind can also give its widgets back (`release`) once they are drawn and no longer seen
// (`givesWidgetsBack`): it keeps what they show as plain data again (`keepState`) and makes them
// anew, the same way, when they are next needed. Actions given to `whenBuilt` are kept and run on
// every making, so whatever callers did to the made widgets through it holds for the new ones
// too. The states a widget goes through, who moves it between them and when it may be given back
// are in widget_life.hpp.

#include <QGraphicsProxyWidget>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

#include "nodegraph/widgets/widget_life.hpp"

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

    /// Puts `widget` into the frame (the frame takes ownership); replaces a previous one. Makes
    /// the frame if it is not made (a kind's build calls it).
    void set_custom_widget(QWidget* widget);

    /// Makes the frame and the inner widget now if they are not made (Planned or Released ->
    /// Made, widget_life.hpp; the actions waiting in `whenBuilt` run) and returns the inner
    /// widget, null for a kind that puts none into its frame. With `embed`, the only call that
    /// makes a widget's Qt widgets: for code that needs them (embedding, styling, clicking or
    /// grabbing them). Whoever only reads a value, text, size or state reads it from the
    /// widget's own accessors, which never make anything.
    QWidget* make();
    /// The inner widget, or null while it is not made (see make).
    QWidget* get_custom_widget() const { return m_customWidget; }
    /// The frame around the inner widget, or null while it is not made (see make). Made, it is
    /// there even while its embedding is deferred, when `widget()` is still null.
    NodeGroupBox* groupBox() const { return m_groupBox; }

    /// Whether the frame and the inner widget are made (always, but for a kind that left them
    /// for later, buildLater, until `make` or `embed`, and after a release).
    bool isBuilt() const { return m_groupBox != nullptr; }
    /// Runs `action` on the made widgets: now if they are made, and each time they are made
    /// (again, after a release). An action with the same non-empty `key` is replaced (the last
    /// one counts).
    void whenBuilt(const QString& key, std::function<void()> action);
    /// Places the frame's title ("center", "left" or "right"), now or when the frame is made.
    void setTitleAlign(const QString& align);

    /// Whether the frame is embedded in the proxy (`widget()` is the frame).
    bool isEmbedded() const { return widget() != nullptr; }
    /// Embeds the frame now, if it is not yet, making it first if it is not made. A widget given
    /// a measured size keeps it; any other is sized to its frame (fitToFrame). One whose size was
    /// measured in a look no longer drawn is measured again first, by its node, as its build
    /// measures it (NodeItem::measureAgain). Code that changes a frame's size (fixed heights,
    /// margins) embeds it first.
    void embed();
    /// How fitToFrame sizes a frame.
    enum class FrameFit {
        /// As Qt first sizes a window: the frame's size hint, and at least 200 pixels wide where
        /// its contents can grow (an input can). Every embedded widget is first given this.
        Window,
        /// The frame's size hint alone: an input fitted to a port row.
        Hint,
    };
    /// Sizes an embedded widget to its frame as the frame asks to be with its present contents
    /// and look (an input as wide as its text), dropping the hints kept for earlier contents:
    /// the one rule by which inputs are sized, when embedded and whenever fitted again. Does
    /// nothing while the embedding is deferred.
    void fitToFrame(FrameFit fit = FrameFit::Window);
    /// Sizes a widget whose embedding is deferred without embedding it: the size an identical
    /// embedded widget was measured at, in the look it is drawn in now. Embedded in another look
    /// (a theme or font changed meanwhile), it is measured again.
    void takeMeasuredSize(const QSizeF& size);
    /// Whether the widget, not embedded, holds a size measured (takeMeasuredSize) in a look no
    /// longer drawn: a theme or font changed since.
    bool measuredInAnotherLook() const;
    /// Drops a size measured in a look no longer drawn (measuredInAnotherLook), so that the
    /// widget is measured as a new one is.
    void forgetSizeOfAnotherLook();
    /// Where the widget is in its life (widget_life.hpp).
    WidgetLife life() const;
    /// Whether `release` can give back the widgets once they are made: the kind gives them back
    /// (givesWidgetsBack) and left them for later (buildLater), so it can make them again.
    bool releasable() const { return m_build && givesWidgetsBack(); }
    /// Whether the Qt widgets may be given back now: the rule of widget_life.hpp (no one at work
    /// in them), for an embedded, releasable widget.
    bool mayRelease() const;
    /// Holds a widget in use while it lives, as a handler of the widget's own events on the
    /// stack does: for code that drives its Qt widgets from outside their events (a script
    /// pressing a button), so that they are not given back under it.
    class InUse {
    public:
        explicit InUse(NodeBaseWidget* widget);
        ~InUse();
        InUse(const InUse&) = delete;
        InUse& operator=(const InUse&) = delete;

    private:
        QPointer<NodeBaseWidget> m_widget;
    };
    /// The node widget whose frame holds `inner`, or null.
    static NodeBaseWidget* holding(const QWidget* inner);
    /// Gives back the frame and the inner widget when `mayRelease` holds (they are freed with
    /// deleteLater); the widget keeps its size and place and is made and embedded again when
    /// next needed. Whether it released them.
    bool release();
    /// Whether the widget, deferred, was given a measured size (takeMeasuredSize).
    bool hasMeasuredSize() const { return m_measuredSize; }

    /// What, besides its node's type, its name and the look it is drawn in, decides this
    /// widget's size: its kind, label and shown texts (see WidgetSizes). Empty (the default) for
    /// kinds that cannot tell, which are always embedded.
    virtual QString sizeKey() const { return {}; }

protected:
    /// A deferred widget gives its present size as every hint, so resizes that only re-check
    /// the geometry keep it.
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint = QSizeF()) const override;
    /// Hold the widget in use while they handle its own events (see mayRelease).
    bool sceneEvent(QEvent* event) override;
    bool event(QEvent* event) override;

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

    /// For a kind's constructor: whether its widgets may be left for later (the widget is
    /// deferred and nothing is made yet).
    bool canBuildLater() const { return !m_groupBox; }
    /// Leaves making the inner widget (`build`, which calls set_custom_widget) until the frame
    /// is first needed. Without canBuildLater, builds now. `build` is kept: it makes the widgets
    /// again after a release.
    void buildLater(std::function<void()> build);
    /// Whether the kind's Qt widgets may be given back (release) and made again when next
    /// needed: true for a kind that makes them from what it keeps as plain data, with keepState
    /// copying in what only the made widgets hold. False, the default: once made, they stay.
    virtual bool givesWidgetsBack() const { return false; }
    /// For `release`: copies what the made widgets show and nothing else keeps (typed texts)
    /// into the kind's plain data, which its build reads.
    virtual void keepState() {}

private:
    /// Makes the frame, then the inner widget (buildLater), then runs what waited for them.
    void build();

    QString m_name;
    /// The label while the frame is not made.
    QString m_label;
    std::optional<QString> m_titleAlign;
    /// Makes the inner widget (buildLater); null for a widget made at once.
    std::function<void()> m_build;
    QList<QPair<QString, std::function<void()>>> m_whenBuilt;
    /// Made while its node was built: embedding (and the frame, for some kinds) waits.
    bool m_deferred = false;
    NodeGroupBox* m_groupBox = nullptr;
    QWidget* m_customWidget = nullptr;
    bool m_forceHidden = false;
    bool m_measuredSize = false;
    /// The look (WidgetSizes) the measured size was taken in.
    qsizetype m_measuredLook = -1;
    /// Given back once embedded (release), not made again since.
    bool m_released = false;
    /// Handlers of the widget's own events and other holds (InUse) on the stack.
    int m_inUse = 0;
    /// Set while the widget sizes itself without its frame (takeMeasuredSize).
    bool m_sizingDeferred = false;
};

} // namespace nodegraph
