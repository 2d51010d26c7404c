/*
 * Turns the stored type of a missing node into a label, a cause and a remedy, and writes them onto
 * the graph's placeholders. Settings entries are first read from Python into plain structs, so
 * matching needs no Python. Matching cuts the class name off the type and compares the remaining
 * identifier with the custom node base, then with each entry's base in order. The result depends
 * only on the type, the entries and the loading flag.
 */
#include "ui/canvas_window/placeholder_notes.hpp"

#include "core/badge_icons/badge_icons.hpp"
#include "core/binder_settings/package_wrapper_config.hpp"
#include "support/py_convert.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/placeholder_node.hpp"
#include "nodegraph/view/node_item.hpp"

#include <QGraphicsSvgItem>

namespace py = pybind11;

namespace plexora::ui {
namespace {

constexpr const char* kCustomNodesBase = "custom.nodes";

QString textAttr(py::handle config, const char* name)
{
    // A missing attribute and a value that isn't a string both give an empty text, which makes
    // packageEntries skip the entry.
    py::object value = py::getattr(config, name, py::none());
    return py::isinstance<py::str>(value) ? QString::fromStdString(value.cast<std::string>()) : QString();
}

/// The identifier part of a stored type: everything before its last dot.
QString identifierOf(const QString& storedType)
{
    const qsizetype dot = storedType.lastIndexOf(QLatin1Char('.'));
    // A type with no dot, or with its only dot in front, is returned whole.
    return dot > 0 ? storedType.left(dot) : storedType;
}

/// The rest of `identifier` after `base` and a dot, or empty when `base` is not its prefix.
QString after(const QString& identifier, const QString& base)
{
    // The dot check keeps "cv2.functions" from matching "cv2.functions2.x". The length check
    // demands at least one character after the dot and keeps at() in range.
    if (base.isEmpty() || identifier.size() <= base.size() + 1 || !identifier.startsWith(base)
        || identifier.at(base.size()) != QLatin1Char('.'))
        return {};
    // For "cv2.functions.imread" the base has 13 characters, so mid(14) gives "imread".
    return identifier.mid(base.size() + 1);
}

} // namespace

std::vector<PackageEntry> packageEntries(py::handle configs)
{
    std::vector<PackageEntry> entries;
    if (!configs || configs.is_none() || !py::isinstance<py::dict>(configs))
        return entries;
    for (auto item : py::reinterpret_borrow<py::dict>(configs)) {
        PackageEntry entry{textAttr(item.second, "package_name"), textAttr(item.second, "identifier_base"),
                           binder::isEntryEnabled(item.second)};
        if (!entry.packageName.isEmpty() && !entry.identifierBase.isEmpty())
            entries.push_back(std::move(entry));
    }
    return entries;
}

PlaceholderNote notePlaceholder(const QString& storedType, const std::vector<PackageEntry>& entries, bool loading)
{
    const QString identifier = identifierOf(storedType);
    if (const QString name = after(identifier, QString::fromLatin1(kCustomNodesBase)); !name.isEmpty()) {
        if (loading)
            return {name, QStringLiteral("custom nodes are still loading"), QStringLiteral("wait until loading is done")};
        return {name, QStringLiteral("no custom node file defines it"),
                QStringLiteral("add it to the custom nodes folder, then Reload")};
    }
    // The first entry whose base fits decides the note, so order matters when one base extends
    // another.
    for (const PackageEntry& entry : entries) {
        const QString function = after(identifier, entry.identifierBase);
        if (function.isEmpty())
            continue;
        const QString label = entry.packageName + QLatin1Char('.') + function;
        const QString package = QStringLiteral("package ") + entry.packageName;
        // Tested before `loading`, because waiting won't bring in a package that is not enabled.
        if (!entry.enabled)
            return {label, package + QStringLiteral(" is not enabled"),
                    QStringLiteral("enable it in Manage Packages, then Reload")};
        if (loading)
            return {label, package + QStringLiteral(" is still loading"), QStringLiteral("wait until loading is done")};
        return {label, package + QStringLiteral(" offers no ") + function,
                QStringLiteral("check the package's patterns in Manage Packages, then Reload")};
    }
    return {storedType, QString(), QString()};
}

void explainPlaceholders(const nodegraph::NodeGraph& graph, const std::vector<PackageEntry>& entries, bool loading)
{
    for (nodegraph::BaseNode* node : graph.placeholder_nodes()) {
        auto* placeholder = dynamic_cast<nodegraph::PlaceholderNode*>(node);
        if (!placeholder)
            continue;
        const PlaceholderNote note = notePlaceholder(placeholder->missingType(), entries, loading);
        placeholder->explain(note.label, note.why, note.remedy);
        // A placeholder may have no view or badge; it is still explained, just without a tooltip.
        // The reason is read after explain() so that it reflects the new note.
        if (nodegraph::NodeItem* view = placeholder->view())
            if (QGraphicsSvgItem* badge = badges::getStatusVectorIcon(view))
                badge->setToolTip(placeholder->reason());
    }
}

} // namespace plexora::ui
