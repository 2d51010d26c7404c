// Fuzz worker for the node-graph session loader: reads session file paths from stdin, one a line,
// loads and imports each into a graph of sample nodes (with the canvas views), and answers one
// line per file on stdout:
//   RESULT ok            the file loaded and imported; saving and loading it again works
//   RESULT refused <why> SessionError, with graph, session path and undo history unchanged
//   RESULT changed <why> SessionError, but something of that state changed
//   RESULT unclean <why> any other exception
// `--seeds DIR` writes sample session files to start mutating from, and exits.

#include "nodegraph/node_graph.hpp"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QUndoStack>

#include <iostream>
#include <string>

namespace {

using namespace nodegraph;

class SourceNode : public BaseNode {
public:
    static NodeType nodeType() { return {QStringLiteral("test.nodes"), QStringLiteral("Source"), QStringLiteral("SourceNode")}; }
    SourceNode()
        : BaseNode(nodeType())
    {
        add_output(QStringLiteral("out"));
        add_text_input(QStringLiteral("value"), QStringLiteral("Value"), QStringLiteral("1"));
    }
};

class SinkNode : public BaseNode {
public:
    static NodeType nodeType() { return {QStringLiteral("test.nodes"), QStringLiteral("Sink"), QStringLiteral("SinkNode")}; }
    SinkNode()
        : BaseNode(nodeType())
    {
        add_input(QStringLiteral("in"));
        add_input(QStringLiteral("many"), true);
        add_output(QStringLiteral("out"));
    }
};

class BranchNode : public BaseNode {
public:
    static NodeType nodeType() { return {QStringLiteral("test.flow"), QStringLiteral("Branch"), QStringLiteral("BranchNode")}; }
    BranchNode()
        : BaseNode(nodeType())
    {
        set_port_deletion_allowed(true);
        add_input(QStringLiteral("in"));
        add_output(QStringLiteral("case_1"));
        create_property(QStringLiteral("statement_1"), "x > 0");
    }
};

std::unique_ptr<NodeGraph> makeGraph()
{
    auto graph = std::make_unique<NodeGraph>();
    graph->register_node<SourceNode>();
    graph->register_node<SinkNode>();
    graph->register_node<BranchNode>();
    return graph;
}

/// Three nodes, two pipes, a grown branch node, one undo entry per edit.
void buildSample(NodeGraph& graph)
{
    BaseNode* a = graph.create_node(SourceNode::nodeType().type(), QStringLiteral("A"));
    BaseNode* b = graph.create_node(SinkNode::nodeType().type(), QStringLiteral("B"));
    BaseNode* c = graph.create_node(BranchNode::nodeType().type(), QStringLiteral("C"));
    c->add_output(QStringLiteral("case_2"));
    c->create_property(QStringLiteral("statement_2"), "y == 2");
    a->set_property(QStringLiteral("value"), "text");
    a->get_output(QStringLiteral("out"))->connect_to(b->get_input(QStringLiteral("many")));
    b->get_output(QStringLiteral("out"))->connect_to(c->get_input(QStringLiteral("in")));
}

std::string state(NodeGraph& graph)
{
    const QUndoStack& undo = *graph.undo_stack();
    return graph.serialize_session().dump() + "|" + graph.current_session().toStdString() + "|"
           + std::to_string(undo.count()) + "/" + std::to_string(undo.index()) + "/" + std::to_string(undo.canUndo());
}

std::string oneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text.substr(0, 300);
}

/// Runs one operation on a fresh sample graph; the answer line for it, or empty when it worked.
template <class Operation>
std::string attempt(const QString& goodPath, Operation operation)
{
    auto graph = makeGraph();
    buildSample(*graph);
    graph->save_session(goodPath);
    const std::string before = state(*graph);
    try {
        operation(*graph);
    } catch (const SessionError& error) {
        if (state(*graph) != before)
            return "changed " + oneLine(error.what());
        return "refused " + oneLine(error.what());
    } catch (const std::exception& error) {
        return "unclean " + oneLine(typeid(error).name() + std::string(": ") + error.what());
    }
    return {};
}

std::string check(const QString& path, const QTemporaryDir& scratch)
{
    const QString good = scratch.filePath(QStringLiteral("good.json"));
    const QString again = scratch.filePath(QStringLiteral("again.json"));
    std::string answer = attempt(good, [&](NodeGraph& graph) {
        graph.load_session(path);
        graph.save_session(again);
        graph.load_session(again);
    });
    if (!answer.empty() && answer.rfind("refused", 0) != 0)
        return answer;
    const std::string imported = attempt(good, [&](NodeGraph& graph) { graph.import_session(path); });
    if (!imported.empty() && imported.rfind("refused", 0) != 0)
        return imported;
    return answer.empty() ? (imported.empty() ? "ok" : imported) : answer;
}

int writeSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    auto graph = makeGraph();
    buildSample(*graph);
    graph->save_session(QDir(folder).filePath(QStringLiteral("sample.json")));
    graph->clear_session();
    graph->create_node(BranchNode::nodeType().type());
    graph->save_session(QDir(folder).filePath(QStringLiteral("branch.json")));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--seeds")
        return writeSeeds(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir scratch;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::cout << "RESULT " << check(QString::fromStdString(line), scratch) << std::endl;
    }
    return 0;
}
