#pragma once
// The life of a node widget's Qt widgets: the frame (NodeGroupBox) that a NodeBaseWidget proxies
// and the kind's input inside it. Every move between the states below is made by NodeBaseWidget
// itself, at the request named here; no other code makes, embeds or gives back these widgets.
//
//   Planned   The NodeBaseWidget is on its node, but its Qt widgets are not made: a kind that
//             keeps its value as plain data, made while its node was being built, leaves them
//             for later (NodeBaseWidget::buildLater). Values, labels and texts are plain data.
//   Made      The frame and the input exist but are not handed to the proxy (the node is not
//             drawn in full yet): no native window, style or layout pass.
//   Embedded  The proxy holds the frame: it is drawn and answers the user.
//   Released  Given back after it was embedded; as Planned, with the size and place it had, and
//             what it showed kept as plain data (NodeBaseWidget::keepState). Only a kind that
//             gives its widgets back (NodeBaseWidget::givesWidgetsBack) gets here.
//
// Who moves a widget:
//   Planned, Released -> Made      `make()`, by code that needs the Qt widgets themselves (to
//                                  style, click, type into or grab them), and a kind whose value
//                                  lives in its Qt widget (check, combo and spin boxes), at once.
//   Planned, Made, Released
//                     -> Embedded  `embed()`: the node as its build ends, the view before it
//                                  draws the widget, code that changes the frame's size.
//   Embedded -> Released           `release()`, asked by the view for widgets well out of view;
//                                  it gives them back only when `mayRelease()` holds.
//
// Nothing else makes them. Every const accessor of a node widget is free of side effects: the
// frame and the Qt widgets inside it (`groupBox`, `get_custom_widget`, a kind's typed accessors)
// are null while they are not made, and a value, label, text, size or state is read from the
// plain data the widget keeps. Reading a node's properties, saving it, showing it in the
// Properties panel or reading it through the Python face (`node_property`) makes no Qt widgets;
// pressing one of its buttons through the face (`press_button`) makes its shown buttons.
//
// `mayRelease()` is the one rule for giving back: never while the user or the program is at work
// in the widget, that is while it or a widget inside it
//   - grabs the mouse (a click or a drag is under way),
//   - has the keyboard focus,
//   - is under the pointer,
//   - has a popup or a menu open (any popup: a choice menu writes into a field),
//   - or has an event handler of its own on the stack: one of its events is being handled, and
//     whatever that handler started still runs (a modal dialog, a node's run that lets events
//     through, a drag loop).
// The released frame is freed with deleteLater, once the event loop is back where it was when
// the frame was given back: never inside one of its own events or paints.

namespace nodegraph {

enum class WidgetLife { Planned, Made, Embedded, Released };

} // namespace nodegraph
