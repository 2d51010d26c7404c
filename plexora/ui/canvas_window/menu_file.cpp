/*
 * Reads the menu definition file into JSON entries, picks one top-level menu by label and builds
 * Qt menu items from its entries. Every list, nested ones included, passes through objectEntries,
 * so the later steps see objects only. A file that cannot be read or parsed ends as an empty list
 * and a warning, never as an exception from the JSON library.
 */
#include "ui/canvas_window/menu_file.hpp"

#include "support/log.hpp"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>

namespace plexora::ui {
namespace {

using Json = nlohmann::ordered_json;

// The fallback stands in for an absent or null value only; an empty string is returned as it is.
// Values of other types become their JSON text, so 5 gives "5" and true gives "true".
QString textOf(const Json& entry, const char* key, const QString& fallback)
{
    auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return fallback;
    return QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump());
}

// "&File " becomes "file". The ampersand goes first, so a blank behind a leading one is trimmed as
// well.
QString normalisedLabel(QString label)
{
    return label.remove(QLatin1Char('&')).trimmed().toLower();
}

// Object entries of a list value; absent, null and non-list values give none.
MenuFileEntries objectEntries(const Json* list, const char* where)
{
    MenuFileEntries entries;
    if (!list || !list->is_array())
        return entries;
    for (const Json& entry : *list) {
        if (entry.is_object()) {
            entries.push_back(entry);
            continue;
        }
        log::warning(std::string("Skipping a hotkeys.json entry of ") + where + " that is not an object: "
                     + entry.dump());
    }
    return entries;
}

// The pointer leads into entry and is valid only as long as entry is.
const Json* find(const Json& entry, const char* key)
{
    auto it = entry.find(key);
    return it == entry.end() ? nullptr : &*it;
}

} // namespace

MenuFileEntries loadHotkeysJson(const QString& path)
{
    // A missing file is a normal case and gives no warning.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    try {
        QFile file(path);
        // Thrown so that a failed open shares the warning below with JSON parse errors.
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        const Json parsed = Json::parse(file.readAll().toStdString());
        return objectEntries(&parsed, "the top level");
    } catch (const std::exception& error) {
        log::warning(std::string("Failed to read hotkeys.json: ") + error.what());
        return {};
    }
}

MenuFileEntries hotkeysMenuItems(const QString& path, const QString& label)
{
    const QString wanted = normalisedLabel(label);
    for (const Json& entry : loadHotkeysJson(path)) {
        if (textOf(entry, "type", {}) != QLatin1String("menu"))
            continue;
        // The first match decides, even when it has no items; a later menu of the same label is
        // not looked at. The items are copied out, so they outlive the parsed list.
        if (normalisedLabel(textOf(entry, "label", {})) == wanted)
            return objectEntries(find(entry, "items"), "a menu");
    }
    return {};
}

void populateMenuFromFile(QMenu* menu, const MenuFileEntries& items, const std::function<void(const QString&)>& run)
{
    for (const Json& entry : items) {
        const QString type = textOf(entry, "type", {});
        if (type == QLatin1String("separator")) {
            menu->addSeparator();
        } else if (type == QLatin1String("command")) {
            const QString command = textOf(entry, "function_name", {});
            // A command without a function name has nothing to run and is left out of the menu.
            if (command.isEmpty())
                continue;
            // The shortcut is shown, not bound: the canvas binds it (a second binding would make
            // the key ambiguous).
            QString label = textOf(entry, "label", QStringLiteral("Command"));
            // QMenu shows the text behind a tab in its shortcut column.
            if (const QString shortcut = textOf(entry, "shortcut", {}); !shortcut.isEmpty())
                label += QLatin1Char('\t') + QKeySequence(shortcut).toString(QKeySequence::NativeText);
            QAction* action = menu->addAction(label);
            // Captured by value, because the action fires long after this call and its references
            // have ended; with menu as context, the connection ends with the menu.
            QObject::connect(action, &QAction::triggered, menu, [run, command] { run(command); });
        } else if (type == QLatin1String("menu")) {
            QMenu* sub = menu->addMenu(textOf(entry, "label", QStringLiteral("Menu")));
            // A submenu without usable items is still added, but empty. An entry of unknown type
            // adds nothing.
            populateMenuFromFile(sub, objectEntries(find(entry, "items"), "a menu"), run);
        }
    }
}

} // namespace plexora::ui
