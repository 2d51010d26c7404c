#pragma once
// The fixed colours and style sheet fragments of Plexora's own widgets, each in a light and a dark
// variant: canvas background and grid, node explorer rows, code views, the code panel's copy
// button, the code-editor gutter, the node search popup and instruction labels.
//
// Every function taking a theme chooses the light variant exactly when the theme equals "light"
// (case-sensitive) and the dark variant for anything else. Callers resolve the theme first
// (theming.hpp) and apply what they get themselves. Colours are new objects on every call; texts
// and RGB triples are constants.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include <utility>

namespace plexora::theming {

/// Three channels 0..255, plain numbers.
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct CanvasColors {
    Rgb background; ///< scene background of the node canvas
    Rgb grid;       ///< grid lines of the node canvas
};

/// Row colours of the node explorer tree (category rows hold package rows hold node rows).
struct ExplorerColors {
    QColor categoryBg;
    QColor categoryFg;
    QColor packageBg;
    QColor packageFg;
    QColor nodeFg;

    /// The colours under their keys, in the order category_bg, category_fg, package_bg,
    /// package_fg, node_fg.
    QList<std::pair<QString, QColor>> entries() const;
};

struct GutterColors {
    QColor background;  ///< gutter background
    QColor lineNumbers; ///< line-number text
};

CanvasColors canvasColors(const QString& theme);
/// Colours of short status texts (a pending change, a success, a failure) that keep at least
/// 4.5:1 against the host's window and panel colours of the theme.
struct StatusColors {
    QColor pending; ///< unsaved or modified
    QColor success;
    QColor failure;
};
StatusColors statusColors(const QString& theme);

/// Secondary text (hints, summaries) that keeps at least 4.5:1 against the host's window and
/// panel colours of the theme.
QColor hintTextColor(const QString& theme);
ExplorerColors explorerColors(const QString& theme);
GutterColors gutterColors(const QString& theme);

/// "Monaco" on "darwin", "Consolas" on "win32", "DejaVu Sans Mono" for every other platform
/// name (whole-text comparison, so "cygwin" and "linux" get DejaVu Sans Mono).
QString monospaceFamilyFor(const QString& platformName);

/// monospaceFamilyFor the platform the running interpreter reports (sys.platform), or the
/// platform this library was built for when no interpreter runs.
QString monospaceFamily();

/// The font of the code views: monospaceFamily() at 10 pt (the size codeEditorQss sets), with the
/// monospace style hint for a system that lacks the family.
QFont monospaceFont();

/// One QPlainTextEdit rule: the monospace family, 10 pt, and the theme's colours.
QString codeEditorQss(const QString& theme);

/// QToolButton rule for the code panel's copy button, with its hover rule.
QString copyButtonQss(const QString& theme);

/// Style sheet of the node search popup (a dialog with a line edit over a list).
QString searchDialogQss(const QString& theme);

/// QLabel rule for instruction texts; the dark one keeps the inherited text colour.
QString instructionLabelQss(const QString& theme);

} // namespace plexora::theming
