#pragma once
// Shared between the function node's translation units.

#include "core/callableblock/callable_block.hpp"

#include <pybind11/pybind11.h>

namespace plexora::callable {

struct CallableBlock::PyState {
    pybind11::dict inputValues;   ///< `_input_values`
    pybind11::dict outputValues;  ///< `_output_values`
};

inline pybind11::str pyText(const QString& text)
{
    return pybind11::str(text.toStdString());
}

inline const char* const kSwitchPort = "switch";

} // namespace plexora::callable
