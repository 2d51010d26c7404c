#pragma once
// Which thread is the GUI thread. Node classes and widgets are made only there; other threads get
// deferred factories instead.

namespace plexora {

/// True on the Qt application's GUI thread; without a Qt application, on the interpreter's main
/// thread (takes the GIL for that question).
bool onGuiThread();

} // namespace plexora
