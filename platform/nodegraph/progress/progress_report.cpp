/*
 * Keeps one process-wide function pointer and calls it on `report`, unless it is null.
 */
#include "nodegraph/progress/progress_report.hpp"

#include <utility>

namespace nodegraph::progress {

namespace {

Hook g_hook = nullptr;

} // namespace

Hook setHook(Hook hook)
{
    return std::exchange(g_hook, hook);
}

void report()
{
    if (g_hook)
        g_hook();
}

} // namespace nodegraph::progress
