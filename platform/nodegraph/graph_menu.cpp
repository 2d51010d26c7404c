/*
 * Turns a JSON menu definition into a QMenu tree and runs the commands its actions name.
 * buildMenuFromFile reads and parses the file, then a short-lived MenuBuilder walks the entries
 * recursively. Each command entry becomes an action holding only a function name, a file string,
 * the graph pointer and a copy of the resolver, so the lookup happens at the click and not at
 * build time. The MenuCommands functions share one static map. Failures that concern the whole
 * file throw MenuFileError, while faults in a single entry are logged and building goes on.
 */
#include "nodegraph/graph_menu.hpp"

#include "nodegraph/detail/menu_builder.hpp"

#include "common/guard.hpp"
#include "common/log.hpp"

#include <QAction>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <map>

namespace nodegraph {

namespace {

using Json = nlohmann::ordered_json;

// A function-local static is built on first use, so commands can be registered from other static
// initialisers whatever their order.
std::map<QString, MenuCommand>& registry()
{
    static std::map<QString, MenuCommand> commands;
    return commands;
}

// A key that is absent and a key whose value is not a string both give the fallback. A "type" of 3
// therefore reads as empty text and ends up as an unknown type in addEntry.
QString text(const Json& entry, const char* key, const QString& fallback = {})
{
    auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : fallback;
}

// Lives only for one build. It keeps references to the graph and the resolver, so whatever must
// last until a click is copied into the action's handler instead.
class MenuBuilder {
public:
    MenuBuilder(NodeGraph& graph, QString path, const MenuCommandResolver& resolver, QWidget* shortcutTarget)
        : m_graph(graph)
        , m_path(std::move(path))
        , m_resolver(resolver)
        , m_shortcutTarget(shortcutTarget)
    {
    }

    // The where text grows along the recursion and locates an entry in messages: the first item of
    // the third top-level menu is "the top level[2].items[0]".
    void addEntries(QMenu* menu, const Json& entries, const std::string& where)
    {
        if (!entries.is_array())
            fail(where + " must be a list of entries");
        for (std::size_t i = 0; i < entries.size(); ++i)
            addEntry(menu, entries[i], where + "[" + std::to_string(i) + "]");
    }

private:
    [[noreturn]] void fail(const std::string& message) const
    {
        throw MenuFileError("menu file '" + m_path.toStdString() + "': " + message);
    }

    // A malformed entry is left out with a warning; the rest of the menu is still built.
    void skip(const std::string& message) const
    {
        plexora::log::warning("menu file '" + m_path.toStdString() + "': " + message + "; entry skipped");
    }

    void addEntry(QMenu* menu, const Json& entry, const std::string& where)
    {
        if (!entry.is_object()) {
            skip(where + " is not a mapping");
            return;
        }
        const QString type = text(entry, "type");
        if (type == QLatin1String("separator")) {
            menu->addSeparator();
        } else if (type == QLatin1String("menu")) {
            QMenu* sub = menu->addMenu(text(entry, "label", QStringLiteral("Menu")));
            auto items = entry.find("items");
            // Missing and null items both count as an empty menu and give no warning; the submenu
            // added above stays.
            if (items == entry.end() || items->is_null())
                return;
            if (!items->is_array()) {
                skip(where + ".items is not a list");
                return;
            }
            for (std::size_t i = 0; i < items->size(); ++i)
                addEntry(sub, (*items)[i], where + ".items[" + std::to_string(i) + "]");
        } else if (type == QLatin1String("command")) {
            addCommand(menu, entry, where);
        } else {
            skip(where + " has an unknown type '" + type.toStdString() + "'");
        }
    }

    void addCommand(QMenu* menu, const Json& entry, const std::string& where)
    {
        const QString functionName = text(entry, "function_name");
        // Checked before the action is created, so an entry that is skipped leaves nothing in the
        // menu.
        if (functionName.isEmpty()) {
            skip(where + " names no function_name");
            return;
        }
        const QString file = text(entry, "file");
        QAction* action = menu->addAction(text(entry, "label", QStringLiteral("Command")));
        const QString shortcut = text(entry, "shortcut");
        if (!shortcut.isEmpty()) {
            action->setShortcut(QKeySequence(shortcut));
            // A shortcut on a popup menu's action has no visible widget to listen on, so the
            // action is also added to the target, where it answers while the target or one of its
            // children has focus. The menu still owns the action, and destroying it removes it
            // from the target.
            if (m_shortcutTarget) {
                action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
                m_shortcutTarget->addAction(action);
            }
        }
        NodeGraph* graph = &m_graph;
        // Copied because m_resolver is a reference that may be gone by the time of the click. A
        // resolver set on the graph later therefore does not reach menus already built.
        MenuCommandResolver resolver = m_resolver;
        // The action is also the connection's context object, so the handler goes with it. The
        // graph is held by plain pointer and must outlive the menu.
        QObject::connect(action, &QAction::triggered, action, [graph, resolver, functionName, file] {
            plexora::guarded("menu command", [&] {
                // An empty resolver is treated like an unknown command: both end in the error log
                // and not in a call of an empty function.
                MenuCommand command = resolver ? resolver(functionName, file) : MenuCommand();
                if (!command) {
                    plexora::log::error("Menu command '" + functionName.toStdString() + "' is not available");
                    return;
                }
                command(*graph);
            });
        });
    }

    NodeGraph& m_graph;
    QString m_path;
    const MenuCommandResolver& m_resolver;
    QWidget* m_shortcutTarget;
};

} // namespace

// Registering a name again replaces its command, and menus already built use the new one at their
// next click.
void MenuCommands::registerCommand(const QString& functionName, MenuCommand command)
{
    registry()[functionName] = std::move(command);
}

void MenuCommands::unregisterCommand(const QString& functionName)
{
    registry().erase(functionName);
}

// Returns a copy, so a command can unregister or replace itself while it runs.
MenuCommand MenuCommands::find(const QString& functionName)
{
    auto it = registry().find(functionName);
    return it == registry().end() ? MenuCommand() : it->second;
}

NodeGraphMenu::NodeGraphMenu(QString name, QMenu* menu)
    : m_name(std::move(name))
    , m_menu(menu)
{
}

NodeGraphMenu::~NodeGraphMenu()
{
    // Submenus and actions are children of the QMenu and are deleted with it.
    delete m_menu;
}

std::unique_ptr<NodeGraphMenu> buildMenuFromFile(NodeGraph& graph, const QString& path, const QString& name,
                                                 const MenuCommandResolver& resolver, QWidget* shortcutTarget)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MenuFileError("cannot read menu file '" + path.toStdString() + "': " + file.errorString().toStdString());
    Json entries;
    // JSON errors are translated so that callers have one exception type to handle for unreadable
    // and malformed files alike.
    try {
        entries = Json::parse(file.readAll().toStdString());
    } catch (const Json::exception& error) {
        throw MenuFileError("menu file '" + path.toStdString() + "' is not valid JSON: " + error.what());
    }
    // The menu has its owner before any entry is added, so it is freed if addEntries throws.
    auto menu = std::make_unique<NodeGraphMenu>(name, new QMenu(name));
    MenuBuilder(graph, path, resolver, shortcutTarget).addEntries(menu->qmenu(), entries, "the top level");
    return menu;
}

} // namespace nodegraph
