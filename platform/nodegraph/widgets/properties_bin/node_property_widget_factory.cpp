/*
 * Turns a widget kind into a newly made editing widget through a single stateless switch.
 */
#include "nodegraph/widgets/properties_bin/node_property_widget_factory.hpp"

#include "nodegraph/constants.hpp"
#include "nodegraph/widgets/properties_bin/property_widgets_compound.hpp"

namespace nodegraph {

PropertyWidget* NodePropertyWidgetFactory::get_widget(int widgetType) const
{
    namespace Kind = NodePropWidgetEnum;
    switch (widgetType) {
    // Widgets are made without a parent; the layout they are later added to gives them one.
    case Kind::QLABEL: return new PropLabel();
    case Kind::QLINE_EDIT: return new PropLineEdit();
    case Kind::QTEXT_EDIT: return new PropTextEdit();
    case Kind::QCOMBO_BOX: return new PropComboBox();
    case Kind::QCHECK_BOX: return new PropCheckBox();
    case Kind::QSPIN_BOX: return new PropSpinBox();
    case Kind::QDOUBLESPIN_BOX: return new PropDoubleSpinBox();
    // The colour, file and vector kinds share one class per family and differ only in the
    // constructor argument.
    case Kind::COLOR_PICKER: return new PropColorPicker(false);
    case Kind::COLOR4_PICKER: return new PropColorPicker(true);
    case Kind::SLIDER: return new PropSlider();
    case Kind::DOUBLE_SLIDER: return new PropDoubleSpinBox();
    case Kind::FILE_OPEN: return new PropFilePath(false);
    case Kind::FILE_SAVE: return new PropFilePath(true);
    case Kind::VECTOR2: return new PropVector(2);
    case Kind::VECTOR3: return new PropVector(3);
    case Kind::VECTOR4: return new PropVector(4);
    // Null tells defaultReadNode to leave the property out of the editor.
    default: return nullptr;
    }
}

} // namespace nodegraph
