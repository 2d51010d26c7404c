#pragma once
// Where a dock goes when the user floats it.

class QDockWidget;

namespace plexora::ui {

/// Each time `dock` is floated (its title double-clicked or dragged out), its
/// window is fitted into the free area of its screen: a dock as tall as the editor window would
/// otherwise open with its lower part below the screen's edge, out of reach.
void keepFloatedDockOnScreen(QDockWidget& dock);

} // namespace plexora::ui
