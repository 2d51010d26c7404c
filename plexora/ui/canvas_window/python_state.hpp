#pragma once
// The Python objects a window holds. Created and destroyed with the GIL held.

#include <pybind11/pybind11.h>

#include "ui/canvas_window/canvas_window.hpp"

#include <memory>

namespace plexora::ui {

/// A Python object shared with the background loader's callables, which replace it on the
/// worker thread (under the GIL). The last owner drops it under the GIL.
struct [[gnu::visibility("hidden")]] PyObjectSlot {
    pybind11::object object = pybind11::none();
    ~PyObjectSlot()
    {
        pybind11::gil_scoped_acquire gil;
        object = pybind11::object();
    }
};

struct Plexora::PythonState {
    pybind11::object appContext = pybind11::none();    ///< the host context, or None
    pybind11::object loadingDialog = pybind11::none(); ///< the host's loading dialog, or None
    /// The latest custom node loader (`user_block_loader`).
    std::shared_ptr<PyObjectSlot> userBlockLoader = std::make_shared<PyObjectSlot>();
    /// The trace function a stop request installs, or None.
    pybind11::object ownTracer = pybind11::none();
};

} // namespace plexora::ui
