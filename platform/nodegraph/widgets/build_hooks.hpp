#pragma once
// The hook set of an embedded widget kind that holds one inner Qt widget (check box, combo box,
// spin box, button, line edit, text edit), and the arguments the two text inputs share.

#include "nodegraph/hook_slot.hpp"

#include <QString>

namespace nodegraph {

/// `build` makes the kind's inner Qt widget from its `Args` and puts it into the frame
/// (`set_custom_widget`); it runs in the widget's constructor.
template <class Widget, class Args>
struct BuildHooks {
    HookSlot<void(Widget&, const Args&)> build;
};

/// What a text input (NodeLineEdit, NodeTextEdit) starts with.
struct TextFieldArgs {
    QString text;
    QString placeholderText;
};

} // namespace nodegraph
