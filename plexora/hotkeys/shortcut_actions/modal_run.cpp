// Python before Qt: Qt's "slots" keyword clashes with Python's headers.
#include <pybind11/pybind11.h>

#include "hotkeys/shortcut_actions/modal_run.hpp"

#include <QDialog>

namespace plexora::hotkeys {

int runModal(QDialog& dialog)
{
    if (Py_IsInitialized() && PyGILState_Check()) {
        pybind11::gil_scoped_release release;
        return dialog.exec();
    }
    return dialog.exec();
}

} // namespace plexora::hotkeys
