#pragma once
// PyRef: a strong reference to a Python object that a C++ object keeps, safe to copy, move
// through queued Qt signals and drop on any thread: copying and dropping take the GIL themselves
// while the interpreter runs, and a reference still held once the interpreter has finalised is
// abandoned (nothing is touched). Reading the object needs the GIL.
//
// (Members of pybind11 types would make every exported class warn about symbol visibility; this
// keeps the Python reference out of the class layout's types.)

#include <pybind11/pybind11.h>

#include <utility>

namespace plexora {

class PyRef {
public:
    PyRef() = default;
    /// Needs the GIL.
    explicit PyRef(const pybind11::handle& object) : m_object(object.ptr()) { Py_XINCREF(m_object); }
    PyRef(const PyRef& other) : m_object(other.m_object)
    {
        if (m_object && Py_IsInitialized()) {
            pybind11::gil_scoped_acquire gil;
            Py_INCREF(m_object);
        }
    }
    PyRef(PyRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    PyRef& operator=(PyRef other) noexcept
    {
        std::swap(m_object, other.m_object);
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

    /// Drops the reference now, leaving the reference empty.
    void reset()
    {
        PyObject* object = std::exchange(m_object, nullptr);
        if (!object || !Py_IsInitialized())
            return;
        pybind11::gil_scoped_acquire gil;
        Py_DECREF(object);
    }

private:
    PyObject* m_object = nullptr;
};

} // namespace plexora
