// The Properties dock, the Undo History window and the file dialogs follow the host's theme and
// open at a size that shows their content. With PLEXORA_NODE_SHOTS set to a folder, a picture of
// the window with the dock open is written there in each theme (window_dark.png, window_light.png).

#include "host_window_fixture.hpp"

#include "support/prompts.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/widgets/properties_bin/node_prop_editor_widget.hpp"
#include "nodegraph/widgets/properties_bin/properties_bin_widget.hpp"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <QUndoView>

namespace window_test {
namespace {

using nodegraph::BaseNode;

class WindowLookTest : public HostWindowTest {
protected:
    // The tests measure widths and ask isVisible(), which mean little before the window is shown.
    // The base class goes first, as it provides the window.
    void SetUp() override
    {
        HostWindowTest::SetUp();
        window->show();
    }
    /// A function node whose type string is longer than the panel shows.
    BaseNode* functionNode()
    {
        // The anchored pattern matches the function name `imread` and no longer name that contains
        // it, so the list should hold the one class that front() takes below.
        run("from orvane_ext_plexora.core.library_binder import LibraryBinder\n"
            "classes = LibraryBinder('cv2', 'cv2.functions', ['^imread$'], [], 10, None).get_node_classes()\n");
        // The type string is read back from the registered class, so create_node() gets the very
        // key the class is registered under.
        const QString type = window->addNodeClasses(ns["classes"]).front()->typeString();
        return window->graph()->create_node(type, {}, false, QPointF(0, 0));
    }
};

/// Share of the image's pixels that are nearly white.
double whiteShare(const QImage& image)
{
    int white = 0;
    // lightness() runs from 0 to 255 and the limit is exclusive: a grey of 246 counts as white,
    // one of 245 does not. Each true comparison adds 1.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            white += QColor(image.pixel(x, y)).lightness() > 245;
    // With 40 white pixels in an image of 100 by 50 the share is 40 / 5000 = 0.008. An image
    // without pixels gives 0.0 / 0, which is not a number and fails every comparison made with it.
    return double(white) / (image.width() * image.height());
}

TEST_F(WindowLookTest, ThePropertiesDockIsThemedAndShowsItsLabelsAndFieldsWhole)
{
    BaseNode* node = functionNode();
    for (const char* name : {"dark", "light"}) {
        const QString theme = QString::fromLatin1(name);
        SCOPED_TRACE(name);
        setTheme(theme);
        // Sending the signal takes the place of a real double-click on the node; the dock is
        // expected to open and show this node in answer.
        window->graph()->node_double_clicked.send(node);
        pump(50);
        QDockWidget* dock = nullptr;
        // The dock is found by its title. Without a match the pointer stays null, and the
        // assertion below stops the test before it is used.
        for (QDockWidget* candidate : window->findChildren<QDockWidget*>())
            if (candidate->windowTitle() == QLatin1String("Properties"))
                dock = candidate;
        ASSERT_NE(dock, nullptr);
        QWidget* bin = dock->widget();
        ASSERT_TRUE(dock->isVisible());
        // grab() draws the dock itself instead of copying the screen, so a window lying over it
        // cannot change the measured share.
        const QImage shot = dock->grab().toImage();
        // An unset variable reads as empty and nothing is written. PNG loses no pixels, so the
        // quality of 0 affects only how tightly the file is packed.
        if (const QByteArray dir = qgetenv("PLEXORA_NODE_SHOTS"); !dir.isEmpty())
            window->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("window_%1.png").arg(theme)), "PNG", 0);
        // The two limits lie far apart, so a dock that kept the look of the other theme fails one
        // of them.
        if (theme == QLatin1String("dark")) {
            EXPECT_LT(whiteShare(shot), 0.01) << "no unstyled white area";
        } else {
            EXPECT_GT(whiteShare(shot), 0.3) << "the light theme is light";
        }

        auto* editor = bin->findChild<nodegraph::NodePropEditorWidget*>();
        ASSERT_NE(editor, nullptr);
        // A layout short of room can make a widget narrower than its minimum hint, and then its
        // fields are cut.
        EXPECT_GE(editor->width(), editor->minimumSizeHint().width()) << "the editor is not squeezed";
        for (QLabel* label : editor->findChildren<QLabel*>()) {
            // isVisibleTo() asks whether the label would show whenever the editor does, which
            // leaves out labels on hidden pages. The type label is left out because it is meant to
            // be shortened.
            if (label->isVisibleTo(editor) && label != editor->typeLabel()) {
                EXPECT_GE(label->width(), label->minimumSizeHint().width()) << label->text().toStdString();
            }
        }
        QLineEdit* nameEdit = editor->findChild<QLineEdit*>();
        ASSERT_NE(nameEdit, nullptr);
        EXPECT_EQ(nameEdit->text(), node->name());
        // The 16 pixels keep some room beside the text: a name 90 pixels wide needs a field of at
        // least 106.
        EXPECT_LE(nameEdit->fontMetrics().horizontalAdvance(nameEdit->text()) + 16, nameEdit->width())
            << "the node's name shows whole";
        // The label is narrower than the full type text would be, so it cannot be showing all of
        // it.
        EXPECT_LT(editor->typeLabel()->width(), editor->typeLabel()->fontMetrics().horizontalAdvance(node->type_()))
            << "a long type is shortened";
        // A small minimum keeps a long type from forcing the whole dock wider.
        EXPECT_TRUE(editor->typeLabel()->minimumSizeHint().width() < 80);
        // Hidden again, so that the second theme has to open the dock anew for isVisible() to
        // hold.
        dock->hide();
    }
}

TEST_F(WindowLookTest, TheUndoHistoryOpensLargeEnoughForItsCommandTexts)
{
    functionNode();
    window->runHotkeyFunction(QStringLiteral("show_undo_view"));
    pump();
    QUndoView* view = window->graph()->undo_view();
    ASSERT_TRUE(view->isVisible());
    EXPECT_GE(view->width(), 400);
    EXPECT_GE(view->height(), 400);
    // Each text is compared with the viewport, which is the view without its frame and scroll
    // bars. Row 0 is the entry Qt puts before the first command.
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QString text = view->model()->index(row, 0).data().toString();
        EXPECT_LE(view->fontMetrics().horizontalAdvance(text), view->viewport()->width()) << text.toStdString();
    }
    view->hide();
}

TEST_F(WindowLookTest, FileDialogsOpenLargeEnoughForTheirColumns)
{
    for (int kind = 0; kind < 3; ++kind) {
        // A default QSize is -1 by -1, so if the timer finds no file dialog the size checks below
        // fail.
        QSize opened;
        QStringList cutColumns;
        // Queued before the prompt is called, as the prompt returns only when its dialog closes.
        // The timer fires inside the dialog's own event loop, measures it and ends it.
        QTimer::singleShot(50, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            opened = dialog->size();
            if (auto* list = dialog->findChild<QTreeView*>()) {
                QHeaderView* header = list->header();
                for (int column = 0; column < header->count(); ++column) {
                    const QString title = header->model()->headerData(column, Qt::Horizontal).toString();
                    // A hidden section has no width to compare. A visible one counts as cut when
                    // it is narrower than its title: 60 pixels for a title of 72, for example.
                    if (!header->isSectionHidden(column)
                        && header->sectionSize(column) < header->fontMetrics().horizontalAdvance(title))
                        cutColumns << title;
                }
            }
            // Rejecting ends the modal loop without a choice, which is why each prompt is expected
            // to return an empty name.
            dialog->reject();
        });
        const QString chosen = kind == 0   ? plexora::prompts::openFileName(window.get(), QStringLiteral("Open"))
                               : kind == 1 ? plexora::prompts::saveFileName(window.get(), QStringLiteral("Save"))
                                           : plexora::prompts::existingFolder(window.get(), QStringLiteral("Folder"));
        EXPECT_EQ(chosen, QString()) << kind;
        EXPECT_GE(opened.width(), 780) << kind;
        EXPECT_GE(opened.height(), 480) << kind;
        EXPECT_TRUE(cutColumns.isEmpty()) << kind << ": " << cutColumns.join(", ").toStdString();
    }
}

} // namespace
} // namespace window_test
