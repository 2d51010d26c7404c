/*
 * Builds the scipy.ndimage enumerations, parameter map and lookups when Python imports the module.
 */
#include "core/choice_registry/enum_table_python.hpp"
#include "core/ndimage_choices/ndimage_choices.hpp"

PYBIND11_MODULE(ndimage_choices, m)
{
    plexora::choices::defineEnumTable(m, plexora::choices::ndimageChoiceTable());
}
