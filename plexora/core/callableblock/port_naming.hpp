#pragma once
// Names around a function node's input ports: the widget that edits a port, recognising the
// keyword-argument builder node, keyword-safe argument names, and the upkeep of peers' connection
// records after a port was renamed.

#include "support/export.hpp"

#include <QString>

namespace nodegraph {
class BaseNode;
}

namespace plexora::callable {

/// The property (and widget) name of an input port's field. A port named like one of the node's
/// own properties ("switch", its documentation "info", "control_panel" and the node model's
/// standard ones: "name", "color", "width", "pos", ...) has its field under "input_<name>", so the parameter's value and the node's own property
/// stay apart; every other name is unchanged.
QString widgetNameForInputPort(const QString& portName);

/// True for the keyword-argument builder node: its type string contains "basic.kwargs" or ends
/// with ".Kwargs", its identifier contains "basic.kwargs", its class name is "Kwargs", or it
/// records a dict under "out" and has key/value rows. Null gives false; never raises.
PLEXORA_API bool isKwargsBuilderNode(const nodegraph::BaseNode* node);

/// A valid, non-keyword Python identifier made from `name` (Python's own `\W+`, `isdigit` and
/// `keyword.kwlist` decide); "var" when nothing usable is left. Needs the GIL.
PLEXORA_API QString sanitizeKwargKey(const QString& name);

/// The keyword under which a node feeding "**kwargs" passes a plain value: its sanitised display
/// name (or its "name" property), "var" without a name.
PLEXORA_API QString varKwargKeyForNode(const nodegraph::BaseNode* node);

/// Keeps the connection records that other ports keep about `node`'s port right after the port
/// was renamed from `oldName` to `newName`. Never raises.
PLEXORA_API void updateConnectedPortNames(nodegraph::BaseNode* node, const QString& oldName, const QString& newName);

} // namespace plexora::callable
