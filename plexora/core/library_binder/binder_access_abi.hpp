#pragma once
// How the settings module drives a binder without linking this module (it loads it on demand):
// the Python module `library_binder` carries a capsule holding a pointer to one BinderAccess, the
// typed C++ interface to its `LibraryBinder` objects, looked up once after the import. Every
// function needs the GIL; an object that is not a LibraryBinder raises TypeError.

#include <pybind11/pybind11.h>

namespace plexora::binder {

class BinderAccess {
public:
    /// Forgets what an earlier initialisation listed (wrappers, node classes, the initialised flag
    /// and the inspector's listing) under the binder's lock; the next `initialize` lists anew.
    virtual void resetListing(pybind11::handle binder) const = 0;
    /// Function name -> lazy node wrapper, in listing order (the binder's own dict).
    virtual pybind11::dict lazyWrappers(pybind11::handle binder) const = 0;
    /// The path of the binder's metadata cache file.
    virtual pybind11::str cachePath(pybind11::handle binder) const = 0;

protected:
    ~BinderAccess() = default;
};

/// Name of the capsule attribute on the module, and the capsule's own name.
inline constexpr const char* kBinderAccessAttribute = "_binder_access";
inline constexpr const char* kBinderAccessCapsuleName = "plexora.library_binder.binder_access";

} // namespace plexora::binder
