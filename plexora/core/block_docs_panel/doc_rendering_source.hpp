#pragma once
// The fixed Python source of the renderers and the node-class readers (see the .cpp).

namespace plexora::docs::detail {

extern const char* const kDocRenderingSource;

} // namespace plexora::docs::detail
