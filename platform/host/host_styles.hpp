#pragma once
// The host's two looks: a colour palette per theme, the application style sheet built from it and
// the Qt palette that goes with the sheet. Console and editor colours that are not style-sheet
// material (prompt, error text, syntax colours) come from the same palette so everything in a
// theme agrees.

#include <QColor>
#include <QPalette>
#include <QString>

namespace orvane {

struct HostPalette {
    QColor window;     ///< main window and dock background
    QColor panel;      ///< raised surfaces: menus, tab pages, cards
    QColor base;       ///< text areas and lists
    QColor border;
    QColor text;
    QColor mutedText;
    QColor accent;     ///< selection edge, default button, prompts
    QColor hover;
    QColor selection;
    QColor error;
    QColor success;
    // Syntax colours shared by the console and the editors.
    QColor keyword;
    QColor string;
    QColor comment;
    QColor number;
    QColor function;
    QColor decorator;
};

/// The palette of "light"; every other name gives the dark palette.
HostPalette hostPalette(const QString& theme);

/// The application style sheet of a theme.
QString hostStyleSheet(const QString& theme);

/// Puts the host's style under the application once (later calls change nothing): the platform's
/// default style, with the icons that must stay visible in either theme drawn by the host in the
/// current palette's colours instead of taken from an icon theme the machine may lack (the clear
/// button of search fields). Call before setting the palette: a new style resets it.
void installHostStyle();

/// The application palette of a theme, in the sheet's colours. The sheet styles only some widget
/// classes; everything it leaves alone (combo boxes, scroll area viewports, floating docks, header
/// backgrounds, message boxes, Qt's own dialogs) draws from this palette, so both must be applied
/// together for a window to be in one theme. Disabled text takes the muted colour.
QPalette hostQtPalette(const QString& theme);

} // namespace orvane
