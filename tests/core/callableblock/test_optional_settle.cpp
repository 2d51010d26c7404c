// Settling a function node's optional parameters (as a session load does): only a node whose
// parameters change visibility, or whose widgets are out of order, is laid out again.

#include "callable_fixture.hpp"

#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/port_item.hpp"

namespace callable_test {
namespace {

class OptionalSettle : public CallableTest {
protected:
    /// How often `node` is laid out while `action` runs.
    int drawsDuring(CallableBlock* node, const std::function<void()>& action)
    {
        auto& slot = node->view()->drawNodeHook();
        int draws = 0;
        const auto previous = slot.replace([&draws, previous = slot.current()](nodegraph::NodeItem& item) {
            ++draws;
            previous(item);
        });
        action();
        slot.replace(previous);
        return draws;
    }

    static QStringList widgetOrder(CallableBlock* node)
    {
        QStringList names;
        for (const auto& [name, widget] : node->view()->widgets())
            names << name;
        return names;
    }
};

TEST_F(OptionalSettle, VisibilityTellsWhetherItChanged)
{
    CallableBlock* node = addFunctionNode(define("def f(a, b=2):\n    return a\n", "f"));
    EXPECT_FALSE(node->applyOptionalParamVisibility()) << "hidden since it was built";
    EXPECT_TRUE(node->setOptionalParamVisible("b", true));
    EXPECT_FALSE(node->setOptionalParamVisible("b", true));
    EXPECT_TRUE(node->applyOptionalParamVisibility()) << "hidden again";
    EXPECT_FALSE(node->get_input("b")->view()->isVisible());
    EXPECT_FALSE(node->setOptionalParamVisible("missing", true));
}

TEST_F(OptionalSettle, OnlyWhatChangedIsLaidOutAgain)
{
    struct Case {
        const char* what;
        const char* source;
        std::function<void(CallableBlock*)> before;
        bool laidOut;
    };
    const std::vector<Case> cases = {
        {"as built", "def f(a, b=2):\n    return a\n", [](CallableBlock*) {}, false},
        // Built in signature order; the keyword-only required parameter goes above the optional one.
        {"widgets out of order", "def f(a, b=2, *, c):\n    return a\n", [](CallableBlock*) {}, true},
        {"a parameter shown that should not be", "def f(a, b=2):\n    return a\n",
         [](CallableBlock* node) { node->setOptionalParamVisible("b", true); }, true},
    };
    for (const Case& c : cases) {
        CallableBlock* node = addFunctionNode(define(c.source, "f"), QString::fromLatin1(c.what));
        c.before(node);
        EXPECT_EQ(drawsDuring(node, [node] { node->settleOptionalParams(); }) > 0, c.laidOut) << c.what;
        EXPECT_EQ(widgetOrder(node), node->embeddedWidgetOrder()) << c.what;
        EXPECT_FALSE(node->get_input("b")->view()->isVisible()) << c.what;
        EXPECT_EQ(drawsDuring(node, [node] { node->settleOptionalParams(); }), 0) << c.what << ", settled once";
    }
}

} // namespace
} // namespace callable_test
