/*
 * Builds the failure messages and the out-of-line readers and writers behind the JSON codecs. A
 * codec that rejects a value hands its Where to a throwing helper, which puts the described place
 * in front of the problem. A parser that knows nothing of places has its failure caught and passed
 * through rethrowAt instead, which appends the place.
 */
#include "kernel/json/codec.h"
#include "kernel/json/record_impl.h"

#include "kernel/errors.h"

#include <charconv>

namespace ql::json {

std::string Where::describe() const
{
    std::string text(record);
    if (!key.empty()) {
        if (!text.empty())
            text += ' ';
        text.append("\"").append(key).append("\"");
    }
    if (index >= 0)
        text.append("[").append(std::to_string(index)).append("]");
    if (!entry.empty())
        text.append("[\"").append(entry).append("\"]");
    // Nothing is set when the free read function starts from an empty Where, so a top-level
    // failure is reported against "value".
    return text.empty() ? std::string("value") : text;
}

void throwWrongType(const Where& where, std::string_view expected, const Json& value)
{
    // Only a null standing for the member itself counts as a missing required value. A null inside
    // a list or map falls through to the general message, such as "expected string, got null".
    if (value.is_null() && where.index < 0 && where.entry.empty())
        throw TypeError(where.describe() + ": required value is null");
    throw TypeError(where.describe() + ": expected " + std::string(expected) + ", got " + typeName(value));
}

void throwMissing(const Where& where)
{
    throw TypeError(where.describe() + ": required value is missing");
}

void throwOutOfRange(const Where& where, const Json& value)
{
    throw RangeError(where.describe() + ": " + value.dump() + " is out of range", std::string(where.key), value.dump());
}

void throwUnknownWireText(const Where& where, const std::string& text, const std::string& supported)
{
    throw ArgumentError(where.describe() + ": \"" + text + "\" is not one of the supported values: " + supported,
                        std::string(where.key), text);
}

void rethrowAt(const Where& where)
{
    const std::string place = " (at " + where.describe() + ")";
    try {
        // The bare throw raises the exception being handled, so that the handlers below can sort
        // it by type. With no exception active it would end the program through std::terminate.
        // Types without a handler here leave unchanged, without the place.
        throw;
    } catch (const RangeError& e) {
        throw RangeError(e.what() + place, e.name(), e.invalidValue());
    } catch (const ArgumentError& e) {
        throw ArgumentError(e.what() + place, e.name(), e.invalidValue());
    } catch (const TypeError& e) {
        throw TypeError(e.what() + place);
    } catch (const FormatException& e) {
        throw FormatException(e.what() + place);
    }
}

namespace detail {

void throwBadDescription(std::string_view record, std::string_view problem)
{
    throw StateError(std::string(record) + ": " + std::string(problem));
}

} // namespace detail

QString textOf(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QString realText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double.
    // That is far below 64 characters, so the result's error code needs no check.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string_view text(buffer, size_t(result.ptr - buffer));
    QString out = textOf(text);
    // Keeps a real recognisable as one: 3.0 comes out of to_chars as "3" and becomes "3.0", while
    // "2.5" and "1e+30" stay as they are.
    if (text.find_first_of(".e") == std::string_view::npos)
        out += QLatin1String(".0");
    return out;
}

QDateTime Codec<QDateTime>::read(const Json& j, const Where& w)
{
    if (!j.is_string())
        throwWrongType(w, "string", j);
    try {
        return parseIsoDateTime(textOf(j.get_ref<const std::string&>()));
    } catch (const FormatException&) {
        rethrowAt(w);
    }
}

Json Codec<QDateTime>::write(const QDateTime& v)
{
    return v.isValid() ? Json(formatIsoDateTime(v).toStdString()) : Json(nullptr);
}

Number Codec<Number>::read(const Json& j, const Where& w)
{
    // The stored JSON kind decides, not the value: 3.0 stays a real and 3 becomes an integer.
    // Everything else goes to the qint64 codec, which rejects non-numbers and integers beyond 64
    // signed bits, such as 9223372036854775808.
    if (j.is_number_float())
        return Number(j.get<double>());
    return Number(Codec<qint64>::read(j, w));
}

Json Codec<Number>::write(const Number& v)
{
    return v.isInteger() ? Json(v.toInteger()) : Json(v.toDouble());
}

} // namespace ql::json
