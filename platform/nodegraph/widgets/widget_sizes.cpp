#include "nodegraph/widgets/widget_sizes.hpp"

#include <QApplication>
#include <QFont>
#include <QGraphicsScene>
#include <QHash>
#include <QPointer>
#include <QStyle>

#include <vector>

#include "nodegraph/view/node_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

namespace nodegraph {

namespace {

constexpr qsizetype kSizesKept = 4096;

/// A look widgets were measured in. The style is held weakly: a style deleted and another made
/// at its address is another look.
struct Look {
    QFont font;
    QPointer<QStyle> style;
    QString styleSheet;
};

/// The looks seen are a handful in a session: they are all kept.
struct Store {
    std::vector<Look> looks;
    QHash<QString, QSizeF> sizes;
};

Store& store()
{
    static Store instance;
    return instance;
}

} // namespace

QString WidgetSizes::keyOf(const NodeBaseWidget& widget, const QString& fit)
{
    const NodeItem* node = NodeItem::owning(&widget);
    const QString own = node ? widget.sizeKey() : QString();
    if (own.isEmpty())
        return {};
    const QChar separator(0x1f);
    return QString::number(lookOf(widget)) + separator + node->type_() + separator + widget.get_name() + separator
         + own + separator + fit;
}

qsizetype WidgetSizes::lookOf(const NodeBaseWidget& widget)
{
    // An embedded frame takes its font from its proxy, which takes the scene's.
    const QFont font = widget.scene() ? widget.scene()->font() : QApplication::font();
    QStyle* style = QApplication::style();
    const QString sheet = qApp ? qApp->styleSheet() : QString();
    std::vector<Look>& looks = store().looks;
    for (std::size_t i = 0; i < looks.size(); ++i) {
        if (looks[i].style == style && looks[i].font == font && looks[i].styleSheet == sheet)
            return static_cast<qsizetype>(i);
    }
    looks.push_back({font, style, sheet});
    return static_cast<qsizetype>(looks.size() - 1);
}

std::optional<QSizeF> WidgetSizes::find(const QString& key)
{
    if (key.isEmpty())
        return std::nullopt;
    const auto found = store().sizes.constFind(key);
    if (found == store().sizes.constEnd())
        return std::nullopt;
    return *found;
}

void WidgetSizes::note(const QString& key, const QSizeF& size)
{
    if (key.isEmpty())
        return;
    // The looks stay: keys made before hold their numbers.
    QHash<QString, QSizeF>& sizes = store().sizes;
    if (sizes.size() >= kSizesKept)
        sizes.clear();
    sizes.insert(key, size);
}

} // namespace nodegraph
