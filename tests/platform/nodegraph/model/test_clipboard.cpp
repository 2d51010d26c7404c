// Copy, cut, paste and duplicate: new ids, inner pipes kept, outer pipes dropped.

#include "model_fixture.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QUndoStack>

namespace nodegraph::testing {
namespace {

using Clipboard = ModelTest;

// Copies small groups of nodes and checks what comes back from the clipboard or from a direct
// duplicate. The first test pipes A to B and B to a node left out of the copy, so one pipe lies
// inside the group and one crosses its edge. The others count undo steps, empty the graph by
// cutting, and put foreign text on the clipboard. Paste returns the new nodes in the order they
// were copied, which the index checks rely on.
TEST_F(Clipboard, PasteGivesNewIdsAndKeepsOnlyInnerConnections)
{
    SourceNode* a = source(QStringLiteral("A"));
    SinkNode* b = sink(QStringLiteral("B"));
    SinkNode* outside = sink(QStringLiteral("Outside"));
    a->get_output(QStringLiteral("out"))->connect_to(b->get_input(QStringLiteral("in")));
    b->get_output(QStringLiteral("out"))->connect_to(outside->get_input(QStringLiteral("in")));
    a->set_property(QStringLiteral("value"), "copied");

    graph->copy_nodes({a, b});
    const std::vector<BaseNode*> pasted = graph->paste_nodes();

    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(graph->all_nodes().size(), 5u);
    EXPECT_NE(pasted[0]->id(), a->id());
    EXPECT_NE(pasted[1]->id(), b->id());
    EXPECT_EQ(pasted[0]->type_(), a->type_());
    EXPECT_EQ(pasted[0]->get_property(QStringLiteral("value")), PropertyValue("copied"));
    EXPECT_EQ(pasted[1]->get_input(QStringLiteral("in"))->connected_ports(),
              std::vector<Port*>{pasted[0]->get_output(QStringLiteral("out"))});
    EXPECT_TRUE(pasted[1]->get_output(QStringLiteral("out"))->connected_ports().empty());
    EXPECT_EQ(graph->selected_nodes(), pasted);
    EXPECT_EQ(pasted[0]->pos(), a->pos() + QPointF(20, 20));
}

TEST_F(Clipboard, PasteIsOneUndoStep)
{
    SourceNode* a = source(QStringLiteral("A"));
    SinkNode* b = sink(QStringLiteral("B"));
    a->get_output(QStringLiteral("out"))->connect_to(b->get_input(QStringLiteral("in")));
    graph->copy_nodes({a, b});
    graph->paste_nodes();
    graph->undo_stack()->undo();
    // A single undo has to take both copies and the pipe between them, leaving just the originals.
    EXPECT_EQ(graph->all_nodes(), (std::vector<BaseNode*>{a, b}));
}

TEST_F(Clipboard, CutRemovesAndPasteBringsBack)
{
    SourceNode* a = source(QStringLiteral("A"));
    graph->cut_nodes({a});
    EXPECT_TRUE(graph->all_nodes().empty());
    const auto pasted = graph->paste_nodes();
    ASSERT_EQ(pasted.size(), 1u);
    // The cut freed the name, so the copy is called "A" again; beside a living "A" it would get a
    // number, as in the duplicate test.
    EXPECT_EQ(pasted[0]->name(), QStringLiteral("A"));
}

TEST_F(Clipboard, DuplicateCopiesWithoutTouchingTheClipboard)
{
    SourceNode* a = source(QStringLiteral("A"));
    SinkNode* b = sink(QStringLiteral("B"));
    // Puts a Sink on the clipboard as a marker: if duplicating the Source went through the
    // clipboard, the paste below would give a Source.
    graph->copy_nodes({b});
    const auto copies = graph->duplicate_nodes({a});
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->name(), QStringLiteral("A 1"));
    const auto pasted = graph->paste_nodes();
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0]->type_(), b->type_());
}

TEST_F(Clipboard, ForeignClipboardTextPastesNothing)
{
    source();
    // In turn: no JSON, "nodes" that is a number, an array at the top, and an object without
    // "nodes". Each must give an empty result and leave the one node alone.
    for (const char* text : {"plain words", "{\"nodes\": 3}", "[1, 2]", "{\"other\": {}}"}) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
        EXPECT_TRUE(graph->paste_nodes().empty()) << text;
    }
    EXPECT_EQ(graph->all_nodes().size(), 1u);
}

} // namespace
} // namespace nodegraph::testing
