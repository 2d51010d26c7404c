// Pasting nothing into a text field inserts nothing and keeps the program alive: Ctrl+V,
// Shift+Insert, Ctrl+Shift+Insert and a middle-click with an empty clipboard or primary selection,
// into plain, rich and code fields. A paste with something in it still arrives. Run offscreen (the
// clipboard, its data without a format put there by hand) and once more on a virtual X display
// (the clipboard and the primary selection of a real X server).

#include "code_editor/code_view_editor.hpp"
#include "code_editor/paste_guard.hpp"

#include "tests/support/text_fields.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

namespace {

struct FieldKind {
    const char* name;
    std::function<std::unique_ptr<QAbstractScrollArea>()> make;
};

QString textOf(const QAbstractScrollArea& field)
{
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&field))
        return plain->toPlainText();
    return static_cast<const QTextEdit&>(field).toPlainText();
}

const FieldKind kFields[] = {
    {"PlainText", [] { return std::make_unique<QPlainTextEdit>(QStringLiteral("abc")); }},
    {"RichText", [] { return std::make_unique<QTextEdit>(QStringLiteral("abc")); }},
    {"CodeView", [] {
         auto editor = std::make_unique<code_editor::CodeViewEditor>();
         editor->setPlainText(QStringLiteral("abc"));
         return editor;
     }},
};

// A shown, focused field with an empty clipboard and primary selection.
class EmptyPaste : public testing::TestWithParam<FieldKind> {
protected:
    void SetUp() override
    {
        code_editor::installPasteGuard();
        plexora::testing::emptyClipboards();
        field = GetParam().make();
        field->resize(300, 200);
        field->show();
        field->activateWindow();
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(field.get()));
        // The fault needs data that exists but has no format: what an empty clipboard hands out.
        const QMimeData* empty = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        ASSERT_TRUE(empty && empty->formats().isEmpty());
    }

    std::unique_ptr<QAbstractScrollArea> field;
};

} // namespace

TEST_P(EmptyPaste, PasteKeysInsertNothing)
{
    QTest::keyClick(field.get(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(field.get(), Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(field.get(), Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(textOf(*field), QStringLiteral("abc"));
    // The field still takes typing after the guarded keys.
    QTest::keyClick(field.get(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(field.get(), QStringLiteral("d"));
    EXPECT_EQ(textOf(*field), QStringLiteral("abcd"));
}

TEST_P(EmptyPaste, MiddleClickWithEmptySelectionInsertsNothing)
{
    if (!QGuiApplication::clipboard()->supportsSelection())
        GTEST_SKIP() << "this platform has no primary selection (the run on a virtual X display has)";
    QTest::mouseClick(field->viewport(), Qt::MiddleButton, {}, QPoint(20, 10));
    EXPECT_EQ(textOf(*field), QStringLiteral("abc"));
}

TEST_P(EmptyPaste, APasteWithTextStillArrives)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("xyz"));
    QTest::keyClick(field.get(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(field.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(textOf(*field), QStringLiteral("abcxyz"));
    if (QGuiApplication::clipboard()->supportsSelection()) {
        QGuiApplication::clipboard()->setText(QStringLiteral("!"), QClipboard::Selection);
        QTest::mouseClick(field->viewport(), Qt::MiddleButton, {}, QPoint(2, 4));
        EXPECT_TRUE(textOf(*field).contains(QLatin1Char('!')));
    }
}

TEST(PasteGuard, InstallsOncePerApplication)
{
    code_editor::installPasteGuard();
    const auto guardsBefore = QCoreApplication::instance()->children().size();
    code_editor::installPasteGuard();
    EXPECT_EQ(QCoreApplication::instance()->children().size(), guardsBefore);
}

INSTANTIATE_TEST_SUITE_P(Fields, EmptyPaste, testing::ValuesIn(kFields),
                         [](const testing::TestParamInfo<FieldKind>& info) { return std::string(info.param.name); });
