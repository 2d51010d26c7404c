// The node fit fixture: function node classes, node shots and the layout check.

#include "node_fit_fixture.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/port_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGraphicsSimpleTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

#include <vector>

namespace window_test {

using nodegraph::BaseNode;
using nodegraph::NodeItem;

namespace {

// Joins the node classes of three binders into `function_classes`, the name that `SetUp` reads
// back from `ns` once this has run.
constexpr const char* kFunctionClasses = R"(
from orvane_ext_plexora.core.library_binder import LibraryBinder
function_classes = []
for module, label, patterns in (("cv2", "cv2.functions", ["^imread$", "^threshold$"]),
                                ("numpy", "numpy.functions", ["^linspace$"]),
                                ("scipy.ndimage", "scipy.ndimage.functions", ["^gaussian_filter$"])):
    function_classes += LibraryBinder(module, label, patterns, [], 10, None).get_node_classes()
)";

/// One thing drawn in a node, in the node's coordinates.
struct Part {
    QString what;
    QRectF rect;
};

// Formats a part for the fault messages: a badge at (4, 6), 10 wide and 12 high, reads "badge [4,6
// 10x12]".
QString describe(const Part& part)
{
    const QRectF r = part.rect;
    return QStringLiteral("%1 [%2,%3 %4x%5]").arg(part.what).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

/// The room a line edit gives its text: its contents rectangle inside frame, padding and the
/// edit's own text margins.
int lineEditRoom(const QLineEdit& edit)
{
    // The option is filled by hand because QLineEdit's own `initStyleOption` is protected. It has
    // to match how the edit sets itself up, or the style answers for another frame.
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.contentsRect();
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QMargins margins = edit.textMargins();
    constexpr int kCursorMargin = 2; // QLineEdit keeps two pixels on each side of its text
    // For contents 100 wide and text margins of 3 on each side, 100 - 3 - 3 - 4 leaves 90 pixels
    // for text.
    return contents.width() - margins.left() - margins.right() - 2 * kCursorMargin;
}

int comboRoom(const QComboBox& combo)
{
    // The style is asked for the edit field alone, so the arrow's share of the combo does not
    // count as room for text.
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.currentText = combo.currentText();
    return combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo).width();
}

/// Texts a user cannot read in full inside one embedded widget.
QStringList cutTexts(const nodegraph::NodeBaseWidget& embedded)
{
    QStringList cut;
    // An embedded widget without a frame has nothing to measure and yields an empty list.
    QWidget* frame = embedded.widget();
    if (!frame)
        return cut;
    // `isVisibleTo(frame)` ignores whether the frame itself is on screen, so texts are also
    // measured in a window that was never shown. A text that needs exactly the room it has passes.
    auto check = [&](const QWidget* widget, const QString& text, int needed, int room) {
        if (widget->isVisibleTo(frame) && !text.isEmpty() && needed > room)
            cut << QStringLiteral("%1 \"%2\" needs %3, has %4").arg(QString::fromLatin1(widget->metaObject()->className()), text)
                       .arg(needed).arg(room);
    };
    // `findChildren` does not return the frame itself, so its title is checked here, before the
    // loop.
    if (auto* box = qobject_cast<QGroupBox*>(frame))
        check(box, box->title(), box->fontMetrics().horizontalAdvance(box->title()), box->width());
    for (QWidget* child : frame->findChildren<QWidget*>()) {
        if (auto* edit = qobject_cast<QLineEdit*>(child)) {
            // A text too long for any node is shown from its start, with the whole text as tooltip.
            const QString text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
            // An edit is exempt only if both conditions hold: with the full text as tooltip but
            // the cursor at position 5, it is still measured.
            if (edit->toolTip() != text || edit->cursorPosition() != 0)
                check(edit, text, edit->fontMetrics().horizontalAdvance(text), lineEditRoom(*edit));
        } else if (auto* combo = qobject_cast<QComboBox*>(child)) {
            check(combo, combo->currentText(), combo->fontMetrics().horizontalAdvance(combo->currentText()),
                  comboRoom(*combo));
        } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            // Buttons and labels are compared by size hint, which also covers the padding around
            // the text. Labels that wrap are left out below, since they can continue on another
            // line.
            check(button, button->text(), button->sizeHint().width(), button->width());
        } else if (auto* label = qobject_cast<QLabel*>(child); label && !label->wordWrap()) {
            check(label, label->text(), label->sizeHint().width(), label->width());
        }
    }
    return cut;
}

/// Every visible part of a node that must keep clear of the others: title, badges, ports, port
/// labels and embedded widgets.
std::vector<Part> partsOf(const NodeItem& item)
{
    std::vector<Part> parts;
    // The rectangle comes out in the coordinates of the child's parent. That equals the node's
    // coordinates only while the parent, such as the details item, sits in the node without an
    // offset or scale.
    auto add = [&](const QString& what, const QGraphicsItem* child) {
        if (child && child->isVisibleTo(&item))
            parts.push_back({what, child->mapRectToParent(child->boundingRect())});
    };
    // A port draws a dot in the middle of its square (a little larger under the pointer).
    auto addPort = [&](const nodegraph::PortItem* port) {
        if (!port->isVisibleTo(&item))
            return;
        // The bounding rectangle only supplies the centre; the part's size comes from `SIZE`. If
        // that were 20, the part would be a 12 by 12 square.
        const double dot = nodegraph::PortEnum::SIZE * 0.6;
        QRectF rect(0, 0, dot, dot);
        rect.moveCenter(port->mapRectToParent(port->boundingRect()).center());
        parts.push_back({QStringLiteral("port ") + port->name(), rect});
    };
    add(QStringLiteral("title \"%1\"").arg(item.textItem()->text()), item.textItem());
    for (const auto* side : {&item.inputItems(), &item.outputItems()}) {
        for (const auto& [port, label] : *side) {
            addPort(port);
            if (label)
                add(QStringLiteral("label \"%1\"").arg(label->text()), label);
        }
    }
    for (const auto& [name, widget] : item.widgets())
        add(QStringLiteral("widget ") + name, widget);
    // Badges lie among the node's details, hidden with them far out.
    for (QGraphicsItem* child : item.childItems() + item.detailsItem()->childItems()) {
        // Leaves out the containers and the kinds of item already added above, so that no part is
        // listed twice and then reported as overlapping itself. The icon item is skipped here too
        // and so takes no part in the check. Whatever remains counts as a badge.
        const bool known = child == item.textItem() || child == item.textsItem() || child == item.widgetsItem()
            || child == item.detailsItem() || child == item.iconItem()
            || dynamic_cast<nodegraph::PortItem*>(child) || dynamic_cast<nodegraph::NodeBaseWidget*>(child)
            || child->type() == QGraphicsSimpleTextItem::Type;
        if (!known)
            add(QStringLiteral("badge"), child);
    }
    return parts;
}

} // namespace

// Returns one line per fault, and an empty list when the node passes. The parts are measured once,
// so the view must be laid out before the call.
QStringList layoutFaults(const NodeItem& item)
{
    QStringList faults;
    const std::vector<Part> parts = partsOf(item);
    const QRectF body = item.boundingRect();
    // Touching edges is fine: rectangles must overlap by more than half a unit to count.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Starting at `i + 1` compares each pair once and no part with itself.
        for (std::size_t j = i + 1; j < parts.size(); ++j) {
            const QRectF overlap = parts[i].rect.intersected(parts[j].rect);
            // Both sides must exceed the limit: an overlap 20 wide but 0.4 high is ignored.
            if (overlap.width() > 0.5 && overlap.height() > 0.5)
                faults << describe(parts[i]) + QStringLiteral(" overlaps ") + describe(parts[j]);
        }
        // Ports may reach past the body, and they are recognised by the "port " prefix that
        // `partsOf` gives them, so the two must stay in step. For other parts, a body ending at
        // 160 accepts a right edge at 160.4 and reports one at 160.6.
        if (!parts[i].what.startsWith(QLatin1String("port ")) && !body.adjusted(-0.5, -0.5, 0.5, 0.5).contains(parts[i].rect))
            faults << describe(parts[i]) + QStringLiteral(" sticks out of the node");
    }
    for (const auto& [name, widget] : item.widgets())
        if (widget->isVisibleTo(&item))
            for (const QString& cut : cutTexts(*widget))
                faults << QStringLiteral("widget %1: %2").arg(name, cut);
    return faults;
}

QLineEdit* makeLineEditOf(BaseNode* node, const QString& widget)
{
    // Null means either that the node has no widget of this name or that what `make` returned is
    // not a line edit.
    nodegraph::NodeBaseWidget* found = node->view()->get_widget(widget);
    return found ? qobject_cast<QLineEdit*>(found->make()) : nullptr;
}

void NodeFitTest::SetUp()
{
    HostWindowTest::SetUp();
    // The base `SetUp` must come first, as it creates the window. The script then has to run
    // before its `function_classes` is looked up.
    run(kFunctionClasses);
    window->addNodeClasses(ns["function_classes"]);
}

QStringList NodeFitTest::kinds() const
{
    // Read from the window's own list, so it includes the classes added in `SetUp`.
    QStringList types;
    for (const auto& nodeClass : window->nodeList())
        types << nodeClass->typeString();
    return types;
}

void NodeFitTest::shoot(const NodeItem& item, const QString& theme, const QString& type)
{
    const QByteArray dir = qgetenv("PLEXORA_NODE_SHOTS");
    // Without the variable the function returns before it touches the view, so ordinary runs keep
    // their scroll position.
    if (dir.isEmpty())
        return;
    nodegraph::NodeViewer* viewer = window->graph()->viewer();
    // `grab` pictures only what the viewer shows, so the node is centred first and pending events
    // are handled before the area is computed.
    viewer->centerOn(item.sceneBoundingRect().center());
    QApplication::processEvents();
    // The margin of 12 is in scene units and is added before mapping, so it scales with the zoom.
    const QRect area = viewer->mapFromScene(item.sceneBoundingRect().adjusted(-12, -12, 12, 12)).boundingRect();
    // A slash in the type would otherwise act as a folder separator: theme "dark" and type "a/b"
    // give "dark_a_b.png".
    const QString file = QStringLiteral("%1_%2.png").arg(theme, QString(type).replace(QLatin1Char('/'), QLatin1Char('_')));
    viewer->grab(area).save(QDir(QString::fromLocal8Bit(dir)).filePath(file), "PNG", 0);
}

} // namespace window_test
