// The editor window on its own (no host) guards its text fields against pasting nothing: the code
// panel and the Create Custom Node dialog it opens take Ctrl+V, Shift+Insert and a middle-click
// with an empty clipboard and primary selection, which hand out data without a format (put there
// by hand offscreen). ctest runs this once more on a virtual X display, whose empty clipboard and
// primary selection hand out such data by themselves, and where the middle-click is tried.

#include "window_fixture.hpp"

#include "tests/support/text_fields.hpp"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace window_test {

namespace {

using plexora::testing::editableFields;

TEST_F(WindowTest, CreateNodeDialogTakesAnEmptyPaste)
{
    auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QPushButton* create = nullptr;
    for (auto* button : window->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Create Node"))
            create = button;
    ASSERT_NE(create, nullptr);
    QTest::mouseClick(create, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return window->findChild<QDialog*>() != nullptr; }));
    QDialog* dialog = window->findChild<QDialog*>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));

    plexora::testing::emptyClipboards();
    const QList<QAbstractScrollArea*> fields = editableFields(*dialog);
    ASSERT_FALSE(fields.isEmpty()); // the dialog's code editor
    plexora::testing::expectEmptyPastesChangeNothing(*dialog, fields);
    dialog->close();
    EXPECT_TRUE(waitFor([&] { return !dialog->isVisible(); }));
}

} // namespace
} // namespace window_test
