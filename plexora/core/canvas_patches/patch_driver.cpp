// The driver: applies the adjustments in their fixed order and reports whether all are in place.

#include "core/canvas_patches/canvas_patches.hpp"
#include "core/canvas_patches/patch_list.hpp"

#include "support/gil.hpp"
#include "support/log.hpp"
#include "support/py_convert.hpp"
#include "support/py_errors.hpp"

#include <array>
#include <exception>
#include <set>
#include <stdexcept>
#include <string>

namespace plexora::canvas {

namespace {

// Becomes true only after a whole pass has run without an exception, and from then on
// ensureCanvasPatches returns at once.
bool s_applied = false;
// Patch numbers, counted from 1, that are to fail at their next turn; each entry works once.
std::set<int> s_failNext;

using PatchFunction = void (*)();
// The position decides both the order and the number: index 0 is patch 1, index 15 is patch 16.
// Moving an entry changes which patch failPatchOnce hits.
constexpr std::array<PatchFunction, 16> kPatches{
    &patches::viewerEnum,           &patches::defaultTextColor,
    &patches::nodeGroupBox,         &patches::embeddedWidgetStyles,
    &patches::nodeTextEdit,         &patches::addTextInput,
    &patches::baseNodeInfo,         &patches::nodeItemLayout,
    &patches::statusPixmapAndProxy, &patches::autoSwitchMode,
    &patches::propertiesBinStyle,   &patches::viewerMouseButtons,
    &patches::viewerResizeAndGl,    &patches::autoLayout,
    &patches::unknownSessionProperties, &patches::influenceHighlightPaint,
};

} // namespace

bool ensureCanvasPatches()
{
    if (s_applied)
        return true;
    try {
        // A retry after a failure starts again at patch 1; patches already in place return early
        // because of their marks.
        for (std::size_t i = 0; i < kPatches.size(); ++i) {
            const int number = static_cast<int>(i) + 1;
            // erase both tests and uses up the request. With 3 in the set, patches 1 and 2 run and
            // the third is not called; the next attempt finds the set empty and runs it.
            if (s_failNext.erase(number) != 0)
                throw std::runtime_error("patch " + std::to_string(number) + " was told to fail");
            kPatches[i]();
        }
    } catch (const pybind11::error_already_set& error) {
        // KeyboardInterrupt, SystemExit and the like are no failed patch: they go on to the caller.
        bool ordinary = false;
        {
            // Matching compares Python exception types, which needs the GIL. The inner scope
            // releases it again before the rethrow or the logging.
            pybind11::gil_scoped_acquire gil;
            ordinary = error.matches(PyExc_Exception);
        }
        if (!ordinary)
            throw;
        log::warning("Failed to apply NodeGraphQt compatibility patches: " + errorText(error));
        return false;
    } catch (const std::exception& error) {
        log::warning("Failed to apply NodeGraphQt compatibility patches: " + errorText(error));
        return false;
    }
    s_applied = true;
    log::debug("NodeGraphQt compatibility patches applied");
    return true;
}

namespace testing {

void failPatchOnce(int number)
{
    s_failNext.insert(number);
}

bool applied()
{
    return s_applied;
}

} // namespace testing

} // namespace plexora::canvas
