#pragma once
// The scene's answer to a change of the application's palette (a theme switch), as Qt's own:
// the scene resolves its palette against the application's new one, every widget in it (the
// embedded node widgets) resolves its own against the scene's, and the scene hears its
// PaletteChange. Qt asks for the scene's items sorted by stacking order to do it, which with
// tens of thousands of nodes (each with its ports, labels and widgets) costs seconds of sorting
// for a walk whose order nothing depends on; this walks them in the order its index keeps them.

class QGraphicsScene;

namespace nodegraph {

/// What Qt's QGraphicsScene does on QEvent::ApplicationPaletteChange, without the sorting.
void resolveScenePalette(QGraphicsScene& scene);

} // namespace nodegraph
