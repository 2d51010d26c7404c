#pragma once
// The sixteen adjustments, in the order the driver applies them. Each tests its mark first and
// returns when it is in place, marks the slots it changed only once its replacements are complete,
// and throws when it cannot complete.

#include "nodegraph/hook_slot.hpp"

#include <functional>
#include <memory>
#include <utility>

namespace plexora::canvas::patches {

void viewerEnum();                  //  1: the border colour of embedded widgets
void defaultTextColor();            //  2: brighter default node text
void nodeGroupBox();                //  3: frame and title of embedded widgets
void embeddedWidgetStyles();        //  4: line edit, spin box, check box, button looks
void nodeTextEdit();                //  5: the multi-line text widget
void addTextInput();                //  6: add_text_input with a kind
void baseNodeInfo();                //  7: the "info" property of every node
void nodeItemLayout();              //  8: node sizes and widget placement
void statusPixmapAndProxy();        //  9: raster icon and force-hidden parts vs. proxy mode
void autoSwitchMode();              // 10: measured, deferred proxy switching
void propertiesBinStyle();          // 11: properties panel layout and tabs
void viewerMouseButtons();          // 12: the canvas's mouse and key mapping
void viewerResizeAndGl();           // 13: no zoom on resize, no OpenGL
void autoLayout();                  // 14: the engine-backed auto-layout
void unknownSessionProperties();    // 15: unknown property names are skipped
void influenceHighlightPaint();     // 16: the influence outline over node items

/// Installs `body` into `slot`; body gets the replaced behaviour first, then the arguments.
template <typename R, typename... Args, typename Body>
void installHook(nodegraph::HookSlot<R(Args...)>& slot, Body body)
{
    using Function = std::function<R(Args...)>;
    auto previous = std::make_shared<Function>();
    *previous = slot.replace([previous, body](Args... args) -> R {
        return body(*previous, std::forward<Args>(args)...);
    });
}

} // namespace plexora::canvas::patches
