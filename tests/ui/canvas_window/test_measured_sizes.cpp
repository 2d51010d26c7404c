// After the look changes (the host's theme is switched, the application font changed), a new node
// of a kind seen before measures its widgets as a freshly started program measures them: sizes
// measured in the earlier look are not taken. The fresh program is this test binary started
// once more, which measures the same nodes in the new look and hands back what it measured.

#include "node_fit_fixture.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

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
