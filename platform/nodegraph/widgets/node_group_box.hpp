#pragma once
// The frame around the inner Qt widget of every embedded node widget: a group box whose title
// shows the widget's label above the widget.
//
// Construction, setTitle and setTitleAlign run through class-wide hook slots, so an adaptation
// can restyle every box built afterwards while keeping (and delegating to) the framework's own
// behaviour. The framework's own versions are the `default*` statics.

#include <QGroupBox>
#include <QString>

#include <optional>

#include "nodegraph/hook_slot.hpp"

namespace nodegraph {

class NodeGroupBox : public QGroupBox {
    Q_OBJECT
public:
    struct Hooks {
        /// Builds the box's layout and title; runs inside the constructor.
        HookSlot<void(NodeGroupBox&, const QString& label)> init;
        /// Sets the title text (and whatever margins depend on it).
        HookSlot<void(NodeGroupBox&, const QString& text)> setTitle;
        /// Places the title: "center" (default), "left" or "right".
        HookSlot<void(NodeGroupBox&, const QString& align)> setTitleAlign;
    };
    static Hooks& hooks();

    explicit NodeGroupBox(const QString& label, QWidget* parent = nullptr);

    /// Shadows QGroupBox::setTitle so every caller goes through the hook.
    void setTitle(const QString& text);
    /// Places the title through the hook; while the look is deferred, only notes the alignment.
    void setTitleAlign(const QString& align = QStringLiteral("center"));

    /// Defers (true) the look of a frame nobody sees yet: styling is the dearest part of making
    /// a frame. Meanwhile setTitleAlign only notes the alignment, and the frame and every widget
    /// in it leave the polish that Qt asks for on each new widget (against the application's
    /// style sheet, which keeps rule caches per widget) to whoever polishes them first, such as
    /// the embedding proxy. Ending the deferral applies the last alignment noted.
    void deferLook(bool defer);
    bool lookDeferred() const { return m_lookDeferred; }
    /// Lets `widget` and the widgets in it leave their pending polish while the look is
    /// deferred (the frame's own children are let so as they are added).
    void holdPolishOf(QWidget* widget);

    /// Qt's own title setter, for hooks that replace the framework's.
    void setQtTitle(const QString& text) { QGroupBox::setTitle(text); }

    static void defaultInit(NodeGroupBox& box, const QString& label);
    static void defaultSetTitle(NodeGroupBox& box, const QString& text);
    static void defaultSetTitleAlign(NodeGroupBox& box, const QString& align);

protected:
    /// Without a style sheet only the title is drawn: the node body is the frame.
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_lookDeferred = false;
    std::optional<QString> m_deferredAlign;
};

} // namespace nodegraph
