/*
 * Runs Qt's pending events without the GIL, and turns the exception being handled into text or a
 * printed traceback. Both reporters rethrow that exception to learn its type, so they must be
 * called from inside a catch block.
 */
#include "ui/canvas_window/window_support.hpp"

#include "support/gil.hpp"
#include "support/py_errors.hpp"

#include <QCoreApplication>

#include <exception>
#include <iostream>

namespace py = pybind11;

namespace plexora::ui {

void processPendingEvents()
{
    withGilReleased([] { QCoreApplication::processEvents(); });
}

std::string currentErrorText()
{
    try {
        // With no exception being handled, this would end the program through std::terminate.
        throw;
    } catch (const std::exception& error) {
        return errorText(error);
    } catch (...) {
        return "unknown error";
    }
}

void printCurrentTraceback()
{
    try {
        throw;
    } catch (const std::exception& error) {
        printTraceback(error);
    } catch (...) {
        std::cerr << "Traceback: unknown error" << std::endl;
    }
}

} // namespace plexora::ui
