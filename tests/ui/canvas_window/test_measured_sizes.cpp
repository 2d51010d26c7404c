// After the look changes (the host's theme is switched, the application font changed), a new node
// of a kind seen before measures its widgets as a freshly started program measures them: sizes
// measured in the earlier look are not taken. The fresh program is this test binary started
// once more, which measures the same nodes in the new look and hands back what it measured.
// Nodes built before a theme switch, whatever was drawn of them then, measure as a node of their
// kind built after it, and as at first once the theme is switched back.

#include "node_fit_fixture.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <string>
#include <utility>
#include <vector>

namespace window_test {
namespace {

using nodegraph::BaseNode;
using nodegraph::NodeItem;

/// Where the fresh program writes what it measured.
constexpr const char* kFreshOut = "PLEXORA_FRESH_SIZES_OUT";

/// The look switched to: the light theme and an application font unlike the default one.
const QString kTheme = QStringLiteral("light");
QFont changedFont()
{
    return QFont(QStringLiteral("DejaVu Serif"), 11);
}

/// Node kinds with fields, buttons and button rows, and a text set on one field of the kind (an
/// input refits to its text), or none.
const std::vector<std::pair<QString, std::pair<QString, std::string>>>& measuredKinds()
{
    static const std::vector<std::pair<QString, std::pair<QString, std::string>>> cases{
        {QStringLiteral("basic.unpack.Unpack"), {}},
        {QStringLiteral("basic.variable.VAR"), {QStringLiteral("var_value"), "a value much longer than the field had room for"}},
        {QStringLiteral("basic.forloop.ForLoop"), {}},
        {QStringLiteral("dialog.SaveFileDialog"), {}},
        {QStringLiteral("threshold"), {QStringLiteral("thresh"), "127.00000000000001 + 0.5 * 3"}},
    };
    return cases;
}

class MeasuredSizesTest : public NodeFitTest {
protected:
    void TearDown() override
    {
        QApplication::setFont(m_font);
        NodeFitTest::TearDown();
    }

    /// Switches to the changed look.
    void changeLook()
    {
        setTheme(kTheme);
        QApplication::setFont(changedFont());
        pump();
    }

    /// Of each kind: a node drawn in full and one never drawn, each with the kind's text set
    /// once it is built; the sizes of the nodes and of their widgets, a line each.
    QStringList measure()
    {
        nodegraph::NodeGraph* graph = window->graph();
        nodegraph::NodeViewer* viewer = graph->viewer();
        QStringList lines;
        for (const auto& [kind, text] : measuredKinds()) {
            const QString type = kind.contains(QLatin1Char('.')) ? kind : kinds().filter(kind).value(0);
            viewer->resetTransform();
            viewer->centerOn(0, 0);
            BaseNode* drawn = graph->create_node(type, {}, false, QPointF(0, 0));
            BaseNode* unseen = graph->create_node(type, {}, false, QPointF(50000, 50000));
            if (!drawn || !unseen)
                return {QStringLiteral("no node of kind ") + kind};
            pump();
            for (BaseNode* node : {drawn, unseen}) {
                if (!text.first.isEmpty())
                    node->set_property(text.first, text.second);
            }
            NodeItem* item = drawn->view();
            waitFor([item] {
                for (const auto& [name, widget] : item->widgets())
                    if (widget->isVisible() && !widget->isEmbedded())
                        return false;
                return true;
            });
            for (const auto& [which, node] : {std::pair{QStringLiteral("drawn"), drawn}, std::pair{QStringLiteral("unseen"), unseen}}) {
                const QString prefix = kind + QLatin1Char(' ') + which + QLatin1Char(' ');
                const QSizeF size = node->view()->boundingRect().size();
                lines << prefix + QStringLiteral("node %1x%2").arg(size.width()).arg(size.height());
                for (const auto& [name, widget] : node->view()->widgets())
                    lines << prefix + name + QStringLiteral(" %1x%2").arg(widget->size().width()).arg(widget->size().height());
            }
            graph->clear_session();
            pump();
        }
        return lines;
    }

private:
    QFont m_font = QApplication::font();
};

TEST_F(MeasuredSizesTest, ANewNodeOfAKindSeenBeforeMeasuresAfterAThemeAndFontChangeAsAFreshProgramDoes)
{
    window->show();
    setTheme(QStringLiteral("dark"));
    const QStringList before = measure();
    changeLook();
    const QStringList after = measure();
    ASSERT_NE(before, after) << "the changed look changes sizes";

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("fresh.txt"));
    QProcess fresh;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kFreshOut), out);
    fresh.setProcessEnvironment(env);
    fresh.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fresh.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=MeasuredSizesTest.MeasuresInTheChangedLookInAFreshProgram")});
    ASSERT_TRUE(fresh.waitForFinished(300000)) << "the fresh program ends";
    ASSERT_EQ(fresh.exitCode(), 0) << fresh.readAllStandardOutput().toStdString();
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the fresh program measured";
    const QStringList measuredFresh = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(after, measuredFresh);
}

/// How `node` is laid out: its size, the place and size of each widget and, for a shown widget
/// that is embedded, those of the Qt widgets inside its frame; a line each.
QStringList layoutOf(const NodeItem& node)
{
    const auto rect = [](const QRectF& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QStringList lines{QStringLiteral("node ") + rect(node.boundingRect())};
    for (const auto& [name, widget] : node.widgets()) {
        lines << name + QLatin1Char(' ') + rect(QRectF(widget->pos(), widget->size()));
        QWidget* inner = widget->get_custom_widget();
        if (!widget->isVisible() || !widget->isEmbedded() || !inner)
            continue;
        for (const QWidget* part : QList<QWidget*>{inner} + inner->findChildren<QWidget*>())
            lines << QStringLiteral("  ") + QString::fromLatin1(part->metaObject()->className()) + QLatin1Char(' ')
                         + rect(QRectF(part->mapTo(widget->groupBox(), QPoint(0, 0)), QSizeF(part->size())));
    }
    return lines;
}

TEST_F(MeasuredSizesTest, NodesBuiltBeforeAThemeSwitchMeasureAsNodesBuiltAfterItWhateverWasDrawnOfThem)
{
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    nodegraph::NodeViewer* viewer = graph->viewer();
    // Shown at half size, as a mixed graph is; in full, every widget is embedded once drawn.
    const auto draw = [&](BaseNode* node) {
        viewer->centerOn(node->view());
        NodeItem* item = node->view();
        return waitFor([item] {
            for (const auto& [name, widget] : item->widgets())
                if (widget->isVisible() && !widget->isEmbedded())
                    return false;
            return true;
        });
    };
    // Kinds with inputs fitted to port rows, button rows, a picture and Run panels.
    const QStringList types{QStringLiteral("basic.ifelse.IfElse"),
                            QStringLiteral("basic.forloop.ForLoop"), QStringLiteral("dialog.SaveFileDialog"),
                            QStringLiteral("basic.imagedisplay.ImageDisplay"), kinds().filter(QStringLiteral("threshold")).value(0)};
    for (const QString& type : types) {
        SCOPED_TRACE(type.toStdString());
        setTheme(QStringLiteral("dark"));
        viewer->resetTransform();
        viewer->set_zoom(-0.5);
        // Twins: one drawn when the theme is switched, one never drawn before, one drawn and
        // panned away from, which gives its widgets back.
        BaseNode* drawn = graph->create_node(type, {}, false, QPointF(0, 0));
        BaseNode* unseen = graph->create_node(type, {}, false, QPointF(50000, 50000));
        BaseNode* givenBack = graph->create_node(type, {}, false, QPointF(-50000, 50000));
        ASSERT_TRUE(drawn && unseen && givenBack);
        ASSERT_TRUE(draw(givenBack));
        ASSERT_TRUE(draw(drawn));
        ASSERT_TRUE(waitFor([givenBack] {
            for (const auto& [name, widget] : givenBack->view()->widgets())
                if (widget->releasable() && widget->isEmbedded())
                    return false;
            return true;
        }));
        const QStringList inDark = layoutOf(*drawn->view());

        // A node of the kind built in the new theme, then the twins drawn.
        setTheme(QStringLiteral("light"));
        BaseNode* fresh = graph->create_node(type, {}, false, QPointF(-50000, -50000));
        ASSERT_TRUE(fresh);
        ASSERT_TRUE(draw(fresh));
        const QStringList inLight = layoutOf(*fresh->view());
        for (const auto& [which, twin] : {std::pair{"drawn", drawn}, std::pair{"unseen", unseen}, std::pair{"given back", givenBack}}) {
            ASSERT_TRUE(draw(twin)) << which;
            EXPECT_EQ(layoutOf(*twin->view()), inLight) << which;
        }

        // And back: every one of them as they all were at first.
        setTheme(QStringLiteral("dark"));
        for (const auto& [which, twin] : {std::pair{"drawn", drawn}, std::pair{"unseen", unseen},
                                          std::pair{"given back", givenBack}, std::pair{"built in light", fresh}}) {
            ASSERT_TRUE(draw(twin)) << which;
            EXPECT_EQ(layoutOf(*twin->view()), inDark) << which;
        }
        graph->clear_session();
        pump();
    }
}

// The fresh program of the test above: started by it, skipped otherwise.
TEST_F(MeasuredSizesTest, MeasuresInTheChangedLookInAFreshProgram)
{
    const QString out = qEnvironmentVariable(kFreshOut);
    if (out.isEmpty())
        GTEST_SKIP() << "run by ANewNodeOfAKindSeenBeforeMeasuresAfterAThemeAndFontChangeAsAFreshProgramDoes";
    window->show();
    changeLook();
    const QStringList lines = measure();
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines.join(QLatin1Char('\n')).toUtf8());
}

} // namespace
} // namespace window_test
