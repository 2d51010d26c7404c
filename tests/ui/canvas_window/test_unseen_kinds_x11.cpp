// Built-in nodes nobody has drawn yet make no Qt widgets, and still keep, save, run and take
// pushes as a drawn node does; drawn at last, they show that state, and their buttons, fields and
// sliders answer Qt's mouse and key events (QTest) on the virtual X display. One table row per kind.

#include "shown_window_fixture.hpp"

#include "host/workspace_manager.hpp"

#include "core/callableblock/value_protocol.hpp"
#include "core/stdblocks/image_display_node.hpp"
#include "core/stdblocks/kwargs_pair_widget.hpp"
#include "nodegraph/base_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"
#include "ui/canvas_window/safe_properties_bin.hpp"

#include <QAbstractButton>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QSlider>
#include <QTextEdit>

#include <functional>
#include <map>
#include <string>

namespace window_test {
namespace {

using nodegraph::BaseNode;

class UnseenKindTest;

/// One kind: what reaches a node of it while nobody draws it, what it then keeps and saves, and
/// what the user sees and does once it is drawn.
struct UnseenKind {
    const char* type;
    /// Feeds the unseen node (pushes from upstream nodes placed beside it, edits of its fields).
    std::function<void(UnseenKindTest&, BaseNode&)> feed;
    /// Properties the saved session holds for the node afterwards.
    std::map<QString, QString> saved;
    /// What the unseen node keeps or has sent (its records, its downstream's values).
    std::function<void(UnseenKindTest&, BaseNode&)> kept;
    /// Drawn: what its widgets show; then the user's clicks or keys, and what they did.
    std::function<void(UnseenKindTest&, BaseNode&)> shown;
};

class UnseenKindTest : public ShownWindowTest {
public:
    /// Inside the host: a SaveToWorkspace node saves into its workspace.
    UnseenKindTest()
        : ShownWindowTest(true)
    {
    }

    /// A node far from the view: nothing draws it until the view goes there.
    BaseNode* addUnseen(const QString& type, QPointF offset = {})
    {
        return graph->create_node(type, {}, false, kFar + offset);
    }
    /// A variable node beside the unseen ones, its "out" piped into `port` of `node`.
    BaseNode* feedFromVariable(BaseNode& node, const QString& port)
    {
        BaseNode* var = addUnseen(QStringLiteral("basic.variable.VAR"), QPointF(-400, 0));
        var->get_output(QStringLiteral("out"))->connect_to(node.get_input(port));
        return var;
    }
    /// A print node beside the unseen ones, fed from `port` of `node`.
    BaseNode* printOf(BaseNode& node, const QString& port)
    {
        BaseNode* print = addUnseen(QStringLiteral("basic.print.Print"), QPointF(400, 0));
        node.get_output(port)->connect_to(print->get_input(QStringLiteral("in")));
        return print;
    }
    /// What the print node beside the unseen ones shows.
    QString printed() const
    {
        for (BaseNode* node : graph->all_nodes())
            if (node->type_() == QLatin1String("basic.print.Print") && node->pos() == kFar + QPointF(400, 0))
                return QString::fromStdString(node->get_property(QStringLiteral("display")).get<std::string>());
        return {};
    }
    /// The workspace entry `name` as its repr, or "missing".
    std::string inWorkspace(const char* name) const
    {
        py::gil_scoped_acquire gil;
        const py::dict data = host->context()->workspaceManager()->data();
        return data.contains(name) ? py::repr(data[name]).cast<std::string>() : std::string("missing");
    }
    static void setVariable(BaseNode& var, const char* text)
    {
        var.set_property(QStringLiteral("var_value"), std::string(text));
    }
    static std::string recorded(BaseNode& node, const char* port)
    {
        py::gil_scoped_acquire gil;
        return py::repr(plexora::callable::recordedValue(&node, QString::fromLatin1(port))).cast<std::string>();
    }
    static nodegraph::NodeBaseWidget* widget(BaseNode& node, const char* name)
    {
        return node.view()->get_widget(QString::fromLatin1(name));
    }
    template <class Inner>
    static Inner* inner(BaseNode& node, const char* name)
    {
        nodegraph::NodeBaseWidget* found = widget(node, name);
        return found && found->groupBox() ? found->groupBox()->findChild<Inner*>() : nullptr;
    }
    static QString shownText(BaseNode& node, const char* name)
    {
        if (auto* edit = inner<QLineEdit>(node, name))
            return edit->text();
        auto* text = inner<QTextEdit>(node, name);
        return text ? text->toPlainText() : QString();
    }

    /// Where a point of a widget inside an embedded node widget lies in the view.
    QPoint inView(const QWidget* part, QPoint at) const
    {
        for (const QWidget* up = part; up; up = up->parentWidget()) {
            if (auto* frame = qobject_cast<const nodegraph::NodeGroupBox*>(up)) {
                const QGraphicsProxyWidget* proxy = frame->graphicsProxyWidget();
                return viewer->mapFromScene(proxy->mapToScene(QPointF(part->mapTo(frame, at))));
            }
        }
        ADD_FAILURE() << "not inside a node widget";
        return {};
    }
    /// A left click on `part` through the view, as the user's pointer gives it.
    void click(const QWidget* part)
    {
        ASSERT_NE(part, nullptr);
        const QPoint at = inView(part, part->rect().center());
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, at);
        pump(30);
    }
    /// A key to the widget holding the keyboard focus.
    void press(Qt::Key key)
    {
        ShownWindowTest::press(key);
        pump(30);
    }
    /// Clicks on the handle of a node's slider, so that it takes the keys.
    void grab(QSlider* slider)
    {
        ASSERT_NE(slider, nullptr);
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, inView(slider, handleOf(slider)));
        ASSERT_TRUE(waitFor([&] { return slider->hasFocus(); }));
    }
    /// Clicks into `edit`, replaces its text by typing and finishes with Return.
    void type(QLineEdit* edit, const QString& text)
    {
        click(edit);
        ASSERT_TRUE(waitFor([&] { return edit->hasFocus(); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        pump(30);
    }

    /// Brings `node` into the view at 1:1 and waits until its widgets shown are embedded.
    void draw(BaseNode& node)
    {
        viewer->resetTransform();
        viewer->centerOn(node.view());
        ASSERT_TRUE(waitFor([&] {
            for (const auto& [name, shown] : node.view()->widgets())
                if (shown->isVisible() && !shown->isEmbedded())
                    return false;
            return true;
        }));
        pump(30);
    }

    /// Reads all that the program reads of a node it does not draw: each custom property from
    /// the node and through the window's Python face, each widget's value, label, size key and
    /// Qt widgets (null while not made), and the node shown in the Properties panel.
    void readUndrawn(BaseNode& node)
    {
        py::module_::import("orvane_ext_plexora.ui.canvas_window");
        const py::object face = py::cast(window.get(), py::return_value_policy::reference);
        for (const auto& [key, value] : node.model().custom_properties().items()) {
            (void)node.get_property(QString::fromStdString(key));
            face.attr("node_property")(node.id().toStdString(), key);
        }
        for (const auto& [name, each] : node.view()->widgets()) {
            const nodegraph::NodeBaseWidget& read = *each;
            if (node.has_property(name))
                (void)read.get_value();
            (void)read.get_label();
            (void)read.sizeKey();
            if (!read.isBuilt()) {
                EXPECT_EQ(read.groupBox(), nullptr) << name.toStdString();
                EXPECT_EQ(read.get_custom_widget(), nullptr) << name.toStdString();
            }
        }
        window->propertiesBin()->add_node(&node);
        pump(30);
    }

    /// The node's custom properties as the saved session holds them.
    QJsonObject savedProperties(const BaseNode& node)
    {
        const QString path = QDir(home->path()).filePath(QStringLiteral("unseen.json"));
        graph->save_session(path);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject record = QJsonDocument::fromJson(file.readAll())[QStringLiteral("nodes")][node.id()].toObject();
        return record[QStringLiteral("custom")].toObject();
    }

    static constexpr QPointF kFar{60000.0, 60000.0};
};

const UnseenKind kKinds[] = {
    {"basic.forloopcollector.ForLoopCollector",
     [](UnseenKindTest& test, BaseNode& node) {
         BaseNode* var = test.feedFromVariable(node, QStringLiteral("item"));
         test.printOf(node, QStringLiteral("result"));
         UnseenKindTest::setVariable(*var, "7");
         UnseenKindTest::setVariable(*var, "8");
     },
     {{QStringLiteral("display"), QStringLiteral("2 items: [7, 8]")}},
     nullptr,
     [](UnseenKindTest& test, BaseNode& node) {
         EXPECT_EQ(UnseenKindTest::shownText(node, "display"), QStringLiteral("2 items: [7, 8]"));
         // Output Now sends the list on and starts a new one; Clear empties it.
         test.click(UnseenKindTest::inner<QPushButton>(node, "output"));
         EXPECT_EQ(test.printed(), QStringLiteral("\u2713 [list] length=2 [7, 8]"));
         EXPECT_EQ(UnseenKindTest::shownText(node, "display"), QStringLiteral("0 items"));
     }},
    {"basic.print.Print",
     [](UnseenKindTest& test, BaseNode& node) {
         UnseenKindTest::setVariable(*test.feedFromVariable(node, QStringLiteral("in")), "[1, 2, 3]");
     },
     {{QStringLiteral("display"), QStringLiteral("\u2713 [list] length=3 [1, 2, 3]")}},
     nullptr,
     [](UnseenKindTest& test, BaseNode& node) {
         EXPECT_EQ(UnseenKindTest::shownText(node, "display"), QStringLiteral("\u2713 [list] length=3 [1, 2, 3]"));
         node.set_property(QStringLiteral("display"), std::string("stale"));
         EXPECT_EQ(UnseenKindTest::shownText(node, "display"), QStringLiteral("stale"));
         // Refresh reads the upstream value again.
         test.click(UnseenKindTest::inner<QPushButton>(node, "refresh"));
         EXPECT_EQ(UnseenKindTest::shownText(node, "display"), QStringLiteral("\u2713 [list] length=3 [1, 2, 3]"));
     }},
    {"basic.intslider.IntSlider",
     [](UnseenKindTest& test, BaseNode& node) {
         test.printOf(node, QStringLiteral("value"));
         node.set_property(QStringLiteral("current_value"), std::string("50"));
         // The range shrinks below the handle, which is kept inside it as a made slider's is.
         node.set_property(QStringLiteral("end"), std::string("30"));
     },
     {{QStringLiteral("end"), QStringLiteral("30")}, {QStringLiteral("current_value"), QStringLiteral("30")}},
     [](UnseenKindTest& test, BaseNode& node) {
         EXPECT_EQ(UnseenKindTest::recorded(node, "value"), "30");
         EXPECT_EQ(test.printed(), QStringLiteral("\u2713 [int] 30"));
     },
     [](UnseenKindTest& test, BaseNode& node) {
         auto* slider = UnseenKindTest::inner<QSlider>(node, "range_slider");
         ASSERT_NE(slider, nullptr);
         EXPECT_EQ(slider->maximum(), 30);
         EXPECT_EQ(slider->value(), 30);
         test.grab(slider);
         test.press(Qt::Key_Left);
         EXPECT_EQ(slider->value(), 29);
         EXPECT_EQ(UnseenKindTest::shownText(node, "current_value"), QStringLiteral("29"));
         EXPECT_EQ(test.printed(), QStringLiteral("\u2713 [int] 29"));
     }},
    {"basic.floatslider.FloatSlider",
     [](UnseenKindTest& test, BaseNode& node) {
         test.printOf(node, QStringLiteral("value"));
         node.set_property(QStringLiteral("end"), std::string("2.0"));
         node.set_property(QStringLiteral("current_value"), std::string("0.5"));
     },
     {{QStringLiteral("current_value"), QStringLiteral("0.5")}},
     [](UnseenKindTest& test, BaseNode& node) {
         EXPECT_EQ(UnseenKindTest::recorded(node, "value"), "0.5");
         EXPECT_EQ(test.printed(), QStringLiteral("\u2713 [float] 0.5"));
     },
     [](UnseenKindTest& test, BaseNode& node) {
         auto* slider = UnseenKindTest::inner<QSlider>(node, "range_slider");
         ASSERT_NE(slider, nullptr);
         EXPECT_EQ(slider->maximum(), 20);
         EXPECT_EQ(slider->value(), 5);
         test.grab(slider);
         test.press(Qt::Key_Right);
         EXPECT_EQ(UnseenKindTest::shownText(node, "current_value"), QStringLiteral("0.6"));
         EXPECT_EQ(test.printed(), QStringLiteral("\u2713 [float] 0.6"));
     }},
    {"basic.workspace.SaveToWorkspace",
     [](UnseenKindTest& test, BaseNode& node) {
         UnseenKindTest::setVariable(*test.feedFromVariable(node, QStringLiteral("var")), "[1, 2]");
         node.set_property(QStringLiteral("name_input"), std::string("picked"));
     },
     {{QStringLiteral("var_input"), QStringLiteral("[1, 2]")}, {QStringLiteral("name_input"), QStringLiteral("picked")}},
     [](UnseenKindTest& test, BaseNode&) { EXPECT_EQ(test.inWorkspace("picked"), "missing") << "AutoRun is off"; },
     [](UnseenKindTest& test, BaseNode& node) {
         EXPECT_EQ(UnseenKindTest::shownText(node, "var_input"), QStringLiteral("[1, 2]"));
         auto* autorun = UnseenKindTest::inner<QPushButton>(node, "control_panel");
         ASSERT_NE(autorun, nullptr);
         EXPECT_EQ(autorun->text(), QStringLiteral("AutoRun (off)"));
         test.click(autorun);
         EXPECT_EQ(autorun->text(), QStringLiteral("AutoRun (on)"));
         // With AutoRun on, an edit saves.
         QLineEdit* name = UnseenKindTest::inner<QLineEdit>(node, "name_input");
         test.type(name, QStringLiteral("typed"));
         EXPECT_EQ(test.inWorkspace("typed"), "[1, 2]");
         test.click(autorun);
         QPushButton* save = nullptr;
         for (QPushButton* button : UnseenKindTest::widget(node, "control_panel")->groupBox()->findChildren<QPushButton*>())
             if (button->text() == QLatin1String("Save"))
                 save = button;
         ASSERT_NE(save, nullptr);
         test.type(name, QStringLiteral("clicked"));
         EXPECT_EQ(test.inWorkspace("clicked"), "missing");
         test.click(save);
         EXPECT_EQ(test.inWorkspace("clicked"), "[1, 2]");
     }},
    {"basic.imagedisplay.ImageDisplay",
     [](UnseenKindTest& test, BaseNode& node) {
         // A stack of three 2 x 2 frames.
         UnseenKindTest::setVariable(*test.feedFromVariable(node, QStringLiteral("in")),
                                     "[[[0, 9], [9, 0]], [[9, 9], [0, 0]], [[0, 0], [9, 9]]]");
     },
     {{QStringLiteral("image_info"), QStringLiteral("Gray 2\u00d72 f0/2 int64 | [0,9]")}},
     nullptr,
     [](UnseenKindTest& test, BaseNode& node) {
         auto& display = dynamic_cast<plexora::stdblocks::ImageDisplay&>(node);
         EXPECT_EQ(UnseenKindTest::inner<plexora::stdblocks::ImageDisplayWidget>(node, "image_display")->pixmap().size(),
                   QSize(2, 2));
         EXPECT_TRUE(UnseenKindTest::widget(node, "frame_slider")->isVisible());
         auto* frames = UnseenKindTest::inner<QSlider>(node, "frame_slider");
         ASSERT_NE(frames, nullptr);
         EXPECT_EQ(frames->maximum(), 2);
         test.grab(frames);
         test.press(Qt::Key_Right);
         EXPECT_EQ(display.frameIndex(), 1);
         EXPECT_EQ(UnseenKindTest::shownText(node, "image_info"), QStringLiteral("Gray 2\u00d72 f1/2 int64 | [0,9]"));
         // Auto takes the data's range for the display's.
         EXPECT_EQ(display.displayMax(), 255.0);
         test.click(UnseenKindTest::inner<QPushButton>(node, "control_panel"));
         EXPECT_EQ(display.displayMin(), 0.0);
         EXPECT_EQ(display.displayMax(), 9.0);
     }},
    {"basic.kwargs.Kwargs",
     [](UnseenKindTest& test, BaseNode& node) {
         test.printOf(node, QStringLiteral("out"));
         node.set_property(QStringLiteral("kwargs_entries"),
                           std::string(R"([{"key": "alpha", "value": "1"}, {"key": "beta", "value": "[1, 2]"}])"));
         UnseenKindTest::setVariable(*test.feedFromVariable(node, QStringLiteral("arg_2")), "7");
     },
     {{QStringLiteral("kwargs_entries"), QStringLiteral(R"([{"key": "alpha", "value": "1"}, {"key": "beta", "value": "7"}])")},
      {QStringLiteral("arg_2"), QStringLiteral("beta\x1f" "7")}},
     [](UnseenKindTest& test, BaseNode& node) {
         EXPECT_EQ(UnseenKindTest::recorded(node, "out"), "{'alpha': 1, 'beta': 7}");
         EXPECT_EQ(test.printed(), QStringLiteral("\u2713 [dict] keys=2 {'alpha': 1, 'beta': 7}"));
     },
     [](UnseenKindTest& test, BaseNode& node) {
         auto row = [&](const char* name) {
             return dynamic_cast<plexora::stdblocks::KwargsPairWidget*>(UnseenKindTest::widget(node, name));
         };
         ASSERT_TRUE(row("arg_1") && row("arg_2"));
         EXPECT_EQ(row("arg_1")->keyEdit()->text(), QStringLiteral("alpha"));
         EXPECT_EQ(row("arg_2")->valueEdit()->text(), QStringLiteral("7"));
         EXPECT_FALSE(row("arg_2")->valueEdit()->isEnabled()) << "a fed row's value is not for typing";
         EXPECT_TRUE(UnseenKindTest::widget(node, "remove_entry")->isVisible());
         test.type(row("arg_1")->valueEdit(), QStringLiteral("[3]"));
         EXPECT_EQ(test.printed(), QStringLiteral("\u2713 [dict] keys=2 {'alpha': [3], 'beta': 7}"));
         test.click(UnseenKindTest::inner<QPushButton>(node, "add_entry"));
         EXPECT_EQ(node.get_property(QStringLiteral("kwargs_entries")).get<std::string>().find("key3") != std::string::npos, true);
         ASSERT_NE(row("arg_3"), nullptr);
         test.click(UnseenKindTest::inner<QPushButton>(node, "remove_entry"));
         EXPECT_EQ(row("arg_3"), nullptr);
         EXPECT_EQ(test.printed(), QStringLiteral("\u2713 [dict] keys=2 {'alpha': [3], 'beta': 7}"));
     }},
};

TEST_F(UnseenKindTest, ANeverDrawnNodeMakesNoWidgetsKeepsSavesAndTakesPushesAndShowsAndAnswersItsStateWhenDrawn)
{
    for (const UnseenKind& kind : kKinds) {
        SCOPED_TRACE(kind.type);
        graph->clear_session();
        viewer->resetTransform();
        viewer->centerOn(0, 0);
        pump(30);
        // A node of the kind drawn first: an unseen one takes the sizes it measured.
        ASSERT_NE(graph->create_node(QString::fromLatin1(kind.type), {}, false, QPointF(0, 0)), nullptr);
        pump(30);
        BaseNode* node = addUnseen(QString::fromLatin1(kind.type));
        ASSERT_NE(node, nullptr);
        pump(30);
        const QList<QPair<QString, nodegraph::NodeBaseWidget*>> built = node->view()->widgets();
        // Of the widgets made with the node (one made later, such as a row added, is made at
        // once); a single-line input given a text not measured yet is embedded to measure it.
        const auto expectUnmade = [&](const char* after) {
            for (const auto& [name, unseen] : built) {
                if (node->view()->get_widget(name) == unseen && !qobject_cast<nodegraph::NodeLineEdit*>(unseen)) {
                    EXPECT_FALSE(unseen->isBuilt()) << name.toStdString() << " made its Qt widgets " << after;
                }
            }
        };
        kind.feed(*this, *node);
        pump(30);
        expectUnmade("unseen");

        const QJsonObject saved = savedProperties(*node);
        for (const auto& [name, text] : kind.saved)
            EXPECT_EQ(saved[name].toString(), text) << name.toStdString();
        // Saved, read and shown in the Properties panel, it still has none.
        readUndrawn(*node);
        expectUnmade("when saved or read");
        if (kind.kept)
            kind.kept(*this, *node);

        draw(*node);
        kind.shown(*this, *node);

        // Loaded back far from the view, the node makes no Qt widgets, its rows included.
        viewer->resetTransform();
        viewer->centerOn(0, 0);
        const QString id = node->id();
        graph->load_session(QDir(home->path()).filePath(QStringLiteral("unseen.json")));
        pump(30);
        BaseNode* loaded = graph->get_node_by_id(id);
        ASSERT_NE(loaded, nullptr);
        readUndrawn(*loaded);
        for (const auto& [name, unseen] : loaded->view()->widgets()) {
            if (!qobject_cast<nodegraph::NodeLineEdit*>(unseen)) {
                EXPECT_FALSE(unseen->isBuilt()) << name.toStdString() << " made its Qt widgets when loaded or read";
            }
        }
    }
}

} // namespace
} // namespace window_test
