#include "core/tiered_layout/tiered_layout_bindings.hpp"
#include "core/tiered_layout/layout_options.hpp"

namespace py = pybind11;

namespace plexora::layout::bindings {

void initTypes(py::module_& m)
{
    m.attr("AUTO") = std::string(kAuto);
    m.attr("DEFAULT_NODE_WIDTH") = kDefaultNodeWidth;
    m.attr("DEFAULT_NODE_HEIGHT") = kDefaultNodeHeight;
    m.attr("NETWORK_SIMPLEX_NODE_LIMIT") = kNetworkSimplexNodeLimit;
}

}  // namespace plexora::layout::bindings
