/*
 * Runs the dialog's event loop inside withGilReleased and passes back exec's result.
 */
#include "hotkeys/shortcut_actions/modal_run.hpp"

#include "support/gil.hpp"

#include <QDialog>

namespace plexora::hotkeys {

int runModal(QDialog& dialog)
{
    return withGilReleased([&] { return dialog.exec(); });
}

} // namespace plexora::hotkeys
