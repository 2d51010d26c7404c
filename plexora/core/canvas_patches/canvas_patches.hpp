#pragma once
// The canvas adaptation: the editor's adjustments of the node-graph framework (viewer input,
// node item layout, low-detail drawing, embedded widget styles, a multi-line text input, the
// "info" property of every node, properties panel layout, tolerant session loading, the paint
// and auto-layout hooks, a software-only viewer).
//
// Every adjustment is installed into one of the framework's hook slots: it keeps the behaviour it
// replaces, delegates to it or falls back on it, and marks the slot so that it is never installed
// twice. Loading this library changes nothing; `ensureCanvasPatches` installs the adjustments, in
// a fixed order, once per process. Two of them need sibling modules that are loaded on demand
// through the interpreter: `canvas_arrange` (the engine-backed auto-layout) and `upstream_glow`
// (the influence outline painted over node items). `screen_point.hpp` maps a point of a widget
// embedded in a node to the screen as the view shows it (for popups that belong to such widgets).

namespace nodegraph {
class NodeItem;
class NodeViewer;
} // namespace nodegraph

namespace plexora::canvas {

/// Installs every adjustment that is not in place yet. True when all of them are in place (now or
/// from an earlier call); false when one failed in this call: the ones before it stay installed,
/// a warning is logged, and the next call tries again from the failed one.
bool ensureCanvasPatches();

/// Keeps `viewer` a plain software-drawn view: a plain widget viewport in place of an OpenGL one,
/// no item cache, full viewport repaints, no painter state saving. Null does nothing; never fails.
void hardenNodeViewer(nodegraph::NodeViewer* viewer);

/// Hides the labels of input ports that are hidden, force-hidden or do not show their name, and
/// hides force-hidden ports. Output labels are left alone.
void syncHiddenInputPortLabels(nodegraph::NodeItem* nodeItem);

namespace testing {
/// Makes the next run of patch `number` (1..16) fail, so tests can exercise the retry.
void failPatchOnce(int number);
/// Whether the last `ensureCanvasPatches` call completed every patch.
bool applied();
} // namespace testing

} // namespace plexora::canvas
