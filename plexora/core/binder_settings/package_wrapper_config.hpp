#pragma once
// `PackageWrapperConfig`: one entry of the package wrapper settings file, a plain mutable record
// of seven fields whose values are stored as given (the binder checks their types). Built-in
// entries stand in for a missing or unreadable file. All functions need the GIL.

#include "core/binder_settings/auto_wrapper_manager.hpp"

#include <pybind11/pybind11.h>

namespace plexora::binder {

/// Registers `PackageWrapperConfig` and `DEFAULT_CONFIG_EXAMPLE` in `module`.
PLEXORA_API void registerPackageWrapperConfig(pybind11::module_& module);

/// The `PackageWrapperConfig` class (registered by the binder_settings module).
PLEXORA_API pybind11::object configClass();

/// A new record; the unnamed fields take their defaults.
PLEXORA_API pybind11::object makeConfig(pybind11::dict fields);

/// The four built-in entries, keyed by package name, in their order, all disabled.
PLEXORA_API pybind11::dict builtinConfigs();

/// Whether an entry counts as enabled: the truth value of its `enabled`, except that the text
/// "false" (any case) counts as disabled.
PLEXORA_API bool isEntryEnabled(pybind11::handle config);

} // namespace plexora::binder
