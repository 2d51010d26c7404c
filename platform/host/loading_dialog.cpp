/*
 * Shows a loading message above a progress bar that is either busy, with no known end, or counting
 * steps. It starts busy; each updateProgress call picks the mode anew from its total, and
 * setCompleted leaves the bar full without closing the dialog.
 */
#include "host/loading_dialog.hpp"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {

LoadingDialog::LoadingDialog(const QString& title, QWidget* parent)
    : QDialog(parent), m_message(new QLabel), m_bar(new QProgressBar)
{
    setWindowTitle(title);
    setModal(false);
    setMinimumWidth(380);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("heading"));
    m_message->setObjectName(QStringLiteral("muted"));
    m_message->setText(tr("Starting…"));
    m_message->setWordWrap(true);
    // Qt shows a bar whose minimum and maximum are both 0 as busy.
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addWidget(m_message);
    layout->addWidget(m_bar);
}

void LoadingDialog::updateProgress(int current, int total, const QString& message)
{
    if (total > 0) {
        m_bar->setRange(0, total);
        // Clamped because QProgressBar ignores values outside its range: 7 of 5 shows as 5.
        m_bar->setValue(std::clamp(current, 0, total));
    } else {
        m_bar->setRange(0, 0);
    }
    m_message->setText(message);
}

void LoadingDialog::setCompleted(int total)
{
    // At least one step, since a total of 0 would turn the bar busy again; it shows 1 of 1
    // instead, with the text still saying 0.
    const int steps = std::max(total, 1);
    m_bar->setRange(0, steps);
    m_bar->setValue(steps);
    m_message->setText(total == 1 ? tr("Loaded 1 source") : tr("Loaded %1 sources").arg(total));
}

QString LoadingDialog::message() const { return m_message->text(); }
int LoadingDialog::value() const { return m_bar->value(); }
int LoadingDialog::maximum() const { return m_bar->maximum(); }

} // namespace orvane
