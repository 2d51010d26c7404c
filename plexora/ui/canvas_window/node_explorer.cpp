// The node explorer: the tree of categories, packages and node rows built from the node list,
// its colours and its filter.

#include "ui/canvas_window/canvas_window.hpp"

#include "ui/canvas_window/node_naming.hpp"
#include "ui/canvas_window/window_support.hpp"

#include "core/binder_settings/auto_wrapper_manager.hpp"
#include "core/theming/theme_styles.hpp"
#include "core/theming/theming.hpp"
#include "support/log.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/placeholder_node.hpp"

#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTreeWidget>

#include <algorithm>

namespace py = pybind11;

namespace plexora::ui {
namespace {

// Compared with the names ui::nodeCategory returns, so this text and the next must stay equal to
// the "ext" and "basic" entries of the category table in node_naming.cpp. Otherwise the special
// cases in updateNodeExplorer stop applying.
const QString kExtensionCategory = QStringLiteral("Extension APIs");
const QString kBasicCategory = QStringLiteral("Basic Nodes");
// Left out of the tree but not out of m_nodeList: findNodeClass still finds this class, and
// nodeListLength still counts it.
const QString kHiddenClass = QStringLiteral("IfElseMerge");
constexpr int kMaxUnsplitPackageSize = 5;

// Ordering by Unicode code points (UTF-16 order differs above the surrogate range).
bool codePointLess(const QString& a, const QString& b)
{
    // toUcs4 joins surrogate pairs. U+1F600 therefore sorts after U+FF5E, while its first UTF-16
    // unit, 0xD83D, would put it before.
    return a.toUcs4() < b.toUcs4();
}

struct PackageGroup {
    QString displayName;
    NodeClassList nodes;
};

// The packages sit in a vector, not a map, so that first-seen order survives until the sort and
// then decides between equal display names.
struct CategoryGroup {
    QString name;
    std::vector<std::pair<QString, PackageGroup>> packages; ///< by package key, first seen first
};

void sortByNodeName(NodeClassList& nodes)
{
    // Names are compared in lower case, so "Blur" and "blur" tie and keep the order they had in
    // the list.
    std::stable_sort(nodes.begin(), nodes.end(), [](const NodeClassPtr& a, const NodeClassPtr& b) {
        return codePointLess(a->nodeName().toLower(), b->nodeName().toLower());
    });
}

// The row icons are drawn from vector images of our own, so they look the same on every machine
// whatever fonts it has: a folder for a category, a box for a package, a diamond for a node.
constexpr const char* kCategorySvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)"
    R"(<path d="M1.5 3.5h4.5l1.5 1.5h7v8.5h-13z" fill="#e8b84a" stroke="#9c7118" stroke-linejoin="round"/>)"
    R"(<path d="M1.5 6.5h13" stroke="#9c7118"/></svg>)";
constexpr const char* kPackageSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)"
    R"(<path d="M8 1.5l6 3v7l-6 3-6-3v-7z" fill="#c9975b" stroke="#74522a" stroke-linejoin="round"/>)"
    R"(<path d="M2 4.5l6 3 6-3M8 7.5v7" fill="none" stroke="#74522a" stroke-linejoin="round"/></svg>)";
constexpr const char* kNodeSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)"
    R"(<path d="M8 3l5 5-5 5-5-5z" fill="#4a90d9" stroke="#2a5f9e" stroke-linejoin="round"/></svg>)";

QIcon svgIcon(const char* svg)
{
    QSvgRenderer renderer{QByteArray(svg)};
    QIcon icon;
    for (int side : {16, 24, 32, 48}) {
        QPixmap pixmap(side, side);
        // A new QPixmap has undefined content, and the drawings leave part of the square
        // uncovered, so it is cleared first.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        // Painting has to end before the pixmap is copied into the icon; a pixmap should not be
        // copied while a painter is active on it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Made once per rebuild of the tree, so the drawings are not rendered again for each row. The rows
// get QIcon copies, which share their data.
struct ExplorerIcons {
    QIcon category = svgIcon(kCategorySvg);
    QIcon package = svgIcon(kPackageSvg);
    QIcon node = svgIcon(kNodeSvg);
};

QTreeWidgetItem* nodeRow(const NodeClass& nodeClass, const theming::ExplorerColors& colors, const ExplorerIcons& icons)
{
    auto* row = new QTreeWidgetItem();
    row->setIcon(0, icons.node);
    row->setText(0, nodeClass.nodeName());
    row->setForeground(0, colors.nodeFg);
    // The stored class name is what marks a row as a node row; styleNodesTreeItems tells it from
    // category and package rows by this.
    row->setData(0, Qt::UserRole, nodeClass.className());
    return row;
}

// `search` must already be in lower case, since only the row's text is lowered here. A package
// row's text includes its node count, so a search for "12" also finds "Tools (12)".
bool rowMatches(const QTreeWidgetItem* row, const QString& search)
{
    return row->text(0).toLower().contains(search);
}

} // namespace

QString Plexora::nodeCategory(const NodeClass& nodeClass) const
{
    // Without a manager the rules stay empty and the fixed table decides. The rules are plain
    // strings, so the lock can go once they are read; the lookup takes it again itself when it
    // calls into Python.
    std::vector<CategoryRule> rules;
    if (m_autoWrapperManager) {
        py::gil_scoped_acquire gil;
        rules = categoryRules(m_autoWrapperManager->configs());
    }
    return ui::nodeCategory(nodeClass.identifier(), rules);
}

int Plexora::nodeListLength() const
{
    return static_cast<int>(m_nodeList.size());
}

QString Plexora::steadyStatus() const
{
    QString text = isAsyncLoading()
        ? QStringLiteral("Loading additional nodes... (%1 nodes already available)").arg(nodeListLength())
        : QStringLiteral("\u2713 Ready - %1 nodes available").arg(nodeListLength());
    // Without a graph there are no placeholders to ask about, and the text ends after the node
    // count.
    const QString missing = m_graph ? nodegraph::describeMissingTypes(m_graph->placeholder_nodes()) : QString();
    if (!missing.isEmpty())
        text += QStringLiteral(" | ") + missing;
    return text;
}

// Works in two passes: the first groups the node list by category and package key, the second
// sorts the groups and builds the rows from them. The filter is emptied together with the tree,
// because the new rows all start visible and an old search text would not match what is shown.
void Plexora::updateNodeExplorer()
{
    if (!m_nodesTree || !m_nodeFilter) {
        log::warning("Node explorer widgets not initialized yet");
        return;
    }
    m_nodesTree->clear();
    m_nodeFilter->clear();

    std::vector<CategoryRule> rules;
    std::vector<CategoryGroup> categories;
    {
        // Held over the whole grouping loop, since reading the settings needs it and so do the
        // case conversions made while naming categories and packages.
        py::gil_scoped_acquire gil;
        if (m_autoWrapperManager)
            rules = categoryRules(m_autoWrapperManager->configs());
        for (const NodeClassPtr& nodeClass : m_nodeList) {
            if (nodeClass->className() == kHiddenClass)
                continue;
            const QString category = ui::nodeCategory(nodeClass->identifier(), rules);
            const QString key = packageKey(nodeClass->identifier());
            auto group = std::find_if(categories.begin(), categories.end(),
                                      [&](const CategoryGroup& c) { return c.name == category; });
            if (group == categories.end()) {
                categories.push_back({category, {}});
                // Looked up again because push_back may have moved the elements, which would leave
                // the old iterator invalid.
                group = std::prev(categories.end());
            }
            auto package = std::find_if(group->packages.begin(), group->packages.end(),
                                        [&](const auto& p) { return p.first == key; });
            if (package == group->packages.end()) {
                group->packages.push_back({key, PackageGroup{formatPackageName(key), {}}});
                package = std::prev(group->packages.end());
            }
            package->second.nodes.push_back(nodeClass);
        }
    }

    // styleNodesTreeItems picks the theme in the same way, so freshly built rows and recoloured
    // ones agree.
    const QString theme = m_theming.isEmpty() ? theming::resolveThemeId(this, appContext()) : m_theming;
    const theming::ExplorerColors colors = theming::explorerColors(theme);
    // Case counts here, unlike in sortByNodeName: a category "Zoo" comes before "audio".
    std::stable_sort(categories.begin(), categories.end(),
                     [](const CategoryGroup& a, const CategoryGroup& b) { return codePointLess(a.name, b.name); });

    const ExplorerIcons icons;
    std::vector<QTreeWidgetItem*> extensionPackageRows;
    for (CategoryGroup& category : categories) {
        auto* categoryRow = new QTreeWidgetItem();
        // A new item carries no font of its own, so this starts from the application's default
        // font, and the category ends up one point larger than that.
        QFont categoryFont = categoryRow->font(0);
        categoryFont.setBold(true);
        categoryFont.setPointSize(categoryFont.pointSize() + 1);
        categoryRow->setFont(0, categoryFont);
        categoryRow->setIcon(0, icons.category);
        categoryRow->setText(0, category.name);
        categoryRow->setBackground(0, colors.categoryBg);
        categoryRow->setForeground(0, colors.categoryFg);
        m_nodesTree->addTopLevelItem(categoryRow);

        std::stable_sort(category.packages.begin(), category.packages.end(), [](const auto& a, const auto& b) {
            return codePointLess(a.second.displayName, b.second.displayName);
        });
        const bool anyLarge = std::any_of(category.packages.begin(), category.packages.end(), [](const auto& p) {
            return p.second.nodes.size() > std::size_t(kMaxUnsplitPackageSize);
        });
        // Extension APIs are split by package whatever their size, and Basic Nodes are not split
        // at all. Another category is split when it has several packages or one with more than 5
        // nodes: a single package of 5 is listed flat, a single package of 6 gets its own row, and
        // two packages of one node each get two rows.
        const bool split = category.name == kExtensionCategory
                           || (category.name != kBasicCategory && (category.packages.size() > 1 || anyLarge));
        if (split) {
            for (auto& [key, package] : category.packages) {
                auto* packageRow = new QTreeWidgetItem();
                QFont packageFont = packageRow->font(0);
                packageFont.setBold(true);
                packageRow->setFont(0, packageFont);
                packageRow->setIcon(0, icons.package);
                packageRow->setText(0, package.displayName + QStringLiteral(" (%1)").arg(package.nodes.size()));
                packageRow->setBackground(0, colors.packageBg);
                packageRow->setForeground(0, colors.packageFg);
                categoryRow->addChild(packageRow);
                sortByNodeName(package.nodes);
                for (const NodeClassPtr& nodeClass : package.nodes)
                    packageRow->addChild(nodeRow(*nodeClass, colors, icons));
                if (category.name == kExtensionCategory)
                    extensionPackageRows.push_back(packageRow);
            }
        } else {
            // The packages are merged in display-name order and then sorted as one list, so nodes
            // with equal names stay in the order of their packages.
            NodeClassList nodes;
            for (const auto& [key, package] : category.packages)
                nodes.insert(nodes.end(), package.nodes.begin(), package.nodes.end());
            sortByNodeName(nodes);
            for (const NodeClassPtr& nodeClass : nodes)
                categoryRow->addChild(nodeRow(*nodeClass, colors, icons));
        }
    }
    // Depth 0 opens the categories alone. Package rows stay closed, except those of the extension
    // category, which were collected above and are opened next.
    m_nodesTree->expandToDepth(0);
    for (QTreeWidgetItem* row : extensionPackageRows)
        row->setExpanded(true);
    processPendingEvents();
}

// Recolours the rows in place instead of rebuilding the tree, so the filter, the hidden rows and
// the expansion stay as they are.
void Plexora::styleNodesTreeItems()
{
    if (!m_nodesTree)
        return;
    const QString theme = m_theming.isEmpty() ? theming::resolveThemeId(this, appContext()) : m_theming;
    const theming::ExplorerColors colors = theming::explorerColors(theme);
    // A std::function, because the lambda has to call itself for the child rows.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* row) {
        // The stored class name is tested before the parent: a node row in an unsplit category
        // also has a parent and would otherwise get the package colours.
        if (!row->data(0, Qt::UserRole).toString().isEmpty()) {
            row->setForeground(0, colors.nodeFg);
            // The empty brush takes away any row background, which matches nodeRow, where none is
            // set.
            row->setBackground(0, QBrush());
        } else if (!row->parent()) {
            row->setBackground(0, colors.categoryBg);
            row->setForeground(0, colors.categoryFg);
        } else {
            row->setBackground(0, colors.packageBg);
            row->setForeground(0, colors.packageFg);
        }
        for (int i = 0; i < row->childCount(); ++i)
            walk(row->child(i));
    };
    for (int i = 0; i < m_nodesTree->topLevelItemCount(); ++i)
        walk(m_nodesTree->topLevelItem(i));
}

// Visibility is worked out from the leaves up. A match on a category shows everything below it, a
// match on a package shows its nodes, and a match on a node shows that node with the rows above
// it. Rows that become visible through a search are opened, and clearing the search does not close
// them again.
void Plexora::onFilterChanged(const QString& text)
{
    if (!m_nodesTree)
        return;
    const QString search = text.toLower().trimmed();
    // The text is trimmed first, so one made of spaces counts as no filter and brings back all
    // three levels of rows.
    if (search.isEmpty()) {
        for (int i = 0; i < m_nodesTree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* category = m_nodesTree->topLevelItem(i);
            category->setHidden(false);
            for (int j = 0; j < category->childCount(); ++j) {
                QTreeWidgetItem* child = category->child(j);
                child->setHidden(false);
                for (int k = 0; k < child->childCount(); ++k)
                    child->child(k)->setHidden(false);
            }
        }
        return;
    }
    for (int i = 0; i < m_nodesTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* category = m_nodesTree->topLevelItem(i);
        const bool categoryMatches = rowMatches(category, search);
        bool anyVisible = false;
        for (int j = 0; j < category->childCount(); ++j) {
            QTreeWidgetItem* child = category->child(j);
            const bool childMatches = rowMatches(child, search);
            // A row with children is a package. A node placed directly under an unsplit category
            // has none and is handled in the else branch.
            if (child->childCount() > 0) {
                bool packageVisible = false;
                for (int k = 0; k < child->childCount(); ++k) {
                    QTreeWidgetItem* node = child->child(k);
                    // Searching "opencv" matches the category "Image Processing (OpenCV)", so its
                    // nodes all show even if none has the word in its own name.
                    const bool visible = rowMatches(node, search) || childMatches || categoryMatches;
                    node->setHidden(!visible);
                    packageVisible = packageVisible || visible;
                }
                child->setHidden(!packageVisible);
                if (packageVisible)
                    child->setExpanded(true);
                anyVisible = anyVisible || packageVisible;
            } else {
                const bool visible = childMatches || categoryMatches;
                child->setHidden(!visible);
                anyVisible = anyVisible || visible;
            }
        }
        // The category's own match needs no test here, because it has already made its children
        // visible.
        category->setHidden(!anyVisible);
        if (anyVisible)
            category->setExpanded(true);
    }
}

// Searches the list from the front, so of several classes with the same name the first is
// returned. An empty name gives null without a search.
NodeClassPtr Plexora::findNodeClass(const QString& className) const
{
    if (className.isEmpty())
        return nullptr;
    for (const NodeClassPtr& nodeClass : m_nodeList)
        if (nodeClass->className() == className)
            return nodeClass;
    return nullptr;
}

} // namespace plexora::ui
