#pragma once

#include "kernel/errors.h"
#include "kernel/json/json.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace ql::test {

/// JSON text written with single quotes for readability, as bytes: "{'id': 1}".
inline QByteArray sq(const char* singleQuoted)
{
    return QByteArray(singleQuoted).replace('\'', '"');
}

/// JSON written with single quotes for readability, parsed.
inline json::Json j(const char* singleQuoted)
{
    return json::parse(sq(singleQuoted));
}

/// The compact text of a JSON value.
inline QByteArray text(const json::Json& value)
{
    return json::dump(value);
}

/// Reads JSON as the record `T` and gives the compact text it writes back.
template<typename T>
QByteArray roundTrip(const json::Json& json)
{
    return text(T::fromJson(json).toJson());
}

/// A fixture file of tests/fixtures/rest_api.
inline QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(QL_SOURCE_DIR "/tests/fixtures/rest_api/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

/// What a read threw: "TypeError: …", "ArgumentError: …", "FormatException: …", or "none".
template<typename F>
QString failureOf(F read)
{
    try {
        read();
    } catch (const RangeError& e) {
        return QStringLiteral("RangeError: ") + QString::fromUtf8(e.what());
    } catch (const ArgumentError& e) {
        return QStringLiteral("ArgumentError: ") + QString::fromUtf8(e.what());
    } catch (const TypeError& e) {
        return QStringLiteral("TypeError: ") + QString::fromUtf8(e.what());
    } catch (const FormatException& e) {
        return QStringLiteral("FormatException: ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("none");
}

} // namespace ql::test
