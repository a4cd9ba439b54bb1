/*
 * Converts date and id members whose JSON form differs from the default codecs. The date readers
 * check the JSON type and then share two helpers, one for ISO text and one for epoch milliseconds,
 * so limits and messages stay the same across them. Invalid date-times are written as null, which
 * none of these readers accepts back.
 */
#include "kernel/json/converters.h"

#include "kernel/errors.h"
#include "kernel/json/iso_date.h"

#include <nlohmann/json.hpp>

namespace ql::json {

namespace {

// Equals 100,000,000 days of 86,400,000 ms, applied in both directions from 1970.
constexpr qint64 maxEpochMilliseconds = 8'640'000'000'000'000;

[[noreturn]] void invalidType(const Json& json)
{
    throw TypeError(std::string("Invalid type ") + typeName(json));
}

QDateTime fromEpochMilliseconds(const Json& json)
{
    // This check must come before the signed read. An unsigned value above the signed range would
    // wrap there: 18446744073709551615 would turn into -1 and pass as one millisecond before 1970.
    if (json.is_number_unsigned() && json.get<std::uint64_t>() > std::uint64_t(maxEpochMilliseconds))
        throw RangeError("Milliseconds since 1970 out of range: " + json.dump(), {}, json.dump());
    const auto ms = json.get<std::int64_t>();
    if (ms < -maxEpochMilliseconds || ms > maxEpochMilliseconds)
        throw RangeError("Milliseconds since 1970 out of range: " + json.dump(), {}, json.dump());
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

QDateTime fromIsoText(const Json& json)
{
    const std::string& text = json.get_ref<const std::string&>();
    return parseIsoDateTime(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

Json serverDate(const QDateTime& value)
{
    return value.isValid() ? Json(formatServerDate(value).toStdString()) : Json(nullptr);
}

} // namespace

QDateTime QLDateTimeSerializer::read(const Json& json)
{
    if (json.is_string())
        return fromIsoText(json);
    // True for signed and unsigned integers but not for reals, so 1.0 ends in invalidType.
    if (json.is_number_integer())
        return fromEpochMilliseconds(json);
    invalidType(json);
}

Json QLDateTimeSerializer::write(const QDateTime& value)
{
    return serverDate(value);
}

QDateTime QLDateTimeSerializerFromString::read(const Json& json)
{
    if (!json.is_string())
        invalidType(json);
    return fromIsoText(json);
}

Json QLDateTimeSerializerFromString::write(const QDateTime& value)
{
    return serverDate(value);
}

QDateTime QLDateTimeSerializerFromInt::read(const Json& json)
{
    if (!json.is_number_integer())
        invalidType(json);
    return fromEpochMilliseconds(json);
}

Json QLDateTimeSerializerFromInt::write(const QDateTime& value)
{
    // The count is taken from the instant, not the clock fields, so a value read from milliseconds
    // is written as the same number in any time zone.
    return value.isValid() ? Json(value.toMSecsSinceEpoch()) : Json(nullptr);
}

QString QLIdSerializer::read(const Json& json)
{
    if (json.is_string()) {
        const std::string& text = json.get_ref<const std::string&>();
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    // Must precede the signed test, which also accepts unsigned values. Ids above
    // 9223372036854775807 keep their digits this way.
    if (json.is_number_unsigned())
        return QString::number(json.get<std::uint64_t>());
    if (json.is_number_integer())
        return QString::number(json.get<std::int64_t>());
    invalidType(json);
}

Json QLIdSerializer::write(const QString& value)
{
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    // Converting back and comparing catches texts that parse but would change, such as "007". An
    // id too large for qint64 fails the parse and is written as text, even if it was read from an
    // integer.
    if (ok && QString::number(number) == value)
        return number;
    return value.toStdString();
}

} // namespace ql::json
