#pragma once
// A Python object that can travel through queued Qt signals: every copy and every destruction
// takes the GIL itself, so the holder may be copied or dropped on any thread, with or without
// the GIL held.

#include <pybind11/pybind11.h>

#include <QMetaType>

#define PLEXORA_BACKGROUND_LOADER_API [[gnu::visibility("default")]]

namespace plexora::loading {

class PLEXORA_BACKGROUND_LOADER_API PyObjectHolder {
public:
    PyObjectHolder() = default;
    /// Takes a reference to `object`; the caller holds the GIL.
    explicit PyObjectHolder(const pybind11::handle& object);
    PyObjectHolder(const PyObjectHolder& other);
    PyObjectHolder& operator=(const PyObjectHolder& other);
    ~PyObjectHolder();

    /// The held object, or None when empty; the caller holds the GIL.
    pybind11::object object() const;
    bool isEmpty() const { return m_object == nullptr; }
    /// Drops the reference now (taking the GIL), leaving the holder empty.
    void reset();

private:
    PyObject* m_object = nullptr;
};

} // namespace plexora::loading

Q_DECLARE_METATYPE(plexora::loading::PyObjectHolder)
