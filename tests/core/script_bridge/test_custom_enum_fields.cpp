// A custom node whose parameter is annotated with its node file's own enumeration: the member
// named in the field is what the node passes, and the generated script, run with the real package,
// passes the same value (the class and member, imported from the node's module). Other texts in
// such a field stay what they were for both.

#include "tests/support/node_class_graph.hpp"

#include "core/callableblock/callable_block.hpp"
#include "core/script_bridge/graph_to_code_converter.hpp"
#include "core/user_block_loader/user_block_loader.hpp"

#include "nodegraph/widgets/node_base_widget.hpp"

#include <pybind11/embed.h>

namespace py = pybind11;
using namespace plexora;

namespace {

constexpr const char* kNodeFile = R"(import enum


class Mode(enum.Enum):
    ALPHA = 1
    BETA = 2


class Shape:
    class Kind(enum.Enum):
        SOFT = 'soft'
        HARD = 'hard'

    @staticmethod
    def smooth(v, kind: Kind = Kind.SOFT):
        return (v, kind)


def pick_mode(image, mode: Mode = Mode.ALPHA):
    return (image, mode)
)";

// Runs a generated script as a file of its own and returns main()'s local `name`.
constexpr const char* kRunScript = R"(
import sys
captured = {}
def watch(frame, event, arg):
    if event == "return" and frame.f_code.co_name == "main" and frame.f_code.co_filename == "<script>":
        captured.update(frame.f_locals)
sys.setprofile(watch)
try:
    exec(compile(code, "<script>", "exec"), {"__name__": "__main__"})
finally:
    sys.setprofile(None)
result = captured[name]
)";

class CustomEnumFields : public plexora::testing::NodeClassGraphTest {
protected:
    void SetUp() override
    {
        NodeClassGraphTest::SetUp();
        py::module_::import("orvane_ext_plexora.core.user_block_loader");
        const py::str folder = py::module_::import("tempfile").attr("mkdtemp")();
        const py::object path = py::module_::import("os.path").attr("join")(folder, "plx_enum_fields.py");
        py::module_::import("pathlib").attr("Path")(path).attr("write_text")(kNodeFile);
        // The folder serves as the custom-nodes folder: the converter reads the node file there,
        // and the script imports it from there.
        py::module_::import("orvane_ext_plexora.customNodes").attr("__path__").attr("append")(folder);
        registerTypes(userblocks::customNodesLoader(folder)());
    }
};

struct Case {
    const char* function;
    const char* field;
    const char* text;
    const char* written;  ///< the argument the script's call writes for the field
    const char* imported; ///< the names the script imports from the node's module, in order
    const char* value;    ///< repr of what the node and the script both give
};

// The names that the script's lines "from <module> import <name>" import.
std::string namesImportedFrom(const std::string& module, const std::string& code)
{
    const std::string prefix = "from " + module + " import ";
    std::string names;
    for (size_t at = code.find(prefix); at != std::string::npos; at = code.find(prefix, at + 1)) {
        const size_t begin = at + prefix.size();
        names += (names.empty() ? "" : " ") + code.substr(begin, code.find('\n', begin) - begin);
    }
    return names;
}

TEST_F(CustomEnumFields, TheScriptPassesWhatTheNodePasses)
{
    const Case cases[] = {
        {"pick_mode", "mode", "BETA", "mode=Mode.BETA", "Mode pick_mode", "(7, <Mode.BETA: 2>)"},
        {"Shape.smooth", "kind", "HARD", "kind=Shape.Kind.HARD", "Shape", "(7, <Kind.HARD: 'hard'>)"},
        // No member's name as it stands: a text (the node warns) or a literal, as before.
        {"pick_mode", "mode", "DELTA", "mode='DELTA'", "pick_mode", "(7, 'DELTA')"},
        {"pick_mode", "mode", "beta", "mode='beta'", "pick_mode", "(7, 'beta')"},
        {"pick_mode", "mode", " BETA", "mode=' BETA'", "pick_mode", "(7, ' BETA')"},
        {"pick_mode", "mode", "'BETA'", "mode='BETA'", "pick_mode", "(7, 'BETA')"},
        {"pick_mode", "mode", "2", "mode=2", "pick_mode", "(7, 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.field + " = " + c.text);
        auto* node = dynamic_cast<callable::CallableBlock*>(graph->create_node(types.at(c.function)));
        ASSERT_NE(node, nullptr);
        node->get_widget(QString::fromUtf8(c.field == std::string("mode") ? "image" : "v"))->set_value(QStringLiteral("7"));
        node->get_widget(QString::fromUtf8(c.field))->set_value(QString::fromUtf8(c.text));
        node->on_run_clicked();
        ASSERT_TRUE(node->isResultValid()) << node->lastErrorMessage().value_or("");
        const py::object byNode = node->outputValues()["result"];

        script_bridge::GraphToCodeConverter converter;
        const std::string code = converter.convertSession(graph->serialize_session());
        EXPECT_NE(code.find(std::string("(7, ") + c.written + ")\n"), std::string::npos) << code;
        EXPECT_EQ(namesImportedFrom("orvane_ext_plexora.customNodes.plx_enum_fields", code), c.imported) << code;
        py::dict scope;
        scope["code"] = code;
        scope["name"] = converter.variableMapping().at(node->id().toStdString());
        py::exec(kRunScript, scope);
        const py::object byScript = scope["result"];

        EXPECT_EQ(py::repr(byNode).cast<std::string>(), c.value);
        EXPECT_EQ(py::repr(byScript).cast<std::string>(), c.value) << code;
        EXPECT_TRUE(py::type::handle_of(byScript[py::int_(1)]).is(py::type::handle_of(byNode[py::int_(1)])));
        graph->delete_node(node, false);
    }
}

} // namespace
