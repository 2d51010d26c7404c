#pragma once
// How a C++ widget says that it knows the host's application context.
//
// The editor window keeps the host context and every widget inside it (and every dialog parented
// to it) finds the context by walking up its widget parents. A C++ widget takes part in that walk
// by also deriving from AppContextCarrier; widgets that do not derive from it carry no context.

#include <pybind11/pybind11.h>

namespace plexora {

class AppContextCarrier {
public:
    virtual ~AppContextCarrier() = default;

    /// The host's application context, or None when this object carries none: a borrowed
    /// reference, valid while the carrier lives. Getting it touches no reference count, so it may
    /// be asked anywhere; using it needs the GIL.
    virtual pybind11::handle appContext() const = 0;
};

} // namespace plexora
