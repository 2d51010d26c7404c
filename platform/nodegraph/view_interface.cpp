/*
 * Keeps one program-wide pointer to the view factory, null until set; replacing it deletes
 * nothing.
 */
#include "nodegraph/view_interface.hpp"

namespace nodegraph {

namespace {
ViewFactory* g_viewFactory = nullptr;
}

ViewFactory* viewFactory()
{
    return g_viewFactory;
}

ViewFactory* setViewFactory(ViewFactory* factory)
{
    ViewFactory* previous = g_viewFactory;
    g_viewFactory = factory;
    return previous;
}

} // namespace nodegraph
