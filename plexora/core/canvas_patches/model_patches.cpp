// Adjustments of the node model and node class: the border colour, the default text colour, the
// "info" property, tolerant property setting, and the two hooks that come from sibling modules
// (auto-layout and the influence outline).

// Python first: its headers use a name that Qt defines as a macro.
#include "support/gil.hpp"
#include "support/log.hpp"
#include "support/py_convert.hpp"

#include "core/canvas_patches/info_property.hpp"
#include "core/canvas_patches/patch_list.hpp"
#include "core/upstream_glow/paint_hook_abi.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/constants.hpp"
#include "nodegraph/node_model.hpp"
#include "nodegraph/view/node_item.hpp"

#include <stdexcept>

namespace py = pybind11;

namespace plexora::canvas::patches {

namespace {

// Compared exactly in defaultTextColor, alpha included.
const nodegraph::Rgba kDimText{255, 255, 255, 180};

// The caller must hold the GIL, as autoLayout and influenceHighlightPaint do. A failed import
// throws out of the calling adjustment.
py::module_ importSibling(const char* name)
{
    if (!pythonAvailable())
        throw std::runtime_error(std::string("No module named 'orvane_ext_plexora.core.") + name
                                 + "' (no interpreter)");
    return py::module_::import((std::string("orvane_ext_plexora.core.") + name).c_str());
}

/// Python's repr of a text, for log messages that show a quoted name.
std::string quoted(const QString& text)
{
    // Without an interpreter, or when the Python call throws, the text is put between plain quotes
    // with nothing escaped.
    if (pythonAvailable()) {
        try {
            py::gil_scoped_acquire gil;
            return pyRepr(py::str(text.toStdString()));
        } catch (...) {
        }
    }
    return "'" + text.toStdString() + "'";
}

// Tries up to three steps: set the property if the model already has it, else create it, and if
// creating throws, set it after all. Errors are swallowed at each step, so a caller such as the
// node's init hook is never interrupted, but it is not told of a failure either.
void ensureInfoProperty(nodegraph::BaseNode& node, const QString& value)
{
    try {
        if (node.model().is_custom_property(kInfo)) {
            node.set_property(kInfo, nodegraph::fromQString(value));
            return;
        }
    } catch (...) {
    }
    try {
        node.create_property(kInfo, nodegraph::fromQString(value), nodegraph::NodePropWidgetEnum::QTEXT_EDIT,
                             kInfoTooltip, QStringLiteral("Info"));
    } catch (...) {
        try {
            node.set_property(kInfo, nodegraph::fromQString(value));
        } catch (...) {
        }
    }
}

// A text is returned as it is; null, false and zero count as no information; anything else is
// shown in its dumped form, so 42 reads "42". A failed read also gives an empty text, since this
// serves as a plain getter.
QString infoText(const nodegraph::BaseNode& node)
{
    try {
        const nodegraph::PropertyValue value = node.get_property(kInfo);
        if (value.is_string())
            return nodegraph::toQString(value);
        if (value.is_null() || value == false || value == 0)
            return {};
        return QString::fromStdString(value.dump());
    } catch (...) {
        return {};
    }
}

} // namespace

// Has no effect at run time; its one check is done when compiling.
void viewerEnum()
{
    // The framework defines ViewerEnum::ITEM_BORDER_COLOR itself; the existing colour stays.
    static_assert(nodegraph::ViewerEnum::ITEM_BORDER_COLOR.a >= 0, "the border colour is defined");
}

void defaultTextColor()
{
    auto& slot = nodegraph::NodeModel::hooks().init;
    if (slot.hasMark("_plx_text_color_patched"))
        return;
    installHook(slot, [](const auto& previous, nodegraph::NodeModel& model) {
        // Runs first so that the colour set by the replaced behaviour is there to compare.
        previous(model);
        try {
            // Only a model still at exactly 255, 255, 255, 180 is raised to alpha 250; any other
            // colour is kept.
            if (model.text_color() == kDimText)
                model.setPropertyBuiltin(QStringLiteral("text_color"), nodegraph::PropertyValue::array({255, 255, 255, 250}));
        } catch (...) {
        }
    });
    // Set only after the install, so an exception on the way leaves the slot unmarked and a later
    // call can try again.
    slot.setMark("_plx_text_color_patched");
}

// Each of the three slots has its own mark, so a call after a partial install skips the finished
// ones and goes on with the rest.
void baseNodeInfo()
{
    auto& hooks = nodegraph::BaseNode::hooks();
    if (!hooks.setInfo.hasMark("_plx_compat")) {
        // The replaced behaviour is ignored here and in the getter below: both now work on the
        // "info" property, so they have to be changed together.
        installHook(hooks.setInfo, [](const auto&, nodegraph::BaseNode& node, const QString& info) {
            ensureInfoProperty(node, info);
        });
        hooks.setInfo.setMark("_plx_compat");
    }
    if (!hooks.info.hasMark("_plx_compat")) {
        installHook(hooks.info, [](const auto&, const nodegraph::BaseNode& node) { return infoText(node); });
        hooks.info.setMark("_plx_compat");
    }
    if (hooks.init.hasMark("_plx_info_init_patched"))
        return;
    installHook(hooks.init, [](const auto& previous, nodegraph::BaseNode& node) {
        // The node's own initialisation has to finish first, because the property is added to the
        // model it sets up.
        previous(node);
        ensureInfoProperty(node, QString());
    });
    hooks.init.setMark("_plx_info_init_patched");
}

// No mark is kept here; running once per process is left to the called installer.
void autoLayout()
{
    py::gil_scoped_acquire gil;
    py::module_ arrange = importSibling("canvas_arrange");
    arrange.attr("patch_nodegraph_auto_layout")();
}

// Passes a value on only if its name is already among the model's built-in or custom properties;
// otherwise it is dropped with a debug message. This holds for every set through the hook, not
// just while loading, so a property must be created before it can be set.
void unknownSessionProperties()
{
    auto& slot = nodegraph::NodeModel::hooks().setProperty;
    if (slot.hasMark("_plx_unknown_prop_patched"))
        return;
    installHook(slot, [](const auto& previous, nodegraph::NodeModel& model, const QString& name,
                         const nodegraph::PropertyValue& value) {
        const std::string key = name.toStdString();
        if (model.properties().contains(key) || model.custom_properties().contains(key)) {
            previous(model, name, value);
            return;
        }
        log::debug("Skipping unknown node property " + quoted(name) + " while loading session");
    });
    slot.setMark("_plx_unknown_prop_patched");
}

void influenceHighlightPaint()
{
    // The import and the null check come before the mark check, so a failure leaves the paint hook
    // untouched, while a repeated call imports the module again.
    glow::PaintInfluenceFn paintInfluence = nullptr;
    {
        py::gil_scoped_acquire gil;
        py::module_ glowModule = importSibling("upstream_glow");
        py::object capsule = glowModule.attr(glow::kPaintCapsuleAttribute);
        // The capsule carries an untyped pointer, so the compiler cannot check the signature: it
        // must match PaintInfluenceFn on both sides.
        paintInfluence = reinterpret_cast<glow::PaintInfluenceFn>(
            py::reinterpret_borrow<py::capsule>(capsule).get_pointer());
        if (!paintInfluence)
            throw std::runtime_error("upstream_glow offers no influence outline");
    }
    auto& slot = nodegraph::NodeItem::hooks().paint;
    if (slot.hasMark("_plx_influence_paint_patched"))
        return;
    // The pointer is captured by value because the local is gone when painting happens; each paint
    // then calls it directly, with no Python lookup.
    installHook(slot, [paintInfluence](const auto& previous, nodegraph::NodeItem& item, QPainter* painter,
                                       const QStyleOptionGraphicsItem* option, QWidget* widget) {
        // The item is drawn first so that the outline lands on top of it.
        previous(item, painter, option, widget);
        // An exception must not travel up into Qt's painting code, which is not built to handle
        // one; the outline is given up for that frame instead.
        try {
            paintInfluence(&item, painter);
        } catch (...) {
        }
    });
    slot.setMark("_plx_influence_paint_patched");
}

} // namespace plexora::canvas::patches
