// The canvas context menu built from the menu definition file.

#include "model_fixture.hpp"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

namespace nodegraph::testing {
namespace {

// Builds the canvas menu from JSON written to a temporary file and drives it through its Qt
// actions. Two helpers make this readable: one flattens a menu into a list of labels, the other
// finds an action by its label so that a test can trigger it. Commands are reached by function
// name, either through a resolver set on the graph or through the shared command registry. The
// last tests feed in broken files and broken entries.
class ContextMenu : public ModelTest {
protected:
    // Writes to the same path on each call, replacing the earlier content. The file is closed when
    // f goes out of scope, so the returned path is ready to be read.
    QString writeMenu(const QByteArray& json)
    {
        const QString file = m_dir.filePath(QStringLiteral("hotkeys.json"));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
        return file;
    }

    // Turns a menu into labels in display order, calling itself for submenus. A separator becomes
    // "---" and a submenu is folded into one entry, for example "&Edit [&Undo|---|Select &All]";
    // an empty one gives "Broken []".
    static QStringList entries(const QMenu* menu)
    {
        QStringList labels;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                labels.append(QStringLiteral("---"));
            else if (action->menu())
                labels.append(action->text() + " [" + entries(action->menu()).join('|') + "]");
            else
                labels.append(action->text());
        }
        return labels;
    }

    // Searches depth first and returns the first action whose text matches exactly, so the "&" of
    // a mnemonic must be part of the text. Returns null when there is none.
    static QAction* find(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
            if (action->menu()) {
                if (QAction* inner = find(action->menu(), text))
                    return inner;
            }
        }
        return nullptr;
    }

private:
    QTemporaryDir m_dir;
};

const QByteArray kMenuFile = R"([
  {"type": "menu", "label": "&Edit", "items": [
     {"type": "command", "label": "&Undo", "function_name": "undo_cmd", "shortcut": "Ctrl+Z"},
     {"type": "separator"},
     {"type": "command", "label": "Select &All", "function_name": "select_all_nodes"}]},
  {"type": "command", "label": "Zoom In", "function_name": "zoom_in"},
  {"type": "menu", "label": "&Align", "items": [
     {"type": "command", "label": "Align Left", "function_name": "align_nodes_left"},
     {"type": "command", "label": "Distribute Horizontally", "function_name": "distribute_nodes_horizontal"}]}
])";

TEST_F(ContextMenu, EntriesFollowTheFileOrder)
{
    graph->set_context_menu_from_file(writeMenu(kMenuFile));
    NodeGraphMenu* menu = graph->get_context_menu(QStringLiteral("graph"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(entries(menu->qmenu()),
              (QStringList{"&Edit [&Undo|---|Select &All]", "Zoom In", "&Align [Align Left|Distribute Horizontally]"}));
    EXPECT_EQ(find(menu->qmenu(), "&Undo")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
}

TEST_F(ContextMenu, ChoosingACommandCallsItWithTheGraph)
{
    std::vector<std::pair<QString, NodeGraph*>> calls;
    graph->setMenuCommandResolver([&](const QString& name, const QString&) -> MenuCommand {
        // The name is captured by value because the resolver's reference need not outlive this
        // call, while the command runs only when its action is triggered.
        return [&calls, name](NodeGraph& g) { calls.emplace_back(name, &g); };
    });
    graph->set_context_menu_from_file(writeMenu(kMenuFile));
    QMenu* menu = graph->get_context_menu(QStringLiteral("graph"))->qmenu();
    // Triggered against the file order, so the recorded calls show the order of choosing and not
    // that of the menu.
    find(menu, "Distribute Horizontally")->trigger();
    find(menu, "Zoom In")->trigger();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(QStringLiteral("distribute_nodes_horizontal"), graph.get()));
    EXPECT_EQ(calls[1].first, QStringLiteral("zoom_in"));
}

TEST_F(ContextMenu, RegisteredCommandsAreTheDefaultAndFailuresStayInside)
{
    int selected = 0;
    // The registry is static and outlives the test, while this command holds a reference to the
    // local counter. That is why both commands are unregistered before the end.
    MenuCommands::registerCommand(QStringLiteral("select_all_nodes"), [&](NodeGraph& g) {
        g.select_all();
        ++selected;
    });
    MenuCommands::registerCommand(QStringLiteral("zoom_in"), [](NodeGraph&) { throw std::runtime_error("boom"); });
    source();
    source();
    graph->set_context_menu_from_file(writeMenu(kMenuFile));
    QMenu* menu = graph->get_context_menu(QStringLiteral("graph"))->qmenu();
    find(menu, "Select &All")->trigger();
    // The command throws, and the exception must not leave the action's trigger, as Qt does not
    // support exceptions passing through its signal delivery.
    EXPECT_NO_THROW(find(menu, "Zoom In")->trigger());
    EXPECT_NO_THROW(find(menu, "Align Left")->trigger()); // not registered
    MenuCommands::unregisterCommand(QStringLiteral("select_all_nodes"));
    MenuCommands::unregisterCommand(QStringLiteral("zoom_in"));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(graph->selected_nodes().size(), 2u);
}

TEST_F(ContextMenu, PromptIsSentBeforeTheMenuShows)
{
    graph->set_context_menu_from_file(writeMenu(kMenuFile));
    NodeGraphMenu* shown = nullptr;
    BaseNode* at = nullptr;
    BaseNode* node = source();
    // The listener checks visibility itself, because only during the signal can it be seen that
    // the prompt comes ahead of the menu.
    graph->context_menu_prompt.connect([&](NodeGraphMenu* menu, BaseNode* n) {
        shown = menu;
        at = n;
        EXPECT_FALSE(menu->qmenu()->isVisible());
    });
    graph->showContextMenu(QStringLiteral("graph"), QPoint(10, 10), node);
    EXPECT_EQ(shown, graph->get_context_menu(QStringLiteral("graph")));
    EXPECT_EQ(at, node);
    // showContextMenu returns without waiting for a choice, so the menu is closed here by hand.
    shown->qmenu()->hide();
}

TEST_F(ContextMenu, BadFilesRaiseAndKeepTheOldMenu)
{
    graph->set_context_menu_from_file(writeMenu(kMenuFile));
    NodeGraphMenu* before = graph->get_context_menu(QStringLiteral("graph"));
    // An object where the list should be, JSON cut off in the middle, and a bare number. After
    // each, the pointer comparison shows that the old menu object is still in place, not a rebuilt
    // one.
    for (const char* bad : {"{\"type\": \"menu\"}", "[{\"type\": \"menu\"", "3"}) {
        EXPECT_THROW(graph->set_context_menu_from_file(writeMenu(bad)), MenuFileError) << bad;
        EXPECT_EQ(graph->get_context_menu(QStringLiteral("graph")), before);
    }
    EXPECT_THROW(graph->set_context_menu_from_file(QStringLiteral("/no/such/menu.json")), MenuFileError);
}

TEST_F(ContextMenu, MalformedEntriesAreSkippedAndTheRestIsBuilt)
{
    // The number, the unknown type, the command without a function name and the nested text
    // vanish. The menu whose items are no list stays as an empty submenu, and the entries after it
    // are still built.
    graph->set_context_menu_from_file(writeMenu(R"([
      1,
      {"type": "widget", "label": "Gadget"},
      {"type": "command", "label": "Nameless"},
      {"type": "menu", "label": "Broken", "items": 3},
      {"type": "menu", "label": "Edit", "items": [
         "text",
         {"type": "command", "label": "Zoom In", "function_name": "zoom_in"}]},
      {"type": "separator"},
      {"type": "command", "label": "Reset", "function_name": "reset_zoom"}
    ])"));
    EXPECT_EQ(entries(graph->get_context_menu(QStringLiteral("graph"))->qmenu()),
              QStringList({"Broken []", "Edit [Zoom In]", "---", "Reset"}));
}

} // namespace
} // namespace nodegraph::testing
