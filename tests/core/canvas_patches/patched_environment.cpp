// Every test of this binary runs with all adjustments installed.

#include "canvas_fixture.hpp"

#include "core/canvas_patches/canvas_patches.hpp"

namespace canvastest {
namespace {

class PatchedEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        provideCanvasArrange(true);
        ASSERT_TRUE(plexora::canvas::ensureCanvasPatches());
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PatchedEnvironment);

} // namespace
} // namespace canvastest
