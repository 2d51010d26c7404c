/*
 * Converts property values between JSON and QVariant by recursion, choosing the conversion by the
 * type the value holds. `fromVariant` and `toVariant` mirror each other: integers keep their
 * signedness, lists and mappings are rebuilt item by item, and texts leaving JSON go through
 * `textFromUtf8`. `toQString` uses the same helper, but flattens a value that is neither text nor
 * null to its JSON text.
 */
#include "nodegraph/property_value.hpp"

#include <QStringDecoder>
#include <QVariantList>
#include <QVariantMap>

namespace nodegraph {

QString textFromUtf8(const std::string& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

PropertyValue fromVariant(const QVariant& value)
{
    // JSON null and an invalid variant stand for each other: `toVariant` returns an invalid one
    // for null, which becomes null again here.
    if (!value.isValid() || value.isNull())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        // Kept apart from the signed case: 9223372036854775808 fits an unsigned 64-bit integer but
        // not a signed one.
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        // Made an array explicitly, so that an empty list stays [] instead of becoming null.
        PropertyValue list = PropertyValue::array();
        for (const QVariant& item : value.toList())
            list.push_back(fromVariant(item));
        return list;
    }
    case QMetaType::QVariantMap: {
        PropertyValue map = PropertyValue::object();
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map[it.key().toStdString()] = fromVariant(it.value());
        return map;
    }
    default:
        // Other types are stored as their text and come back as strings; one that QVariant cannot
        // turn into text becomes "".
        return value.toString().toStdString();
    }
}

QVariant toVariant(const PropertyValue& value)
{
    switch (value.type()) {
    case PropertyValue::value_t::null:
    case PropertyValue::value_t::discarded:
        return {};
    case PropertyValue::value_t::boolean:
        return value.get<bool>();
    case PropertyValue::value_t::number_integer:
        return QVariant::fromValue<qlonglong>(value.get<qlonglong>());
    case PropertyValue::value_t::number_unsigned:
        return QVariant::fromValue<qulonglong>(value.get<qulonglong>());
    case PropertyValue::value_t::number_float:
        return value.get<double>();
    case PropertyValue::value_t::string:
        return textFromUtf8(value.get<std::string>());
    case PropertyValue::value_t::array: {
        QVariantList list;
        for (const auto& item : value)
            list.append(toVariant(item));
        return list;
    }
    case PropertyValue::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(textFromUtf8(it.key()), toVariant(it.value()));
        return map;
    }
    case PropertyValue::value_t::binary:
        break;
    }
    return {};
}

QString toQString(const PropertyValue& value)
{
    if (value.is_string())
        return textFromUtf8(value.get<std::string>());
    if (value.is_null())
        return {};
    return textFromUtf8(value.dump());
}

} // namespace nodegraph
