#pragma once
// Shared by the host tests: run Python snippets in the test's interpreter, and spin the event
// loop for a while.

#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <string>

namespace host_test {

/// Evaluates a Python expression with `locals` as its namespace.
inline pybind11::object eval(const std::string& expression, pybind11::dict scope)
{
    return pybind11::eval(expression, scope);
}

/// Runs statements with `scope` as their namespace.
inline void exec(const std::string& statements, pybind11::dict scope) { pybind11::exec(statements, scope); }

/// Processes events for `ms` milliseconds.
inline void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace host_test
