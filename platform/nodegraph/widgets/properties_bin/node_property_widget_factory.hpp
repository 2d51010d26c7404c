#pragma once
// Makes the properties panel's editing widget for a NodePropWidgetEnum kind.

#include "nodegraph/widgets/properties_bin/property_widgets.hpp"

namespace nodegraph {

class NodePropertyWidgetFactory {
public:
    /// A new widget (owned by the caller), or null for the hidden kind and unknown kinds.
    PropertyWidget* get_widget(int widgetType) const;
};

} // namespace nodegraph
