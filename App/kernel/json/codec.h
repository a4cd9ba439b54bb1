#pragma once

// How each kind of record member is read from JSON, written to JSON, compared, hashed and shown.
// Included by the .cpp files that define records, never by record headers.

#include "kernel/json/enum_table.h"
#include "kernel/json/iso_date.h"
#include "kernel/json/json.h"
#include "kernel/json/number.h"
#include "kernel/json/ordered_set.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ql::json {

/// Where a value sits in the JSON being read, for failure messages: `QLTokenDto "value"`,
/// `QLMessageDto "images"[2]`, `Recurrence "event"["start"]`.
struct Where {
    std::string_view record;
    std::string_view key;
    qsizetype index = -1;
    std::string_view entry = {};

    Where at(qsizetype i) const { return {record, key, i}; }
    Where entryAt(std::string_view name) const { return {record, key, -1, name}; }
    std::string describe() const;
};

[[noreturn]] void throwWrongType(const Where& where, std::string_view expected, const Json& value);
[[noreturn]] void throwMissing(const Where& where);
[[noreturn]] void throwOutOfRange(const Where& where, const Json& value);
[[noreturn]] void throwUnknownWireText(const Where& where, const std::string& text, const std::string& supported);
/// Inside a catch block: throws the current ql failure again, of the same type, with the place added.
[[noreturn]] void rethrowAt(const Where& where);

QString textOf(std::string_view utf8);
QString realText(double value);
inline void combineHash(size_t& seed, size_t hash) noexcept
{
    seed ^= hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

/// The codec of a member type. A type without one does not compile as a record member.
template<typename T>
struct Codec;

/// A record made by QL_RECORD (or anything that offers the same operations).
template<typename T>
concept JsonRecord = requires(const T& r, const Json& j)
{
    {
        T::fromJson(j)
        } -> std::same_as<T>;
    {
        r.toJson()
        } -> std::same_as<Json>;
    {
        r.toString()
        } -> std::same_as<QString>;
};

template<>
struct Codec<bool> {
    static bool read(const Json& j, const Where& w)
    {
        if (!j.is_boolean())
            throwWrongType(w, "bool", j);
        return j.get<bool>();
    }
    static Json write(bool v) { return v; }
    static bool equal(bool a, bool b) { return a == b; }
    static size_t hash(bool v, size_t seed) { return qHash(v, seed); }
    static QString text(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
};

/// Signed integers: read from any JSON number, a real truncated toward zero; a value outside the
/// type's range fails. Integers never pass through a double.
template<std::signed_integral I>
struct Codec<I> {
    static I read(const Json& j, const Where& w)
    {
        if (j.is_number_unsigned()) {
            const auto v = j.get<std::uint64_t>();
            if (!std::in_range<I>(v))
                throwOutOfRange(w, j);
            return I(v);
        }
        if (j.is_number_integer()) {
            const auto v = j.get<std::int64_t>();
            if (!std::in_range<I>(v))
                throwOutOfRange(w, j);
            return I(v);
        }
        if (j.is_number_float()) {
            const double t = std::trunc(j.get<double>());
            // -min is a power of two, so both bounds are exact doubles.
            const double bound = -double(std::numeric_limits<I>::min());
            if (!(t >= -bound && t < bound))
                throwOutOfRange(w, j);
            return I(t);
        }
        throwWrongType(w, "number", j);
    }
    static Json write(I v) { return std::int64_t(v); }
    static bool equal(I a, I b) { return a == b; }
    static size_t hash(I v, size_t seed) { return qHash(qint64(v), seed); }
    static QString text(I v) { return QString::number(qint64(v)); }
};

template<>
struct Codec<double> {
    static double read(const Json& j, const Where& w)
    {
        if (!j.is_number())
            throwWrongType(w, "number", j);
        return j.get<double>();
    }
    static Json write(double v) { return v; }
    static bool equal(double a, double b) { return a == b; }
    static size_t hash(double v, size_t seed) { return qHash(v, seed); }
    static QString text(double v) { return realText(v); }
};

template<>
struct Codec<QString> {
    static QString read(const Json& j, const Where& w)
    {
        if (!j.is_string())
            throwWrongType(w, "string", j);
        return textOf(j.get_ref<const std::string&>());
    }
    static Json write(const QString& v) { return v.toStdString(); }
    static bool equal(const QString& a, const QString& b) { return a == b; }
    static size_t hash(const QString& v, size_t seed) { return qHash(v, seed); }
    static QString text(const QString& v) { return v; }
};

/// Date-times travel as ISO 8601 text unless a converter says otherwise. Two are equal when they
/// denote the same instant and are both UTC or both not; an invalid date-time is written as null.
template<>
struct Codec<QDateTime> {
    static bool isUtc(const QDateTime& v) { return v.timeSpec() == Qt::UTC; }
    static QDateTime read(const Json& j, const Where& w);
    static Json write(const QDateTime& v);
    static bool equal(const QDateTime& a, const QDateTime& b)
    {
        if (!a.isValid() || !b.isValid())
            return a.isValid() == b.isValid();
        return isUtc(a) == isUtc(b) && a == b;
    }
    static size_t hash(const QDateTime& v, size_t seed)
    {
        if (!v.isValid())
            return seed;
        combineHash(seed, qHash(v.toMSecsSinceEpoch()));
        combineHash(seed, qHash(isUtc(v)));
        return seed;
    }
    static QString text(const QDateTime& v) { return v.isValid() ? formatIsoDateTime(v) : QStringLiteral("null"); }
};

template<>
struct Codec<Number> {
    static Number read(const Json& j, const Where& w);
    static Json write(const Number& v);
    static bool equal(const Number& a, const Number& b) { return a == b; }
    static size_t hash(const Number& v, size_t seed)
    {
        combineHash(seed, v.isInteger() ? qHash(v.toInteger()) : qHash(v.toDouble()));
        combineHash(seed, qHash(v.isInteger()));
        return seed;
    }
    static QString text(const Number& v) { return v.isInteger() ? QString::number(v.toInteger()) : realText(v.toDouble()); }
};

template<WireEnum E>
struct Codec<E> {
    static E read(const Json& j, const Where& w)
    {
        if (!j.is_string())
            throwWrongType(w, "string", j);
        const std::string& text = j.get_ref<const std::string&>();
        const auto table = jsonEnumTable(E {});
        if (const auto* entry = table.findWire(text))
            return entry->value;
        std::string supported;
        for (const auto& entry : table.entries)
            supported.append(supported.empty() ? "" : ", ").append(entry.wire);
        throwUnknownWireText(w, text, supported);
    }
    static Json write(E v)
    {
        const auto table = jsonEnumTable(v);
        const auto* entry = table.find(v);
        return entry ? Json(std::string(entry->wire)) : Json(nullptr);
    }
    static bool equal(E a, E b) { return a == b; }
    static size_t hash(E v, size_t seed) { return qHash(std::underlying_type_t<E>(v), seed); }
    static QString text(E v) { return enumText(v); }
};

template<JsonRecord R>
struct Codec<R> {
    static R read(const Json& j, const Where& w)
    {
        if (!j.is_object())
            throwWrongType(w, "object", j);
        return R::fromJson(j);
    }
    static Json write(const R& v) { return v.toJson(); }
    static bool equal(const R& a, const R& b) { return a == b; }
    static size_t hash(const R& v, size_t seed) { return qHash(v, seed); }
    static QString text(const R& v) { return v.toString(); }
};

/// Null reads as none; none is written as null and shown as "null".
template<typename V>
struct Codec<std::optional<V>> {
    static std::optional<V> read(const Json& j, const Where& w)
    {
        if (j.is_null())
            return std::nullopt;
        return Codec<V>::read(j, w);
    }
    static Json write(const std::optional<V>& v) { return v ? Codec<V>::write(*v) : Json(nullptr); }
    static bool equal(const std::optional<V>& a, const std::optional<V>& b)
    {
        if (!a || !b)
            return a.has_value() == b.has_value();
        return Codec<V>::equal(*a, *b);
    }
    static size_t hash(const std::optional<V>& v, size_t seed)
    {
        if (!v) {
            // Distinct from what an empty list, a zero or an empty text add.
            combineHash(seed, 0x6e756c6cU);
            return seed;
        }
        return Codec<V>::hash(*v, seed);
    }
    static QString text(const std::optional<V>& v) { return v ? Codec<V>::text(*v) : QStringLiteral("null"); }
};

/// Lists compare, hash and show element by element in order. A null element fails unless the element
/// type is optional.
template<typename V>
struct Codec<QList<V>> {
    static QList<V> read(const Json& j, const Where& w)
    {
        if (!j.is_array())
            throwWrongType(w, "array", j);
        QList<V> result;
        result.reserve(qsizetype(j.size()));
        qsizetype i = 0;
        for (const Json& element : j)
            result.append(Codec<V>::read(element, w.at(i++)));
        return result;
    }
    static Json write(const QList<V>& v)
    {
        Json result = Json::array();
        for (const V& element : v)
            result.push_back(Codec<V>::write(element));
        return result;
    }
    static bool equal(const QList<V>& a, const QList<V>& b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (!Codec<V>::equal(a[i], b[i]))
                return false;
        return true;
    }
    static size_t hash(const QList<V>& v, size_t seed)
    {
        combineHash(seed, qHash(v.size()));
        for (const V& element : v)
            seed = Codec<V>::hash(element, seed);
        return seed;
    }
    static QString text(const QList<V>& v)
    {
        QString result(u'[');
        for (qsizetype i = 0; i < v.size(); ++i) {
            if (i)
                result += QLatin1String(", ");
            result += Codec<V>::text(v[i]);
        }
        return result + u']';
    }
};

/// Sets are read from a JSON array (duplicates collapse) and written in insertion order.
template<typename V>
struct Codec<OrderedSet<V>> {
    static OrderedSet<V> read(const Json& j, const Where& w)
    {
        if (!j.is_array())
            throwWrongType(w, "array", j);
        OrderedSet<V> result;
        qsizetype i = 0;
        for (const Json& element : j)
            result.insert(Codec<V>::read(element, w.at(i++)));
        return result;
    }
    static Json write(const OrderedSet<V>& v) { return Codec<QList<V>>::write(v.values()); }
    static bool equal(const OrderedSet<V>& a, const OrderedSet<V>& b) { return a == b; }
    static size_t hash(const OrderedSet<V>& v, size_t seed) { return qHash(v, seed); }
    static QString text(const OrderedSet<V>& v)
    {
        const QString list = Codec<QList<V>>::text(v.values());
        return u'{' + list.mid(1, list.size() - 2) + u'}';
    }
};

/// Maps of text to a value, read from a JSON object; kept and written in key order.
template<typename V>
struct Codec<QMap<QString, V>> {
    static QMap<QString, V> read(const Json& j, const Where& w)
    {
        if (!j.is_object())
            throwWrongType(w, "object", j);
        QMap<QString, V> result;
        for (const auto& [key, value] : j.items())
            result.insert(textOf(key), Codec<V>::read(value, w.entryAt(key)));
        return result;
    }
    static Json write(const QMap<QString, V>& v)
    {
        Json result = Json::object();
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            result[it.key().toStdString()] = Codec<V>::write(it.value());
        return result;
    }
    static bool equal(const QMap<QString, V>& a, const QMap<QString, V>& b)
    {
        if (a.size() != b.size())
            return false;
        for (auto x = a.cbegin(), y = b.cbegin(); x != a.cend(); ++x, ++y)
            if (x.key() != y.key() || !Codec<V>::equal(x.value(), y.value()))
                return false;
        return true;
    }
    static size_t hash(const QMap<QString, V>& v, size_t seed)
    {
        combineHash(seed, qHash(v.size()));
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            seed = Codec<V>::hash(it.value(), qHash(it.key(), seed));
        return seed;
    }
    static QString text(const QMap<QString, V>& v)
    {
        QString result(u'{');
        for (auto it = v.cbegin(); it != v.cend(); ++it) {
            if (it != v.cbegin())
                result += QLatin1String(", ");
            result += it.key() + QLatin1String(": ") + Codec<V>::text(it.value());
        }
        return result + u'}';
    }
};

/// Reads a value of any supported type (a record, a list of records, …).
template<typename T>
T read(const Json& json)
{
    return Codec<T>::read(json, Where {});
}

/// Writes a value of any supported type.
template<typename T>
Json write(const T& value)
{
    return Codec<T>::write(value);
}

} // namespace ql::json
