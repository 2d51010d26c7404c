#pragma once
// How the node explorer names its groups: the category of a node class and the display name of
// a package key. Pure lookups; they keep no state.
//
// Category: the first enabled entry of the package wrapper settings (in settings order) whose
// identifier base is a plain text prefix of the class's identifier decides (its category, or its
// settings key capitalised when it has none); otherwise a fixed table keyed by the identifier's
// first part, and for a first part not in the table that part capitalised.
//
// Package key: the identifier's first two dotted parts, or the whole identifier when it has fewer.
//
// Case conversions are Python's own str methods (full Unicode case mappings), so these functions
// need the GIL.

#include <pybind11/pybind11.h>

#include "support/export.hpp"

#include <QString>

#include <vector>

namespace plexora::ui {

/// One enabled settings entry as the category rule reads it.
struct CategoryRule {
    QString key;            ///< the settings key (the package name)
    QString identifierBase; ///< prefix of the identifiers the package's classes carry
    QString category;       ///< empty: none configured
};

/// The enabled entries of an AutoWrapperManager's `configs`, in order. An entry whose identifier
/// base is not text is skipped with a warning; a category that is set but not text is taken in
/// its Python text form, with a warning, so a bad settings file never stops the explorer.
PLEXORA_API std::vector<CategoryRule> categoryRules(pybind11::handle configs);

/// The category of a class with this identifier.
PLEXORA_API QString nodeCategory(const QString& identifier, const std::vector<CategoryRule>& rules);

/// The package key of an identifier.
PLEXORA_API QString packageKey(const QString& identifier);

/// The label of a package row for a package key.
PLEXORA_API QString formatPackageName(const QString& key);

/// Python's str.capitalize, str.title and str.upper.
PLEXORA_API QString pyCapitalize(const QString& text);
PLEXORA_API QString pyTitle(const QString& text);
PLEXORA_API QString pyUpper(const QString& text);

} // namespace plexora::ui
