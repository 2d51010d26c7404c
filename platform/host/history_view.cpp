/*
 * Collects each input the console reports, newest at the bottom, and puts one back into the input
 * box on a double-click without running it.
 */
#include "host/history_view.hpp"

#include "host/console_input.hpp"
#include "host/kernelboard.hpp"

#include <QFontDatabase>

namespace orvane {

HistoryView::HistoryView(Kernelboard* console, QWidget* parent) : QListWidget(parent)
{
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(9);
    setFont(mono);
    setFrameShape(QFrame::NoFrame);
    setToolTip(tr("Double-click an entry to edit it in Kernelboard"));
    connect(console, &Kernelboard::historyAdded, this, [this](const QString& code) {
        // A multi-line input shows its first line and a mark: "for x in y:" with a body below
        // becomes "for x in y:  …".
        auto* item = new QListWidgetItem(code.section(QLatin1Char('\n'), 0, 0)
                                         + (code.contains(QLatin1Char('\n')) ? QStringLiteral("  …") : QString()));
        // Keeps the full code, since the shown text may be shortened; the double-click reads it
        // from here.
        item->setData(Qt::UserRole, code);
        item->setToolTip(code);
        addItem(item);
        scrollToBottom();
    });
    connect(this, &QListWidget::itemDoubleClicked, console, [console](QListWidgetItem* item) {
        console->input()->setPlainText(item->data(Qt::UserRole).toString());
        console->input()->moveCursor(QTextCursor::End);
        console->input()->setFocus();
    });
}

} // namespace orvane
