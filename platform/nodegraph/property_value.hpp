#pragma once
// The value held by a node property.
//
// Properties hold plain JSON values (null, bool, integer, floating point, text, list, mapping)
// as `nlohmann::ordered_json`: a session file reads back exactly as it was written, mappings keep
// their key order, and integers stay integers. Texts are UTF-8.
//
// Qt widgets speak QVariant; the helpers below convert at that seam. A QVariantMap has no key
// order of its own, so a mapping that goes through a widget comes back sorted by key.

#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

namespace nodegraph {

using PropertyValue = nlohmann::ordered_json;

PropertyValue fromVariant(const QVariant& value);
QVariant toVariant(const PropertyValue& value);

/// A UTF-8 text as a QString, a leading byte-order mark included (QString::fromStdString drops
/// it: a field that begins with one would lose it on its way through a widget).
QString textFromUtf8(const std::string& text);

inline PropertyValue fromQString(const QString& text) { return PropertyValue(text.toStdString()); }
/// The text of a string value; for other values their compact JSON text ("" for null).
QString toQString(const PropertyValue& value);

} // namespace nodegraph
