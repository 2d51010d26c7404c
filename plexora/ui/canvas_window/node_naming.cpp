/*
 * Turns node identifiers into the labels of explorer groups. categoryRules copies the Python
 * settings into plain strings once, so nodeCategory can then test many identifiers without reading
 * those objects again. packageKey yields the key that formatPackageName turns into a label. The
 * conversion helpers take the GIL themselves, while categoryRules relies on its caller to hold it.
 */
#include "ui/canvas_window/node_naming.hpp"

#include "core/binder_settings/package_wrapper_config.hpp"
#include "support/log.hpp"
#include "support/py_convert.hpp"

#include <QHash>
#include <QStringList>

namespace py = pybind11;

namespace plexora::ui {
namespace {

QString qstringOf(const py::handle& text) { return QString::fromStdString(text.cast<std::string>()); }

QString strMethod(const QString& text, const char* method)
{
    // Taking the GIL again on a thread that already holds it is allowed, so callers may come with
    // or without it. The Python temporaries of the next statement are released before the lock is.
    py::gil_scoped_acquire gil;
    return qstringOf(py::str(text.toStdString()).attr(method)());
}

const QHash<QString, QString>& categoryTable()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("basic"), QStringLiteral("Basic Nodes")},
        {QStringLiteral("nodes"), QStringLiteral("Core Nodes")},
        {QStringLiteral("string"), QStringLiteral("String Operations")},
        {QStringLiteral("cv2"), QStringLiteral("Image Processing (OpenCV)")},
        {QStringLiteral("pil"), QStringLiteral("Image Processing (PIL)")},
        {QStringLiteral("numpy"), QStringLiteral("NumPy Operations")},
        {QStringLiteral("scipy"), QStringLiteral("Scientific Computing")},
        {QStringLiteral("ext"), QStringLiteral("Extension APIs")},
        {QStringLiteral("custom"), QStringLiteral("Custom Nodes")},
    };
    return table;
}

// Keyed by what packageKey returns. The two loop keys share the label "Loops" but remain separate
// groups, because the explorer groups by key and not by label.
const QHash<QString, QString>& packageTable()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("cv2.functions"), QStringLiteral("OPENCV Functions")},
        {QStringLiteral("pil.image"), QStringLiteral("PIL Image Functions")},
        {QStringLiteral("numpy.functions"), QStringLiteral("NUMPY Functions")},
        {QStringLiteral("scipy.ndimage"), QStringLiteral("SCIPY Image Functions")},
        {QStringLiteral("basic.variable"), QStringLiteral("Variables")},
        {QStringLiteral("basic.print"), QStringLiteral("Output")},
        {QStringLiteral("basic.ifelse"), QStringLiteral("Control Flow")},
        {QStringLiteral("basic.forloop"), QStringLiteral("Loops")},
        {QStringLiteral("basic.forloopcollector"), QStringLiteral("Loops")},
        {QStringLiteral("nodes.function"), QStringLiteral("Function Nodes")},
    };
    return table;
}

} // namespace

QString pyCapitalize(const QString& text) { return strMethod(text, "capitalize"); }
QString pyTitle(const QString& text) { return strMethod(text, "title"); }
QString pyUpper(const QString& text) { return strMethod(text, "upper"); }

std::vector<CategoryRule> categoryRules(py::handle configs)
{
    std::vector<CategoryRule> rules;
    // `configs` must really be a dict, as reinterpret_borrow does not check the type. It does take
    // a reference, which lasts for the loop.
    for (auto item : py::reinterpret_borrow<py::dict>(configs)) {
        py::handle config = item.second;
        if (!binder::isEntryEnabled(config))
            continue;
        const QString key = QString::fromStdString(pyStr(item.first));
        // A missing attribute reads as None, which fails the text test below, so such an entry is
        // skipped instead of raising an error.
        py::object base = py::getattr(config, "identifier_base", py::none());
        if (!py::isinstance<py::str>(base)) {
            log::warning("Package settings entry '" + key.toStdString()
                         + "' has no text identifier base; it is left out of the node categories");
            continue;
        }
        QString category;
        py::object configured = py::getattr(config, "category", py::none());
        // None and other false values leave the category empty, which nodeCategory takes as "use
        // the key".
        if (pyTruthy(configured)) {
            if (!py::isinstance<py::str>(configured))
                log::warning("Package settings entry '" + key.toStdString() + "' has a category that is not text ("
                             + pyRepr(configured) + "); its text form is used");
            category = QString::fromStdString(pyStr(configured));
        }
        rules.push_back({key, qstringOf(base), category});
    }
    return rules;
}

// The first matching rule wins, not the longest: with the bases "a.b" and "a.b.c" in that order,
// "a.b.c.f" gets the category of "a.b".
QString nodeCategory(const QString& identifier, const std::vector<CategoryRule>& rules)
{
    for (const CategoryRule& rule : rules) {
        if (!identifier.startsWith(rule.identifierBase))
            continue;
        return rule.category.isEmpty() ? pyCapitalize(rule.key) : rule.category;
    }
    const QString first = identifier.section(QLatin1Char('.'), 0, 0);
    // The fallback is worked out even when the table has the entry, so this line calls into Python
    // on each use.
    return categoryTable().value(first, pyCapitalize(first));
}

// "cv2.functions.blur" gives "cv2.functions"; "main" has a single part and comes back unchanged.
QString packageKey(const QString& identifier)
{
    const QStringList parts = identifier.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return identifier;
    return parts[0] + QLatin1Char('.') + parts[1];
}

// The extension rule comes first, then the table, then a name built from both parts: "ext.my_tool"
// gives "My Tool", "cv2.functions" gives "OPENCV Functions" and "numpy.linalg" gives "NUMPY
// Linalg". An empty second part, as in "ext.", leaves the capitalised prefix, "Ext".
QString formatPackageName(const QString& key)
{
    const QStringList parts = key.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return key;
    const QString& prefix = parts[0];
    const QString& package = parts[1];
    // Works on a copy, because replace changes the string in place and `package` is a const
    // reference into `parts`.
    if (prefix == QLatin1String("ext") && !package.isEmpty())
        return pyTitle(QString(package).replace(QLatin1Char('_'), QLatin1Char(' ')));
    const QString tableKey = prefix + QLatin1Char('.') + package;
    if (packageTable().contains(tableKey))
        return packageTable().value(tableKey);
    if (!package.isEmpty())
        return pyUpper(prefix) + QLatin1Char(' ') + pyCapitalize(package);
    return pyCapitalize(prefix);
}

} // namespace plexora::ui
