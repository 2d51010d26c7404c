#pragma once
// `AutoWrapperManager`: holds the entries of the package wrapper settings file, writes them back
// atomically, builds one library binder per enabled entry on request (the binder module is loaded
// only then) and deletes the binders' metadata cache files. No failure of reading, writing,
// binder construction or cache deletion escapes: each is logged through the root logger.
// Every operation needs the GIL; a manager must be destroyed under the GIL.

#include "core/library_binder/binder_access_abi.hpp"
#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <memory>

namespace plexora::binder {

class PLEXORA_API AutoWrapperManager {
public:
    /// `configPath` and `cacheDir` are text or None; None as cache folder means
    /// ~/.orvane/plexora_cache. Reads the file when it exists, else stores the built-in entries.
    AutoWrapperManager(pybind11::handle configPath, pybind11::handle cacheDir);
    ~AutoWrapperManager();
    AutoWrapperManager(const AutoWrapperManager&) = delete;
    AutoWrapperManager& operator=(const AutoWrapperManager&) = delete;

    pybind11::object configPath() const;
    void setConfigPath(pybind11::object path);
    pybind11::object cacheDir() const;
    void setCacheDir(pybind11::object dir);
    /// Entry key -> PackageWrapperConfig, in entry order (the same dict for the manager's life).
    pybind11::dict configs() const;
    /// Entry key -> the binder built for it (the same dict for the manager's life).
    pybind11::dict wrappers() const;

    void loadConfig(pybind11::handle path);
    void saveConfig(pybind11::handle path);
    void initDefaultConfigs();
    void addPackage(pybind11::handle config);
    void addConfig(pybind11::handle key, pybind11::handle config);
    pybind11::object getConfig(pybind11::handle key) const;
    void setEnabled(pybind11::handle key, pybind11::handle enabled);
    void enablePackage(pybind11::handle packageName);
    void disablePackage(pybind11::handle packageName);
    pybind11::list getEnabledConfigs() const;
    pybind11::list getEnabledPackages() const;
    pybind11::object createWrapper(pybind11::handle packageName);
    pybind11::object createWrapperFromConfig(pybind11::handle config);
    pybind11::list getAllNodeClasses();
    void clearCache(pybind11::handle packageName);

private:
    void clearOneCache(const pybind11::str& key);
    void clearAllCaches();

    struct State;
    std::unique_ptr<State> m_state;
};

/// The binder module, the package's own `library_binder`, else a top-level module of that name.
/// With `anyError` false only an ImportError of the first import leads to the second; the error
/// of the last import propagates.
PLEXORA_API pybind11::module_ loadBinderModule(bool anyError);

/// The class `LibraryBinder` of the binder module (loadBinderModule).
PLEXORA_API pybind11::object loadBinderClass(bool anyError);

/// The typed interface to the binder module's binders (binder_access_abi.hpp); raises what the
/// import or the capsule lookup raises.
PLEXORA_API const BinderAccess& binderAccess(bool anyError);

} // namespace plexora::binder
