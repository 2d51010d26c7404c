#pragma once
// The Python objects a window holds. Created and destroyed with the GIL held.

#include <pybind11/pybind11.h>

#include "ui/canvas_window/canvas_window.hpp"

#include "support/py_ref.hpp"

#include <memory>

namespace plexora::ui {

struct Plexora::PythonState {
    pybind11::object appContext = pybind11::none();    ///< the host context, or None
    pybind11::object loadingDialog = pybind11::none(); ///< the host's loading dialog, or None
    /// The latest custom node loader (`user_block_loader`), shared with the background loader's
    /// callables, which replace it on the worker thread (under the GIL).
    std::shared_ptr<PyRef> userBlockLoader = std::make_shared<PyRef>();
    /// The trace function a stop request installs, or None.
    pybind11::object ownTracer = pybind11::none();
};

} // namespace plexora::ui
