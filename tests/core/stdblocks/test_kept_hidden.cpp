// Widgets a built-in node keeps hidden (a Kwargs node's Remove while it has one row, an image
// display's frame slider while it shows no image stack) stay hidden when the node comes back from
// far out, where the canvas draws it without widgets.

#include "stdblocks_fixture.hpp"

#include "nodegraph/view/node_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

namespace stdblocks_test {
namespace {

class KeptHidden : public BuiltinTest {};

TEST_F(KeptHidden, AWidgetANodeHidesStaysHiddenAfterTheNodeWasDrawnFarOut)
{
    const std::pair<const char*, const char*> cases[] = {
        {"basic.kwargs.Kwargs", "remove_entry"},
        {"basic.imagedisplay.ImageDisplay", "frame_slider"},
    };
    for (const auto& [type, name] : cases) {
        SCOPED_TRACE(type);
        nodegraph::BaseNode* node = graph->create_node(QString::fromLatin1(type));
        nodegraph::NodeBaseWidget* widget = node->view()->get_widget(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr);
        ASSERT_FALSE(widget->isVisible());
        node->view()->set_proxy_mode(true);
        node->view()->set_proxy_mode(false);
        EXPECT_FALSE(widget->isVisible());
        // Its neighbours come back.
        for (const auto& [other, shown] : node->view()->widgets()) {
            if (shown != widget) {
                EXPECT_TRUE(shown->isVisible()) << other.toStdString();
            }
        }
    }
}

} // namespace
} // namespace stdblocks_test
