// Python's headers come before Qt's: Qt's `slots` macro breaks Python's object.h otherwise.
#include "support/gil.hpp"

#include "core/theming/theme_styles.hpp"
#include "core/theming/theming.hpp"

#include <QStringList>

#include <initializer_list>

namespace py = pybind11;

namespace plexora::theming {
namespace {

// Compares with the same constant that the resolve functions in theming.cpp return, so a resolved
// theme needs no change of case first.
bool light(const QString& theme) { return theme == kLightTheme; }

// One line of a style sheet for joinLines. The text is only pointed to, so it must be UTF-8, end
// in a null and outlive the call, as string literals do.
struct Line {
    int indent;
    const char* text;
};

/// Lines joined by line feeds, each after its run of leading spaces.
QString joinLines(std::initializer_list<Line> lines)
{
    QStringList out;
    // {0, ""}, {12, "}"}, {8, ""} becomes a line feed, twelve spaces and "}", another line feed
    // and eight spaces. An empty first entry thus starts the text with a line feed, and nothing
    // follows the last entry.
    for (const Line& line : lines)
        out << QString(line.indent, QLatin1Char(' ')) + QString::fromUtf8(line.text);
    return out.join(QLatin1Char('\n'));
}

// Answers in the spelling of Python's sys.platform, so monospaceFamilyFor can take the name from
// either source. Systems other than Apple's and Windows count as "linux", which leads to the same
// font as an unknown name.
QString buildPlatformName()
{
#if defined(Q_OS_DARWIN)
    return QStringLiteral("darwin");
#elif defined(Q_OS_WIN)
    return QStringLiteral("win32");
#else
    return QStringLiteral("linux");
#endif
}

} // namespace

// A list of pairs keeps the order written here; a QMap would sort by key and put node_fg before
// package_bg.
QList<std::pair<QString, QColor>> ExplorerColors::entries() const
{
    return {{QStringLiteral("category_bg"), categoryBg},
            {QStringLiteral("category_fg"), categoryFg},
            {QStringLiteral("package_bg"), packageBg},
            {QStringLiteral("package_fg"), packageFg},
            {QStringLiteral("node_fg"), nodeFg}};
}

// The grid must differ from the background to be seen: it is darker in the light variant (210 on
// 236) and lighter in the dark one (70 on 50).
CanvasColors canvasColors(const QString& theme)
{
    if (light(theme))
        return {{236, 236, 236}, {210, 210, 210}};
    return {{50, 50, 50}, {70, 70, 70}};
}

QColor hintTextColor(const QString& theme)
{
    // The light variant's grey reaches about 6.3:1 on pure white, which leaves some room for
    // greyer panels. A new value has to be measured again in both themes.
    return light(theme) ? QColor(89, 96, 106) : QColor(160, 166, 174);
}

// The colours are filled in by position: pending, success, failure. Swapping two still compiles,
// because all three are QColor.
StatusColors statusColors(const QString& theme)
{
    if (light(theme))
        return {QColor(154, 79, 0), QColor(30, 107, 46), QColor(179, 38, 30)};
    return {QColor(240, 160, 64), QColor(123, 216, 143), QColor(255, 123, 123)};
}

ExplorerColors explorerColors(const QString& theme)
{
    // The fourth number is the alpha, so the row backgrounds let what lies behind them show
    // through: 160 of 255 is about 63% opaque, 80 about 31%. Text colours leave it out and are
    // fully opaque.
    if (light(theme))
        return {QColor(210, 218, 235, 160), QColor(32, 40, 72), QColor(228, 228, 228, 140),
                QColor(40, 70, 48), QColor(28, 28, 28)};
    return {QColor(80, 80, 120, 100), QColor(220, 220, 255), QColor(70, 70, 70, 80),
            QColor(200, 220, 200), QColor(180, 180, 180)};
}

GutterColors gutterColors(const QString& theme)
{
    // Both gutters are set slightly apart from the code background in codeEditorQss: 243 against
    // #ffffff here, 37 against #1e1e1e (30) in the dark variant.
    if (light(theme))
        return {QColor(243, 243, 243), QColor(110, 110, 110)};
    return {QColor(37, 37, 38), QColor(133, 133, 133)};
}

QString monospaceFamilyFor(const QString& platformName)
{
    if (platformName == QLatin1String("darwin"))
        return QStringLiteral("Monaco");
    if (platformName == QLatin1String("win32"))
        return QStringLiteral("Consolas");
    return QStringLiteral("DejaVu Sans Mono");
}

QString monospaceFamily()
{
    // Tested before the GIL is taken, because acquiring it and importing sys both need a running
    // interpreter.
    if (!pythonAvailable())
        return monospaceFamilyFor(buildPlatformName());
    py::gil_scoped_acquire gil;
    const auto platform = py::module_::import("sys").attr("platform").cast<std::string>();
    return monospaceFamilyFor(QString::fromStdString(platform));
}

QFont monospaceFont()
{
    QFont font(monospaceFamily(), 10);
    font.setStyleHint(QFont::Monospace);
    return font;
}

QString codeEditorQss(const QString& theme)
{
    const QString tail = light(theme)
        ? QStringLiteral("', monospace; font-size: 10pt; background-color: #ffffff; color: #1e1e1e; "
                         "border: 1px solid #c8c8c8; selection-background-color: #add6ff; }")
        : QStringLiteral("', monospace; font-size: 10pt; background-color: #1e1e1e; color: #d4d4d4; "
                         "border: 1px solid #3e3e3e; selection-background-color: #264f78; }");
    // The first piece ends with an opening quote and the tail begins with the closing one, so a
    // family with spaces stays one name: font-family: 'DejaVu Sans Mono', monospace; and so on.
    // The generic family after it serves systems without the named font.
    return QStringLiteral("QPlainTextEdit { font-family: '") + monospaceFamily() + tail;
}

QString copyButtonQss(const QString& theme)
{
    // Two complete rules stand back to back; the closing brace is all the separation they need.
    // Hovering darkens the light button (245 to 230) and lightens the dark one (40 to 70), and
    // makes both more opaque.
    if (light(theme))
        return QStringLiteral(
            "QToolButton { background-color: rgba(245, 245, 245, 230); color: #222; "
            "border: 1px solid #bbb; border-radius: 4px; padding: 3px; }"
            "QToolButton:hover { background-color: rgba(230, 230, 230, 245); }");
    return QStringLiteral(
        "QToolButton { background-color: rgba(40, 40, 40, 210); color: #ddd; "
        "border: 1px solid #666; border-radius: 4px; padding: 3px; }"
        "QToolButton:hover { background-color: rgba(70, 70, 70, 230); }");
}

QString searchDialogQss(const QString& theme)
{
    // Rule order counts in both variants: item:hover and item:selected are equally specific, so
    // the later one wins and a selected row keeps its selection colour under the mouse. The
    // indentation has no effect on the styling.
    if (light(theme))
        return joinLines({
            {0, ""},
            {12, "QDialog { background: transparent; }"},
            {12, "QLineEdit {"},
            {16, "background: rgba(255,255,255,245);"},
            {16, "border: 1px solid #c8c8c8;"},
            {16, "border-radius: 6px;"},
            {16, "color: #1a1a1a;"},
            {16, "padding: 8px;"},
            {12, "}"},
            {12, "QListWidget {"},
            {16, "background: rgba(255,255,255,240);"},
            {16, "border: 1px solid #d0d0d0;"},
            {16, "border-radius: 6px;"},
            {16, "color: #1a1a1a;"},
            {12, "}"},
            {12, "QListWidget::item { background: rgba(255,255,255,245); padding: 2px 2px; }"},
            {12, "QListWidget::item:hover { background: #dce8f5; }"},
            {12, "QListWidget::item:selected {"},
            {16, "background: #cfe0fc;"},
            {16, "color: #1a1a1a;"},
            {16, "border-radius: 6px;"},
            {12, "}"},
            {8, ""},
        });
    // Unlike the light variant, the line edit gets no border here; its dark fill alone sets it
    // off.
    return joinLines({
        {0, ""},
        {8, "QDialog { background: transparent; }"},
        {8, "QLineEdit { background: rgba(30,30,30,235); border-radius: 6px; color: #FFFFFF; padding: 8px; }"},
        {8, "QListWidget {"},
        {12, "background: rgba(30,30,30,230);"},
        {12, "border: 1px solid #3a3a3a;"},
        {12, "border-radius: 6px;"},
        {12, "color: #FFFFFF;"},
        {8, "}"},
        {8, "QListWidget::item { background: rgba(36,36,36,240); padding: 2px 2px; }"},
        {8, "QListWidget::item:hover { background: #3d434b; }"},
        {8, "QListWidget::item:selected {"},
        {12, "background: #2c4a74;"},
        {12, "color: #FFFFFF;"},
        {12, "border-radius: 6px;"},
        {8, "}"},
        {4, ""},
    });
}

QString instructionLabelQss(const QString& theme)
{
    // The fill is a faint tint, alpha 18 of 255 or about 7%, so the label mostly shows its
    // parent's background. The dark tint uses 60, about 24%.
    if (light(theme))
        return QStringLiteral(
            "QLabel { padding: 8px; background: rgba(0, 96, 192, 18); color: rgb(17, 17, 17); "
            "border-radius: 4px; }");
    return QStringLiteral("QLabel { padding: 8px; background: rgba(80,80,120,60); border-radius: 4px; }");
}

} // namespace plexora::theming
