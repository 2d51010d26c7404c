#pragma once
// `PackageFunctionInspector`: imports one package and lists the callables that can become nodes
// (public functions, built-ins and callable objects, and the public static methods of its public
// classes) as FunctionMetadata records, filtered by include and exclude patterns (Python regular
// expressions, anchored at the start of the name) and stopped at a count limit. Package-level
// callables carry the enumeration types of their parameters from the enum registry. The first
// non-empty listing is kept. Needs the GIL.
//
// Patterns come from a settings file, so matching is bounded (BoundedPattern) and means what
// Python's `re` means. A pattern the bounded engine cannot match as Python does, or a name that
// needs more work than the bound, is reported once as a warning and answered the safe way: an
// include pattern does not include it, an exclude pattern excludes it.

#include "core/library_binder/bounded_pattern.hpp"
#include "core/library_binder/function_metadata.hpp"
#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
#include <vector>

namespace plexora::binder {

/// The count limit a `max_functions` setting stands for: a number truncated to a whole one.
/// Raises TypeError for a non-number and ValueError naming the setting for NaN, an infinity or a
/// value beyond 64 bits.
PLEXORA_INTERNAL long long maxFunctionsLimit(pybind11::handle maxFunctions);

class PLEXORA_INTERNAL PackageFunctionInspector {
public:
    /// `packageName` text; patterns lists of text or None; `maxFunctions` a number (truncated).
    /// Raises TypeError naming a wrong argument, ValueError naming one that is not valid Unicode
    /// (a lone surrogate) or a limit out of range, and re.error for a pattern that does not compile.
    PackageFunctionInspector(pybind11::handle packageName, pybind11::handle includePatterns,
                             pybind11::handle excludePatterns, pybind11::handle maxFunctions);

    /// The listing (name -> FunctionMetadata), computed once; an empty dict on an import error.
    pybind11::dict inspectPackage();
    /// A new listing of `package`.
    pybind11::dict extractFunctions(pybind11::handle package);
    /// Drops the remembered listing, so that the next inspection imports and walks again.
    void forgetListing() { m_metadataCache = pybind11::dict(); }
    /// Whether `name` passes the patterns: no exclude pattern and some include pattern matches.
    bool shouldInclude(pybind11::handle name) const;

    pybind11::str packageName() const { return m_packageName; }
    pybind11::list includePatterns() const { return m_include; }
    pybind11::list excludePatterns() const { return m_exclude; }
    long long maxFunctions() const { return m_maxFunctions; }
    pybind11::dict metadataCache() const { return m_metadataCache; }

private:
    struct Filter {
        std::optional<BoundedPattern> pattern; ///< none for a pattern the bounded engine refused
        const char* setting; ///< "include_patterns" or "exclude_patterns"
        bool reported = false; ///< the bound was reported
    };
    /// Whether some pattern of `filters` matches `name`; a refused pattern or one that hits the
    /// bound counts as a match in an exclude list and as none in an include list.
    bool anyFilterMatches(std::vector<Filter>& filters, const std::string& name) const;
    void addFilters(std::vector<Filter>& filters, const pybind11::list& compiled, const char* setting);

    bool limitReached(long long count) const;
    pybind11::object buildRecord(pybind11::handle name, pybind11::handle callable) const;
    void scanStaticMethods(pybind11::dict& found, long long& count, pybind11::handle className,
                           pybind11::handle cls) const;
    void attachEnumAnnotations(pybind11::object& record, pybind11::handle name) const;

    pybind11::str m_packageName;
    pybind11::list m_include;
    pybind11::list m_exclude;
    long long m_maxFunctions = 1000;
    pybind11::dict m_metadataCache;
    // Shared by copies of the inspector; a skipped pattern stays skipped.
    std::shared_ptr<std::vector<Filter>> m_includeFilters;
    std::shared_ptr<std::vector<Filter>> m_excludeFilters;
};

/// Registers `PackageFunctionInspector` in `module`.
PLEXORA_INTERNAL void registerPackageFunctionInspector(pybind11::module_& module);

} // namespace plexora::binder
