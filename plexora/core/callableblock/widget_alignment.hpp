#pragma once
// Keeps every input port level with the embedded widget that edits it. The framework stacks ports
// and widgets in separate columns with different steps, so single-line widgets are made exactly
// one port row tall and, after each layout, every visible input port (and its label) is moved to
// the vertical centre of its widget. `installPortWidgetAlignment` wraps a node item's draw once so
// that both happen on every redraw. Multi-line, media and labelled widgets keep their size, and
// print, image display and path dialog nodes are never aligned.

#include "support/export.hpp"

#include <QSet>
#include <QString>

#include <optional>

class QWidget;

namespace nodegraph {
class NodeBaseWidget;
class NodeItem;
} // namespace nodegraph

namespace plexora::callable {

/// Widgets that sit on a node without belonging to a port.
const QSet<QString>& unpairedNodeWidgets();
/// Node types never aligned.
const QSet<QString>& skipAlignmentNodeTypes();

/// `_port_row_height`: the framework's port size.
PLEXORA_API int portRowHeight();

PLEXORA_API bool shouldSkipPortWidgetAlignment(const nodegraph::NodeItem* view);
PLEXORA_API bool isMultilineOrMediaWidget(const QWidget* customWidget);
PLEXORA_API bool embeddedWidgetHasLabel(const nodegraph::NodeBaseWidget* nodeWidget);

/// Makes a single-line widget one row (`rowHeight`, default the port size) tall: editor height
/// max(12, R - 2), frame height R. Never fails towards the caller.
PLEXORA_API void normalizeEmbeddedWidgetHeight(nodegraph::NodeBaseWidget* nodeWidget,
                                               std::optional<double> rowHeight = std::nullopt);

/// Moves each visible input port and its label to the centre of its paired widget.
PLEXORA_API void syncInputPortsWithWidgets(nodegraph::NodeItem* view);

/// Wraps the item's draw once (marker `_plx_port_widget_align_wrapped`) and aligns it at once; on
/// an item already wrapped only re-normalises and re-syncs.
PLEXORA_API void installPortWidgetAlignment(nodegraph::NodeItem* view);

} // namespace plexora::callable
