// A field combining flags with "|" read through both readers: a real node of a wrapped function
// (its pull converts the field's text) and the generated script of the graph's session (the
// expression it writes, evaluated with the real OpenCV). Both must give the same value.

#include "tests/support/node_class_graph.hpp"

#include "core/callableblock/callable_block.hpp"
#include "core/script_bridge/graph_to_code_converter.hpp"

#include "nodegraph/widgets/node_base_widget.hpp"

#include <pybind11/embed.h>

namespace py = pybind11;
using namespace plexora;

namespace {

class FlagFields : public plexora::testing::NodeClassGraphTest {
protected:
    void SetUp() override
    {
        NodeClassGraphTest::SetUp();
        // A choice list with a negative member, for a function outside OpenCV.
        py::exec(R"(
import enum
from orvane_ext_plexora.core import choice_registry

class Bits(enum.IntEnum):
    LOW = -2
    ONE = 1

choice_registry.register_enum_mappings("numpy", {("clip", "a_min"): Bits})
)");
        for (const auto& [package, pattern] : {std::pair{"cv2", "warpAffine$|imread$"}, std::pair{"numpy", "clip$"}})
            wrap(package, pattern);
    }

    void TearDown() override
    {
        graph.reset();
        py::exec("from orvane_ext_plexora.core import choice_registry\n"
                 "choice_registry._ENUM_REGISTRY.pop('numpy', None)\n");
    }

    // Registers the node types of the package's functions matching `pattern`, by function name.
    void wrap(const std::string& package, const std::string& pattern)
    {
        py::list include;
        include.append(pattern);
        const py::object binder = py::module_::import("orvane_ext_plexora.core.library_binder")
                                      .attr("LibraryBinder")(package, package + ".functions",
                                                             py::arg("include_patterns") = include,
                                                             py::arg("cache_dir") = py::module_::import("tempfile").attr("mkdtemp")());
        registerTypes(binder.attr("get_node_classes")());
    }
};

struct Case {
    const char* function;
    const char* field;
    const char* text;
    const char* value; ///< repr of what both give
};

TEST_F(FlagFields, TheNodeAndTheScriptGiveTheSameValue)
{
    const Case cases[] = {
        {"warpAffine", "flags", "INTER_LINEAR | WARP_INVERSE_MAP", "17"},
        {"warpAffine", "flags", " cv2.INTER_AREA|16 ", "19"},
        {"warpAffine", "flags", "cv2.INTER_AREA", "3"},
        {"warpAffine", "flags", "INTER_AREA | 0x10", "19"},
        {"warpAffine", "flags", "WARP_FILL_OUTLIERS | cv2.INTER_NEAREST", "8"},
        // OpenCV's negative constant.
        {"imread", "flags", "IMREAD_UNCHANGED | IMREAD_ANYDEPTH", "-1"},
        {"imread", "flags", "cv2.IMREAD_ANYDEPTH | cv2.IMREAD_ANYCOLOR", "6"},
        // A choice list's members, a negative one too, with the module or package as prefix.
        {"clip", "a_min", "LOW | ONE", "-1"},
        {"clip", "a_min", "numpy.ONE | 4", "5"},
        // No flag union: integers alone, a name nobody has, another module, an OpenCV name for
        // another library, code, an empty term, a number with a leading zero. Each is the text.
        {"warpAffine", "flags", "1 | 2", "'1 | 2'"},
        {"warpAffine", "flags", "INTER_AREA | NO_SUCH_FLAG", "'INTER_AREA | NO_SUCH_FLAG'"},
        {"warpAffine", "flags", "np.INTER_AREA", "'np.INTER_AREA'"},
        {"warpAffine", "flags", "numpy.INTER_AREA | 1", "'numpy.INTER_AREA | 1'"},
        {"clip", "a_min", "INTER_AREA | 2", "'INTER_AREA | 2'"},
        {"warpAffine", "flags", "INTER_AREA | len('x')", "\"INTER_AREA | len('x')\""},
        {"warpAffine", "flags", "INTER_AREA |", "'INTER_AREA |'"},
        {"warpAffine", "flags", "INTER_AREA | 016", "'INTER_AREA | 016'"},
    };
    const py::object cv2 = py::module_::import("cv2");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.field + " = " + c.text);
        auto* node = dynamic_cast<callable::CallableBlock*>(graph->create_node(types.at(c.function)));
        ASSERT_NE(node, nullptr);
        node->get_widget(QString::fromUtf8(c.field))->set_value(QString::fromUtf8(c.text));
        const py::object byNode = node->get_input_value(QString::fromUtf8(c.field));

        script_bridge::GraphToCodeConverter converter;
        converter.convertSession(graph->serialize_session());
        const std::string expression = converter.getInputValue(node->id().toStdString(), c.field);
        py::dict scope;
        scope["cv2"] = cv2;
        const py::object byScript = py::eval(expression, scope);

        EXPECT_EQ(py::repr(byNode).cast<std::string>(), c.value);
        EXPECT_EQ(py::repr(byScript).cast<std::string>(), c.value) << expression;
        EXPECT_TRUE(py::type::handle_of(byScript).is(py::type::handle_of(byNode)));
        graph->delete_node(node, false);
    }
}

} // namespace
