#pragma once

#include "kernel/json/json.h"

#include <QDateTime>
#include <QString>

// Converters of date and id members. A converter is a type with static read(json) and write(value);
// a record member names it with .via(…). Wrong JSON types fail with ql::TypeError "Invalid type "
// followed by the JSON type's name as ql::json::typeName gives it ("null", "bool", "int", "double",
// "string", "array", "object").

namespace ql::json {

/// Reads ISO 8601 text (see parseIsoDateTime) or an integer of milliseconds since 1970-01-01T00:00:00Z
/// (giving local time); writes the server date format.
struct QLDateTimeSerializer {
    static QDateTime read(const Json& json);
    static Json write(const QDateTime& value);
};

/// Reads ISO 8601 text only; writes the server date format.
struct QLDateTimeSerializerFromString {
    static QDateTime read(const Json& json);
    static Json write(const QDateTime& value);
};

/// Reads an integer of milliseconds since 1970 (local time; at most ±8,640,000,000,000,000 ms, a real
/// fails); writes the milliseconds as an integer.
struct QLDateTimeSerializerFromInt {
    static QDateTime read(const Json& json);
    static Json write(const QDateTime& value);
};

/// Ids that the server sends as text or as integers: read as text (an integer as its decimal text);
/// written as an integer when the text is exactly the decimal form of a 64-bit integer ("42", "-7"),
/// otherwise as the text ("x7", and also "007" or "+5", which would not read back the same).
struct QLIdSerializer {
    static QString read(const Json& json);
    static Json write(const QString& value);
};

} // namespace ql::json
