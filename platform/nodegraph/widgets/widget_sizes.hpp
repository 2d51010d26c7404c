#pragma once
// WidgetSizes: the one store of the sizes embedded node widgets settle at, so that a widget whose
// embedding is deferred (see NodeBaseWidget) can take the size an identical widget was measured at
// instead of being embedded and measured itself. A thousand identical nodes measure their widgets
// once.
//
// A size is kept under a key of everything that decides it:
// - the look the widget is drawn in: the font of its scene (the application's when it has no
//   scene), the application's style and its style sheet (the host's theme); a widget measured in
//   another look is measured afresh, as a freshly started program would measure it;
// - its node's type and the widget's name on it;
// - what the widget shows (NodeBaseWidget::sizeKey: its kind, label and texts);
// - how it was fitted (`fit`): as its node's build left it (empty), to a port row, refitted to a
//   new text, ...: each caller names its own fit.
// A widget whose kind cannot tell what decides its size, or that is on no node, has no key and
// is always measured.
//
// The sizes are only a shortcut: past a few thousand keys (texts typed into widgets make keys
// without end) the store starts afresh.

#include <QSizeF>
#include <QString>

#include <optional>

namespace nodegraph {

class NodeBaseWidget;

class WidgetSizes {
public:
    /// The key of `widget` fitted as `fit` says; empty when it has none.
    static QString keyOf(const NodeBaseWidget& widget, const QString& fit = {});
    /// The size kept under `key`, if any (never for an empty key).
    static std::optional<QSizeF> find(const QString& key);
    /// Keeps `size` under `key` (an empty key keeps nothing).
    static void note(const QString& key, const QSizeF& size);
    /// The number of the look `widget` is drawn in now, among the looks seen: equal numbers, the
    /// same look.
    static qsizetype lookOf(const NodeBaseWidget& widget);
};

} // namespace nodegraph
