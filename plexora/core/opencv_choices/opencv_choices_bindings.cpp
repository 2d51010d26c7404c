#include "core/choice_registry/enum_table_python.hpp"
#include "core/choice_registry/table_maps.hpp"
#include "core/opencv_choices/opencv_choices.hpp"

namespace {

// The map built at import; its one reference is kept for the life of the process.
PyObject* g_parameterMap = nullptr;

} // namespace

pybind11::object plexora::choices::opencvParameterMap()
{
    return g_parameterMap ? pybind11::reinterpret_borrow<pybind11::object>(g_parameterMap) : pybind11::object();
}

PYBIND11_MODULE(opencv_choices, m)
{
    g_parameterMap = plexora::choices::defineEnumTable(m, plexora::choices::opencvChoiceTable()).release().ptr();
}
