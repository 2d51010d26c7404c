#pragma once
// Context menus built from the menu definition file.
//
// The file is UTF-8 JSON: a list of entries, each a mapping with "type" ("menu", "command" or
// "separator"), "label" ("&" marks the mnemonic), "items" (entries of a menu), "function_name"
// (a command, called with the graph when chosen) and optionally "shortcut" (key sequence text).
// Entries appear in file order; an entry of the wrong shape (not a mapping, an unknown type, a
// command without function_name, items that are not a list) is skipped with a warning. Commands are looked up by name when chosen, through the graph's
// command resolver (by default the process-wide MenuCommands registry); an unknown command or a
// command that throws is logged, and the menu stays usable. Commands with a "shortcut" also
// answer their key sequence on the canvas.

#include <QString>

#include <functional>
#include <stdexcept>

class QMenu;

namespace nodegraph {

class NodeGraph;

/// Raised for a menu file that cannot be read, is not JSON, or whose top level is not a list.
class MenuFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using MenuCommand = std::function<void(NodeGraph&)>;
/// Finds the command for a "function_name" (and the entry's optional "file" key); empty = none.
using MenuCommandResolver = std::function<MenuCommand(const QString& functionName, const QString& file)>;

/// Process-wide command registry, the default resolver's source.
namespace MenuCommands {
void registerCommand(const QString& functionName, MenuCommand command);
void unregisterCommand(const QString& functionName);
MenuCommand find(const QString& functionName);
} // namespace MenuCommands

/// One named context menu of a graph; owns its QMenu.
class NodeGraphMenu {
public:
    NodeGraphMenu(QString name, QMenu* menu);
    ~NodeGraphMenu();
    NodeGraphMenu(const NodeGraphMenu&) = delete;
    NodeGraphMenu& operator=(const NodeGraphMenu&) = delete;

    QString name() const { return m_name; }
    QMenu* qmenu() const { return m_menu; }

private:
    QString m_name;
    QMenu* m_menu;
};

} // namespace nodegraph
