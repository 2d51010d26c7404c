/*
 * Owns one reference to a Python object for C++ code. Copies take a reference of their own, and
 * destruction goes through reset(), the one place that gives a reference back.
 */
#include "core/background_loader/py_object_holder.hpp"

namespace py = pybind11;

namespace plexora::loading {

PyObjectHolder::PyObjectHolder(const py::handle& object)
    : m_object(object.ptr())
{
    Py_XINCREF(m_object);
}

PyObjectHolder::PyObjectHolder(const PyObjectHolder& other)
    : m_object(other.m_object)
{
    if (m_object) {
        py::gil_scoped_acquire gil;
        Py_INCREF(m_object);
    }
}

PyObjectHolder& PyObjectHolder::operator=(const PyObjectHolder& other)
{
    if (this != &other) {
        // The swap leaves the old reference in `copy`, whose destructor drops it after the new one
        // is in place.
        PyObjectHolder copy(other);
        std::swap(m_object, copy.m_object);
    }
    return *this;
}

PyObjectHolder::~PyObjectHolder() { reset(); }

py::object PyObjectHolder::object() const
{
    return m_object ? py::reinterpret_borrow<py::object>(m_object) : py::none();
}

void PyObjectHolder::reset()
{
    if (!m_object)
        return;
    // At process exit the interpreter may be gone; the reference then dies with it.
    if (Py_IsInitialized()) {
        py::gil_scoped_acquire gil;
        Py_DECREF(m_object);
    }
    m_object = nullptr;
}

} // namespace plexora::loading
