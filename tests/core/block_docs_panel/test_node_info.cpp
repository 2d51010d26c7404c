// Gathering what the panel shows from registered node types: a function node's type (signature
// from its callable, documentation from its class), a built-in node's type, and unknown types.

#include <pybind11/embed.h>

#include <gtest/gtest.h>

#include "core/block_docs_panel/block_docs_panel.hpp"
#include "core/block_docs_panel/node_info.hpp"
#include "core/callableblock/callable_block.hpp"
#include "core/callableblock/callable_type.hpp"
#include "core/library_binder/node_class.hpp"

#include "nodegraph/node_graph.hpp"

#include <QTextBrowser>

namespace py = pybind11;

namespace {

using namespace plexora::docs;

// Runs the source in a namespace of its own and returns the object bound to the name. The function
// keeps that namespace alive as its globals. The caller must hold the interpreter lock.
py::object pythonFunction(const char* source, const char* name)
{
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    py::exec(source, scope);
    return scope[name];
}

// Adds no ports and no behaviour: a type that is registered without any Python callable behind it.
class PlainNode : public nodegraph::BaseNode {
public:
    explicit PlainNode(nodegraph::NodeType type) : BaseNode(std::move(type)) {}
};

void registerPlain(nodegraph::NodeGraph& graph, nodegraph::NodeType type)
{
    // The factory runs long after this function has returned, so it holds its own copy of the type
    // instead of a reference to the parameter.
    graph.register_node(type, [type] { return std::make_unique<PlainNode>(type); });
}

// A new graph per test keeps registrations under the same type string from meeting each other.
struct Graphs : ::testing::Test {
    nodegraph::NodeGraph graph;

    // Identifier and class name are fixed, so the type is filters.blur.BlurNode in each test that
    // uses this helper; only the display name and the documentation vary.
    void registerBlur(const QString& nodeName, const QString& description)
    {
        plexora::callable::CallableRecord record;
        record.identifier = QStringLiteral("filters.blur");
        record.nodeName = nodeName;
        record.className = QStringLiteral("BlurNode");
        // The leading self is there on purpose: the signatures expected below start at image.
        record.function = pythonFunction("def blur(self, image, ksize=3):\n    return image\n", "blur");
        record.description = description;
        plexora::callable::registerCallableType(graph.node_factory(), record);
    }
};

TEST_F(Graphs, FunctionNodeTypeShowsItsCallableSignatureAndOwnDocumentation)
{
    // The first line has no indentation and the rest share four spaces. Those four are removed, so
    // Args moves to the margin while image keeps the four it has beyond them.
    registerBlur(QStringLiteral("Blur"), QStringLiteral("Blurs an image.\n\n    Args:\n        image: the input"));
    const auto* entry = resolveNodeClass(&graph, QStringLiteral("filters.blur.BlurNode"));
    // Stops here on a failed lookup, since everything below describes this entry.
    ASSERT_NE(entry, nullptr);
    const std::optional<NodeInfo> info = nodeInfo(entry);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, QStringLiteral("Blur"));
    EXPECT_EQ(info->type, QStringLiteral("filters.blur.BlurNode"));
    EXPECT_EQ(info->signature, QStringLiteral("Blur(image, ksize=3)"));
    EXPECT_EQ(info->docstring, QStringLiteral("Blurs an image.\n\nArgs:\n    image: the input"));
    // The text is built from blocks parted by blank lines; a block with nothing to show is left
    // out together with its heading, as the print node further down demonstrates.
    EXPECT_EQ(formatNodeInfoText(entry),
              QStringLiteral("Blur\nType: filters.blur.BlurNode\n\nSignature:\nBlur(image, ksize=3)\n\n"
                             "Documentation:\nBlurs an image.\n\nArgs:\n    image: the input"));
}

TEST_F(Graphs, WithoutADisplayNameTheClassNameFrontsTheSignature)
{
    registerBlur(QString(), QStringLiteral("   \n  "));
    const std::optional<NodeInfo> info = nodeInfo(resolveNodeClass(&graph, QStringLiteral("filters.blur.BlurNode")));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, QStringLiteral("BlurNode"));
    EXPECT_EQ(info->signature, QStringLiteral("BlurNode(image, ksize=3)"));
    EXPECT_FALSE(info->docstring) << "documentation of blank lines only is none";
}

TEST_F(Graphs, BuiltInNodeTypeHasDocumentationButNoSignature)
{
    nodegraph::NodeType type{QStringLiteral("basic.variable"), QStringLiteral("Variable"), QStringLiteral("VAR")};
    // One character over the limit. The result keeps 1997 characters and adds three dots, so the
    // shown text is 2000 long in total.
    type.description = QString(2001, QLatin1Char('d'));
    registerPlain(graph, type);
    // Has no description, so its documentation must be absent rather than an empty text.
    registerPlain(graph, {QStringLiteral("basic.print"), QStringLiteral("Print"), QStringLiteral("Print")});

    const std::optional<NodeInfo> variable = nodeInfo(resolveNodeClass(&graph, QStringLiteral("basic.variable.VAR")));
    ASSERT_TRUE(variable);
    // The signature is read from a callable, and this type has none.
    EXPECT_FALSE(variable->signature);
    EXPECT_EQ(variable->docstring, QString(1997, QLatin1Char('d')) + QStringLiteral("..."));

    const std::optional<NodeInfo> print = nodeInfo(resolveNodeClass(&graph, QStringLiteral("basic.print.Print")));
    ASSERT_TRUE(print);
    EXPECT_FALSE(print->docstring);
    EXPECT_EQ(formatNodeInfoText(*print), QStringLiteral("Print\nType: basic.print.Print"));
}

TEST_F(Graphs, UnknownTypesAndMissingGraphsResolveToNothing)
{
    registerBlur(QStringLiteral("Blur"), QString());
    EXPECT_EQ(resolveNodeClass(nullptr, QStringLiteral("filters.blur.BlurNode")), nullptr);
    EXPECT_EQ(resolveNodeClass(&graph, QStringLiteral("filters.blur.Other")), nullptr);
    // A failed lookup can be passed straight on: null gives an empty result here and in the
    // formatter, so callers may chain the calls without a check between them.
    EXPECT_FALSE(nodeInfo(nullptr));
    EXPECT_FALSE(formatNodeInfoText(nullptr));

    BlockDocsPanel panel;
    // The panel does the lookup itself from the type string and the graph.
    panel.setNodeType(QStringLiteral("filters.blur.BlurNode"), &graph);
    EXPECT_TRUE(panel.pageHtml().contains(QStringLiteral("font-weight:600;\">Blur</span>(")));
    // An unknown type has to wipe the page left by the known one, otherwise the panel would
    // describe the wrong node.
    panel.setNodeType(QStringLiteral("nope.Nope"), &graph);
    EXPECT_TRUE(panel.pageHtml().isEmpty());
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(Graphs, ANodeInErrorShowsItsLastErrorMessage)
{
    plexora::callable::CallableRecord record;
    record.identifier = QStringLiteral("filters.check");
    record.nodeName = QStringLiteral("Check");
    record.className = QStringLiteral("CheckNode");
    // The default value lets the node run with nothing connected. The angle brackets in the
    // message are there to test escaping.
    record.function = pythonFunction("def check(image=1):\n    raise ValueError('bad <value>')\n", "check");
    plexora::callable::registerCallableType(graph.node_factory(), record);
    auto* node = dynamic_cast<plexora::callable::CallableBlock*>(graph.create_node(QStringLiteral("filters.check.CheckNode")));
    ASSERT_NE(node, nullptr);
    // The Python exception ends up stored in the node as its error state instead of reaching the
    // test as a C++ exception.
    node->on_run_clicked();
    ASSERT_TRUE(node->isResultError());
    const QString message = QString::fromStdString(node->lastErrorMessage().value_or(""));

    BlockDocsPanel panel;
    panel.setTheming(QStringLiteral("dark"));
    // Title, message and type line, all taken from the live node just as it reports them.
    panel.setError(node->name(), message, node->type_());
    EXPECT_EQ(panel.panelKind(), QStringLiteral("error"));
    // The exception's name is split off and coloured on its own; the colon goes with the rest. The
    // brackets arrive as entities, so the message cannot act as markup.
    EXPECT_TRUE(panel.pageHtml().contains(QStringLiteral("<span style=\"color:#F48771; font-weight:700;\">ValueError</span>"
                                                         "<span style=\"color:#D4D4D4;\">: bad &lt;value&gt;</span>")))
        << panel.pageHtml().toStdString();
    EXPECT_TRUE(panel.pageHtml().contains(QStringLiteral("</span>Check</div>")));
    // Read from the rendered document rather than the HTML, so this covers what a reader really
    // sees.
    EXPECT_TRUE(panel.browser()->toPlainText().contains(QStringLiteral("filters.check.CheckNode")));
}

TEST_F(Graphs, LibraryDocumentationIsShownLineByLineAsWritten)
{
    // OpenCV's own documentation, with its ". " prefixes, @-directives and formulas: no library
    // gets rules of its own, so the panel shows every line as written.
    const QString doc = QString::fromStdString(py::module_::import("cv2").attr("blur").attr("__doc__").cast<std::string>());
    // The library's text goes through registration like any other description, which puts the
    // whole route from record to panel under test.
    registerBlur(QStringLiteral("blur"), doc);
    BlockDocsPanel panel;
    panel.setTheming(QStringLiteral("light"));
    std::optional<NodeInfo> info;
    QString shown;
    {
        // Code inside this block must take the interpreter lock itself wherever it touches Python.
        // The results are declared outside because the Python calls below need the lock back, and
        // it returns only when the block ends.
        py::gil_scoped_release release; // as the panel is filled when the pointer rests on a node
        info = nodeInfo(resolveNodeClass(&graph, QStringLiteral("filters.blur.BlurNode")));
        panel.setInfo(info);
        shown = panel.browser()->toPlainText();
    }
    ASSERT_TRUE(info && info->docstring);
    // Python's own cleandoc is the reference for how indentation is removed. The equality holds
    // only for a text short enough not to be cut.
    EXPECT_EQ(info->docstring->toStdString(), py::module_::import("inspect").attr("cleandoc")(doc.toStdString()).cast<std::string>());
    const QStringList lines = info->docstring->split(QLatin1Char('\n'));
    // Guarantees that the ten lines taken below exist, so the loop cannot pass by checking
    // nothing.
    ASSERT_GT(lines.size(), 10);
    for (const QString& line : lines.mid(0, 10)) {
        if (!line.contains(QLatin1Char('`'))) { // backtick-quoted code shows as a chip, without them
            // Runs of spaces are folded and the ends trimmed before the search, so indentation
            // does not matter here. A blank line becomes an empty string, which every text
            // contains.
            EXPECT_TRUE(shown.contains(line.simplified())) << line.toStdString();
        }
    }
    EXPECT_TRUE(shown.contains(QStringLiteral(". @brief Blurs an image using the normalized box filter.")));
    // This heading would appear if the parameter directives were turned into a section of their
    // own.
    EXPECT_FALSE(shown.contains(QStringLiteral("Parameters:")));
}

TEST(BinderClasses, TheClassDocumentationBecomesTheTypeDescription)
{
    // The class is built the way the binder does it, with name, identifier, display name and
    // documentation as Python strings.
    const py::object cls = plexora::binder::makeNodeClass(
        {py::str("SharpenNode"), py::str("filters.sharpen"), py::str("Sharpen"), py::str(""),
         pythonFunction("def sharpen(image):\n    return image\n", "sharpen"), py::str("Sharpens.")});
    // Reads the record back from the Python class instead of filling it by hand, so a loss of the
    // documentation on that way would show here.
    const auto record = plexora::binder::recordFromNodeClass(cls);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->description, QStringLiteral("Sharpens."));

    nodegraph::NodeGraph graph;
    // From here the record takes the same path as the hand-made ones: registration, lookup by type
    // string, then the panel's view of it.
    plexora::callable::registerCallableType(graph.node_factory(), *record);
    const std::optional<NodeInfo> info = nodeInfo(resolveNodeClass(&graph, QStringLiteral("filters.sharpen.SharpenNode")));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->docstring, QStringLiteral("Sharpens."));
    EXPECT_EQ(info->signature, QStringLiteral("Sharpen(image)"));
}

} // namespace
