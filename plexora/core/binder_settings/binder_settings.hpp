#pragma once
// binder_settings: the package wrapper settings (config/binder_settings.json), the manager that
// turns its enabled entries into library binders and their node classes, and the dry run that
// test-wraps one package before an entry is added.
//
// What other modules build on (each header says the rest):
//   auto_wrapper_manager.hpp    AutoWrapperManager: reads and writes the settings file, enables
//                               and disables entries, builds one binder per enabled entry, collects
//                               their node classes, deletes their metadata caches; `binderAccess`,
//                               the typed C++ interface to the binders (binder_access_abi.hpp)
//   package_wrapper_config.hpp  PackageWrapperConfig, one entry of the file, and the four
//                               built-in entries that stand in for a missing file
//   package_wrap_test.hpp       `testPackageWrap`, the dry run the package wizard's test page uses
//
// Ownership: the manager owns its entries and the binders it built (as Python objects); whoever
// made the manager (the editor window) owns it. The binder module is imported only when the first
// binder is built, and reached through one typed capsule, never by attribute name.
//
// Python: every function needs the GIL, and a manager is destroyed under it. Nothing here starts a
// thread; the window's background loader may build binders on its worker thread (with the GIL).
//
// Failures: reading, writing, building a binder, loading its nodes and deleting caches never
// raise: each failure is logged through the root logger (a settings file that cannot be read
// leaves the built-in entries in place). The settings file is written atomically, so a failed
// save keeps the old file. Arguments of the wrong type raise TypeError before anything runs.

#include "core/binder_settings/auto_wrapper_manager.hpp"
#include "core/binder_settings/package_wrap_test.hpp"
#include "core/binder_settings/package_wrapper_config.hpp"
