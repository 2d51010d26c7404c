#pragma once
// How the canvas adaptation reaches the influence outline without linking this module: the
// Python module `upstream_glow` carries a capsule holding a plain function pointer, looked up once
// when the paint hook is installed, so painting costs one indirect call.

class QPainter;

namespace nodegraph {
class NodeItem;
} // namespace nodegraph

namespace plexora::glow {

using PaintInfluenceFn = void (*)(nodegraph::NodeItem* nodeItem, QPainter* painter);

/// Name of the capsule attribute on the module, and the capsule's own name.
inline constexpr const char* kPaintCapsuleAttribute = "_paint_influence_highlight_fn";
inline constexpr const char* kPaintCapsuleName = "plexora.upstream_glow.paint_influence_highlight";

} // namespace plexora::glow
