// Adjustments of the embedded node widgets: their frame and title, their look, the multi-line
// text widget and the kind argument of add_text_input.

#include "core/canvas_patches/patch_list.hpp"
#include "core/canvas_patches/style_sheet.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/constants.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/widgets/node_button.hpp"
#include "nodegraph/widgets/node_check_box.hpp"
#include "nodegraph/widgets/node_group_box.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"
#include "nodegraph/widgets/node_spin_box.hpp"
#include "nodegraph/widgets/node_text_edit.hpp"

#include "support/guard.hpp"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace plexora::canvas::patches {

namespace {

const char* const kStyleMark = "_plx_style_patched";

/// Widest a single-line input grows to show its whole text, in pixels.
constexpr int kMaxFittedLineWidth = 320;

/// A node's single-line input: wide enough for the text it shows (its value, else its placeholder)
/// up to kMaxFittedLineWidth. A text that still does not fit is shown from its start and carries
/// itself as tooltip.
class FittedLineEdit : public QLineEdit {
public:
    explicit FittedLineEdit(QWidget* parent)
        : QLineEdit(parent)
    {
        QObject::connect(this, &QLineEdit::textChanged, this, [this] { updateOverflowTip(); });
    }

    QSize sizeHint() const override
    {
        QSize hint = QLineEdit::sizeHint();
        hint.setWidth(std::max(hint.width(), std::min(neededWidth(), kMaxFittedLineWidth)));
        return hint;
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QLineEdit::resizeEvent(event);
        updateOverflowTip();
    }

private:
    QString shownText() const { return text().isEmpty() ? placeholderText() : text(); }

    /// The widget width that shows the whole text: the text, QLineEdit's two pixels on each side
    /// of it, the text margins, and what frame and padding take from the widget.
    int neededWidth() const
    {
        QStyleOptionFrame option;
        initStyleOption(&option);
        const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
        const int inset = option.rect.width() - contents.width();
        const QMargins margins = textMargins();
        return fontMetrics().horizontalAdvance(shownText()) + 4 + margins.left() + margins.right() + inset + 1;
    }

    void updateOverflowTip()
    {
        const bool overflows = !text().isEmpty() && neededWidth() > width();
        if (overflows && !hasFocus())
            setCursorPosition(0);
        setToolTip(overflows ? text() : QString());
    }
};

/// The sheet of a text-like input; each selector's text is made once and shared by every widget.
const QString& textInputSheet(const QString& selector)
{
    static QHash<QString, QString> sheets;
    auto it = sheets.find(selector);
    if (it == sheets.end())
        it = sheets.insert(selector, dictToStylesheet(textInputStyle(selector, backgroundRgb(), borderColorRgb())));
    return *it;
}

void buildLineEdit(nodegraph::NodeLineEdit& widget, const nodegraph::NodeLineEdit::Args& args)
{
    // Made inside its frame: moving a styled input into the frame later would restyle it.
    auto* edit = new FittedLineEdit(widget.groupBox());
    edit->setText(args.text);
    edit->setPlaceholderText(args.placeholderText);
    edit->setStyleSheet(textInputSheet(QStringLiteral("QLineEdit")));
    edit->setAlignment(Qt::AlignCenter);
    // Announce when editing finishes (Enter or focus loss), not on every keystroke.
    QObject::connect(edit, &QLineEdit::editingFinished, &widget, &nodegraph::NodeBaseWidget::on_value_changed);
    edit->clearFocus();
    widget.set_custom_widget(edit);
    setExpandingWidth(&widget);
}

void buildSpinBox(nodegraph::NodeSpinBox& widget, const nodegraph::NodeSpinBox::Args& args)
{
    QAbstractSpinBox* box = nullptr;
    if (args.isDouble) {
        auto* spin = new QDoubleSpinBox(widget.groupBox());
        spin->setRange(args.minValue, args.maxValue);
        spin->setValue(args.value);
        box = spin;
    } else {
        auto* spin = new QSpinBox(widget.groupBox());
        spin->setRange(static_cast<int>(args.minValue), static_cast<int>(args.maxValue));
        spin->setValue(static_cast<int>(args.value));
        box = spin;
    }
    // Both kinds share the "QSpinBox" block.
    box->setStyleSheet(textInputSheet(QStringLiteral("QSpinBox")));
    box->setAlignment(Qt::AlignCenter);
    QObject::connect(box, &QAbstractSpinBox::editingFinished, &widget, &nodegraph::NodeBaseWidget::on_value_changed);
    box->clearFocus();
    widget.set_custom_widget(box);
    setExpandingWidth(&widget);
}

void buildCheckBox(nodegraph::NodeCheckBox& widget, const nodegraph::NodeCheckBox::Args& args)
{
    auto* check = new QCheckBox(args.text, widget.groupBox());
    static const QString sheet = dictToStylesheet(checkBoxStyle(backgroundRgb()));
    check->setStyleSheet(sheet);
    if (args.state)
        check->setChecked(true);
    check->setMinimumWidth(80);
    QFont font = check->font();
    font.setPointSize(10);
    check->setFont(font);
    QObject::connect(check, &QCheckBox::stateChanged, &widget, &nodegraph::NodeBaseWidget::on_value_changed);
    widget.set_custom_widget(check);
    setExpandingWidth(&widget);
}

void buildTextEdit(nodegraph::NodeTextEdit& widget, const nodegraph::NodeTextEdit::Args& args)
{
    auto* edit = new QTextEdit(widget.groupBox());
    // Texts come from sessions and user input: always plain text, never markup.
    edit->setAcceptRichText(false);
    edit->setPlainText(args.text);
    if (!args.placeholderText.isEmpty())
        edit->setPlaceholderText(args.placeholderText);
    edit->setStyleSheet(textInputSheet(QStringLiteral("QTextEdit")));
    // Every change of the text is announced; the initial text above is not.
    QObject::connect(edit, &QTextEdit::textChanged, &widget, &nodegraph::NodeBaseWidget::on_value_changed);
    edit->clearFocus();
    widget.set_custom_widget(edit);
    setExpandingWidth(&widget);
    widget.groupBox()->setMinimumHeight(72);
}

/// The frame's sheet for a title alignment, with or without a title; each text is made once.
const QString& groupBoxSheet(const QString& align, bool titled)
{
    static QHash<QString, QString> sheets;
    const QString key = align + (titled ? QStringLiteral("|titled") : QStringLiteral("|bare"));
    auto it = sheets.find(key);
    if (it == sheets.end())
        it = sheets.insert(key, dictToStylesheet(groupBoxStyle(align, titled, backgroundRgb())));
    return *it;
}

bool isSingleLineKind(const QString& type)
{
    const QString kind = type.isEmpty() ? QStringLiteral("line") : type.toLower();
    return kind == QLatin1String("line") || kind == QLatin1String("qlinedit") || kind.isEmpty();
}

nodegraph::NodeBaseWidget* addMultiLineInput(nodegraph::BaseNode& node, const nodegraph::TextInputArgs& args)
{
    node.create_property(args.name, nodegraph::fromQString(args.text), nodegraph::NodePropWidgetEnum::QTEXT_EDIT,
                         args.tooltip, args.tab);
    nodegraph::NodeItem* view = node.view();
    if (!view)
        return nullptr;
    auto* widget = new nodegraph::NodeTextEdit(view, args.name, args.label, args.text, args.placeholder_text);
    widget->setToolTip(args.tooltip);
    QObject::connect(widget, &nodegraph::NodeBaseWidget::value_changed, widget,
                     [&node](const QString& name, const QVariant& value) {
                         guarded("NodeTextEdit value_changed",
                                 [&] { node.set_property(name, nodegraph::fromVariant(value)); });
                     });
    view->add_widget(widget);
    view->draw_node();
    return nullptr;
}

} // namespace

void nodeGroupBox()
{
    auto& hooks = nodegraph::NodeGroupBox::hooks();
    if (hooks.setTitleAlign.hasMark(kStyleMark))
        return;
    hooks.init.replace([](nodegraph::NodeGroupBox& box, const QString& label) {
        auto* layout = new QVBoxLayout(&box);
        layout->setSpacing(0);
        box.setTitle(label);
    });
    hooks.setTitle.replace([](nodegraph::NodeGroupBox& box, const QString& text) {
        if (QLayout* layout = box.layout())
            layout->setContentsMargins(0, text.isEmpty() ? 0 : 2, 0, 0);
        box.setQtTitle(text);
    });
    hooks.setTitleAlign.replace([](nodegraph::NodeGroupBox& box, const QString& align) {
        // Every layout pass of the node aligns its frames again; setting even the same sheet
        // restyles the frame and its input, so only a changed sheet is set.
        const QString& sheet = groupBoxSheet(align, !box.title().isEmpty());
        if (box.styleSheet() != sheet)
            box.setStyleSheet(sheet);
    });
    hooks.setTitleAlign.setMark(kStyleMark);
}

void embeddedWidgetStyles()
{
    auto& lineEdit = nodegraph::NodeLineEdit::hooks().build;
    // The line edit carries the mark of the whole adjustment; it is set once every class is done.
    if (lineEdit.hasMark(kStyleMark))
        return;
    if (!lineEdit.hasMark("_plx_line_edit_styled")) {
        lineEdit.replace(&buildLineEdit);
        lineEdit.setMark("_plx_line_edit_styled");
    }
    auto& spinBox = nodegraph::NodeSpinBox::hooks().build;
    if (!spinBox.hasMark(kStyleMark)) {
        spinBox.replace(&buildSpinBox);
        spinBox.setMark(kStyleMark);
    }
    auto& button = nodegraph::NodeButton::hooks().build;
    if (!button.hasMark(kStyleMark)) {
        installHook(button, [](const auto& previous, nodegraph::NodeButton& widget,
                               const nodegraph::NodeButton::Args& args) {
            previous(widget, args);
            // Translucent colours of the framework's button become nearly opaque.
            if (QPushButton* inner = widget.button())
                inner->setStyleSheet(inner->styleSheet().replace(QStringLiteral(",150)"), QStringLiteral(",230)")));
        });
        button.setMark(kStyleMark);
    }
    auto& checkBox = nodegraph::NodeCheckBox::hooks().build;
    if (!checkBox.hasMark(kStyleMark)) {
        checkBox.replace(&buildCheckBox);
        checkBox.setMark(kStyleMark);
    }
    lineEdit.setMark(kStyleMark);
}

void nodeTextEdit()
{
    auto& build = nodegraph::NodeTextEdit::hooks().build;
    if (build.hasMark("_plx_compat"))
        return;
    build.replace(&buildTextEdit);
    build.setMark("_plx_compat");
}

void addTextInput()
{
    auto& slot = nodegraph::BaseNode::hooks().addTextInput;
    if (slot.hasMark("_plx_type_patched"))
        return;
    installHook(slot, [](const auto& previous, nodegraph::BaseNode& node, const nodegraph::TextInputArgs& args) {
        if (isSingleLineKind(args.type)) {
            nodegraph::TextInputArgs single = args;
            single.type.clear();
            return previous(node, single);
        }
        return addMultiLineInput(node, args);
    });
    slot.setMark("_plx_type_patched");
}

} // namespace plexora::canvas::patches
