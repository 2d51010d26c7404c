/*
 * Stacks a slim bar of title, Interrupt and Clear above a Kernelboard and connects the buttons
 * straight to it. The panel keeps no run state of its own: the console's runStateChanged signal
 * switches the Interrupt button on and off.
 */
#include "host/console_panel.hpp"

#include "host/kernelboard.hpp"

#include <pybind11/pybind11.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

ConsolePanel::ConsolePanel(QWidget* parent)
    : QWidget(parent), m_console(new Kernelboard), m_interrupt(new QToolButton)
{
    auto* title = new QLabel(tr("Python %1 · in-process kernel").arg(QString::fromLatin1(PY_VERSION)));
    title->setObjectName(QStringLiteral("muted"));
    m_interrupt->setText(tr("■ Interrupt"));
    m_interrupt->setToolTip(
        tr("Stop the running code (Ctrl+C in the input). It stops code that waits, sleeps or keeps the "
           "window responsive. Code that never returns to the window (a busy loop such as "
           "\"while True: pass\") cannot take this click: press Ctrl+C in the terminal that started "
           "Orvane instead."));
    // Off until the console reports a run.
    m_interrupt->setEnabled(false);
    auto* clear = new QToolButton;
    clear->setText(tr("Clear"));
    clear->setToolTip(tr("Clear the console output"));

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 3, 6, 3);
    bar->addWidget(title);
    bar->addStretch(1);
    bar->addWidget(m_interrupt);
    bar->addWidget(clear);

    // The child widgets are created without a parent; installing this layout on the panel and
    // adding them to it makes the panel their owner.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(m_console, 1);

    connect(m_interrupt, &QToolButton::clicked, m_console, &Kernelboard::interruptKernel);
    connect(clear, &QToolButton::clicked, m_console, &Kernelboard::clear);
    connect(m_console, &Kernelboard::runStateChanged, m_interrupt, &QToolButton::setEnabled);
    // Giving focus to the panel puts it in the console.
    setFocusProxy(m_console);
}

} // namespace orvane
