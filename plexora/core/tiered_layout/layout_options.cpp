/*
 * Pins the strategies on a copy, testing each one separately, so an explicit choice survives while
 * the interactive flag decides only those still left at AUTO.
 */
#include "core/tiered_layout/layout_options.hpp"

namespace plexora::layout {

LayoutOptions LayoutOptions::resolved() const
{
    LayoutOptions copy = *this;
    if (copy.cycle_breaking_strategy == kAuto)
        copy.cycle_breaking_strategy = interactive ? "INTERACTIVE" : "GREEDY";
    if (copy.layering_strategy == kAuto)
        copy.layering_strategy = interactive ? "INTERACTIVE" : "NETWORK_SIMPLEX";
    if (copy.crossing_strategy == kAuto)
        copy.crossing_strategy = interactive ? "INTERACTIVE" : "LAYER_SWEEP";
    return copy;
}

}  // namespace plexora::layout
