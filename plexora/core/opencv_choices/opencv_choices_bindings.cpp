#include "core/choice_registry/enum_table_python.hpp"
#include "core/opencv_choices/opencv_choices.hpp"

PYBIND11_MODULE(opencv_choices, m)
{
    plexora::choices::defineEnumTable(m, plexora::choices::opencvChoiceTable());
}
