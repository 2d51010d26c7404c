#pragma once
// ConsolePanel: the Kernelboard toolbox page: a slim bar (kernel name, Interrupt, Clear) over the
// console. The host hands it out as the context's `console_widget`; its Python attribute
// `jupyterConsoleWidget` is the console itself.

#include <QWidget>

class QToolButton;

namespace orvane {

class Kernelboard;

class ConsolePanel : public QWidget {
    Q_OBJECT
public:
    explicit ConsolePanel(QWidget* parent = nullptr);
    Kernelboard* console() const { return m_console; }

private:
    Kernelboard* m_console;
    QToolButton* m_interrupt;
};

} // namespace orvane
