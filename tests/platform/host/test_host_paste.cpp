// Every text field of the host window takes a paste of an empty clipboard or primary selection, by
// key and by middle-click, without inserting anything or ending the program. The host installs the
// paste guard itself. The empty clipboard hands out data without a format (put there by hand
// offscreen); ctest runs this once more on a virtual X display, whose empty clipboard and primary
// selection hand out such data by themselves, and where the middle-click is tried.

#include "host/host_python.hpp"
#include "host/host_window.hpp"

#include "tests/support/text_fields.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

namespace {

using plexora::testing::editableFields;

} // namespace

TEST(HostPaste, EveryTextFieldTakesAnEmptyPaste)
{
    orvane::installHostPython();
    orvane::HostWindow window(QStringLiteral("/opt/orvane-root"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    plexora::testing::emptyClipboards();

    const QList<QAbstractScrollArea*> fields = editableFields(window);
    ASSERT_GE(fields.size(), 2); // the console's input and the script editor at least
    plexora::testing::expectEmptyPastesChangeNothing(window, fields);
}
