#pragma once
// PyRef: a strong reference to a Python object that a host object keeps. It drops its reference
// with the GIL held while the interpreter runs, and abandons it (touches nothing) once the
// interpreter has finalized, so host objects may outlive the interpreter safely. Copying needs
// the GIL, like copying a pybind11 object.
//
// (Members of pybind11 types would make every exported host class warn about symbol visibility;
// this keeps the Python reference out of the class layout's types.)

#include <pybind11/pybind11.h>

namespace orvane {

class PyRef {
public:
    PyRef() = default;
    /// Needs the GIL.
    explicit PyRef(const pybind11::handle& object) : m_object(object.ptr()) { Py_XINCREF(m_object); }
    PyRef(const PyRef& other) : m_object(other.m_object) { Py_XINCREF(m_object); }
    PyRef& operator=(const PyRef& other)
    {
        if (this != &other) {
            PyRef copy(other);
            std::swap(m_object, copy.m_object);
        }
        return *this;
    }
    ~PyRef() { reset(); }

    /// A new reference to the object (None when empty). Needs the GIL.
    pybind11::object get() const
    {
        return m_object ? pybind11::reinterpret_borrow<pybind11::object>(m_object) : pybind11::none();
    }
    explicit operator bool() const { return m_object != nullptr; }
    bool is(const pybind11::handle& other) const { return m_object == other.ptr(); }

    /// Drops the reference (takes the GIL when the interpreter runs).
    void reset()
    {
        PyObject* object = m_object;
        m_object = nullptr;
        if (!object || !Py_IsInitialized())
            return;
        pybind11::gil_scoped_acquire gil;
        Py_DECREF(object);
    }

private:
    PyObject* m_object = nullptr;
};

} // namespace orvane
