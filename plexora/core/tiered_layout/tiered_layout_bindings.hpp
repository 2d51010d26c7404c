#pragma once
// The Python face of the layout engine, split into one init function per file, plus the type
// casters that turn the engine's enumerations into the module's text-valued Python enumerations
// (each member's value is its name, and a member compares equal to that text).
//
// Other deliverables that hand Direction/PortSide/NodeKind values to Python include this header
// and import orvane_ext_plexora.core.tiered_layout first (it creates the enumeration classes).

#include "core/tiered_layout/layout_types.hpp"

#include <pybind11/pybind11.h>

#include <string>

namespace plexora::layout::bindings {

void initTypes(pybind11::module_& m);      // enumerations, constants, LayoutOptions
void initRecords(pybind11::module_& m);    // LPort, LNode, LEdge, LGraph
void initFunctions(pybind11::module_& m);  // layout, build_graph, the phases and helpers

/// How records reach Python: as references into the object that owns them, which they keep alive.
inline constexpr auto kRef = pybind11::return_value_policy::reference_internal;

/// The Python enumeration classes (borrowed; alive for the whole process once created).
pybind11::handle directionClass();
pybind11::handle portSideClass();
pybind11::handle nodeKindClass();

}  // namespace plexora::layout::bindings

namespace pybind11::detail {

template <typename Enum, Enum (*Parse)(std::string_view), handle (*Class)()>
struct LayoutEnumCaster {
    Enum value{};

    bool load(handle src, bool)
    {
        if (!PyUnicode_Check(src.ptr()))
            return false;
        try {
            value = Parse(src.cast<std::string>());
        } catch (const std::invalid_argument& error) {
            throw value_error(error.what());
        }
        return true;
    }
    static handle cast(Enum e, return_value_policy, handle)
    {
        const std::string_view name = plexora::layout::toText(e);
        return object(Class()[str(name.data(), name.size())]).release();
    }
    operator Enum() const { return value; }
    template <typename T>
    using cast_op_type = Enum;
};

template <>
struct type_caster<plexora::layout::Direction>
    : LayoutEnumCaster<plexora::layout::Direction, plexora::layout::directionFromText,
                       plexora::layout::bindings::directionClass> {
    static constexpr auto name = const_name("Direction");
};
template <>
struct type_caster<plexora::layout::PortSide>
    : LayoutEnumCaster<plexora::layout::PortSide, plexora::layout::portSideFromText,
                       plexora::layout::bindings::portSideClass> {
    static constexpr auto name = const_name("PortSide");
};
template <>
struct type_caster<plexora::layout::NodeKind>
    : LayoutEnumCaster<plexora::layout::NodeKind, plexora::layout::nodeKindFromText,
                       plexora::layout::bindings::nodeKindClass> {
    static constexpr auto name = const_name("NodeKind");
};

}  // namespace pybind11::detail
