/*
 * Builds the Pillow enumerations, parameter map and lookups when Python imports the module.
 */
#include "core/choice_registry/enum_table_python.hpp"
#include "core/pillow_choices/pillow_choices.hpp"

PYBIND11_MODULE(pillow_choices, m)
{
    plexora::choices::defineEnumTable(m, plexora::choices::pillowChoiceTable());
}
