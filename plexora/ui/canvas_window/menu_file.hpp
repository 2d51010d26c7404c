#pragma once
// The toolbar's reading of the menu definition file (hotkeys.json): the items of a top-level
// menu, and a QMenu filled from them.
//
// The file is UTF-8 JSON whose top level is a list of entries; each entry is an object with
// "type" ("menu", "command" or "separator", exact), "label", "items" (of a menu) and
// "function_name" (of a command). Any other top level counts as no entries. An entry that is not
// an object is skipped with a warning, so one bad entry never keeps the window from starting.

#include "support/export.hpp"

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <functional>
#include <vector>

class QMenu;

namespace plexora::ui {

using MenuFileEntries = std::vector<nlohmann::ordered_json>;

/// The top-level entries of the file; empty for a missing path or file, and (after the warning
/// "Failed to read hotkeys.json: <error>") for an unreadable or invalid file.
PLEXORA_API MenuFileEntries loadHotkeysJson(const QString& path);

/// The items of the first top-level "menu" entry whose label matches `label` once both have
/// every "&" removed, surrounding blanks stripped and letters lower-cased; empty when none does.
PLEXORA_API MenuFileEntries hotkeysMenuItems(const QString& path, const QString& label);

/// Appends the entries to `menu`, submenus to any depth; a command calls `run` with its name.
PLEXORA_API void populateMenuFromFile(QMenu* menu, const MenuFileEntries& items,
                                      const std::function<void(const QString&)>& run);

} // namespace plexora::ui
