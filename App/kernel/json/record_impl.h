#pragma once

// The definitions behind QL_RECORD: include this only in the .cpp that lists a record's members.

#include "kernel/json/codec.h"
#include "kernel/json/record.h"

#include <array>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ql::json {

enum class Presence {
    required,  ///< absent fails; null fails unless a converter accepts it
    optional,  ///< a std::optional member: absent or null gives none
    defaulted, ///< absent or null gives the declared default
};

/// No converter: the member type's own codec reads and writes it.
struct NoConverter {};

template<typename T>
inline constexpr bool isOptional = false;
template<typename T>
inline constexpr bool isOptional<std::optional<T>> = true;

template<typename M, Presence P>
struct ValueOf {
    using type = M;
};
template<typename M>
struct ValueOf<M, Presence::optional> {
    using type = typename M::value_type;
};

/// One member of a record: its name (also the JSON key unless .key() renames it), the member, how a
/// missing value is treated, and optionally a converter and masking in the text form.
template<typename R, typename M, Presence P, typename C = NoConverter>
struct Field {
    using Record = R;
    using Member = M;
    using Value = typename ValueOf<M, P>::type;
    static constexpr Presence presence = P;
    static constexpr bool converted = !std::is_same_v<C, NoConverter>;

    std::string_view name;
    std::string_view jsonKey;
    M R::*member;
    M fallback {};
    bool masked = false;
    C converter {};
    bool omitted = false;

    /// The JSON key, when it differs from the member's name.
    Field key(std::string_view jsonKey) const
    {
        Field f = *this;
        f.jsonKey = jsonKey;
        return f;
    }

    /// Masks the value in the text form (tokens, keys, passwords).
    Field secret() const
    {
        Field f = *this;
        f.masked = true;
        return f;
    }

    /// Leaves an absent optional member out of the written JSON instead of writing null.
    Field omitWhenAbsent() const
    {
        static_assert(P == Presence::optional, "only an optional member can be left out");
        Field f = *this;
        f.omitted = true;
        return f;
    }

    /// Reads and writes the value (the inner value of an optional member) through a converter: a type
    /// with static read(const Json&) and write(const Value&).
    template<typename Converter>
    Field<R, M, P, Converter> via(Converter converter) const
    {
        static_assert(!converted, "a member takes one converter");
        static_assert(
            requires(const Json& j, const Value& v) {
                {
                    Converter::read(j)
                    } -> std::convertible_to<Value>;
                {
                    Converter::write(v)
                    } -> std::convertible_to<Json>;
            },
            "a converter needs static read(const Json&) and write(const Value&) for the member's type");
        return {name, jsonKey, member, fallback, masked, converter, omitted};
    }
};

/// The factories of members, for QL_RECORD_DEFINE and record templates.
namespace fields {

/// A member that must be present and not null.
template<typename R, typename M>
Field<R, M, Presence::required> required(std::string_view name, M R::*member)
{
    static_assert(!isOptional<M>, "a std::optional member is declared with optional()");
    return {name, name, member};
}

/// A std::optional member: absent or null gives none.
template<typename R, typename M>
Field<R, M, Presence::optional> optional(std::string_view name, M R::*member)
{
    static_assert(isOptional<M>, "optional() needs a std::optional member; use required() or withDefault()");
    return {name, name, member};
}

/// A member that takes the given default when absent or null.
template<typename R, typename M>
Field<R, M, Presence::defaulted> withDefault(std::string_view name, M R::*member, std::type_identity_t<M> fallback)
{
    static_assert(!isOptional<M>, "a std::optional member is declared with optional()");
    return {name, name, member, std::move(fallback)};
}

} // namespace fields

namespace detail {

struct AnyValue {
    template<typename T>
    operator T() const;
};

template<typename R, std::size_t... I>
constexpr bool initializableWith(std::index_sequence<I...>)
{
    return requires
    {
        R {(void(I), AnyValue {})...};
    };
}

/// The number of members of an aggregate.
template<typename R, std::size_t N = 0>
constexpr std::size_t memberCount()
{
    if constexpr (initializableWith<R>(std::make_index_sequence<N + 1> {}))
        return memberCount<R, N + 1>();
    else
        return N;
}

[[noreturn]] void throwBadDescription(std::string_view record, std::string_view problem);

} // namespace detail

/// A record's type name and members, in field order.
template<typename R, typename... F>
struct Description {
    std::string_view typeName;
    std::tuple<F...> fields;
};

template<typename R, typename... F>
Description<R, F...> describe(std::string_view typeName, F... members)
{
    static_assert(std::is_aggregate_v<R>, "a record is a plain struct");
    static_assert((std::is_same_v<typename F::Record, R> && ...), "every field must be a member of this record");
    static_assert(sizeof...(F) == detail::memberCount<R>(), "list every member of the record once");

    // The same key or member twice is a slip that the compiler cannot see.
    const R probe {};
    const auto base = reinterpret_cast<const char*>(&probe);
    const std::array<std::ptrdiff_t, sizeof...(F)> offsets {
        (reinterpret_cast<const char*>(&(probe.*(members.member))) - base)...};
    const std::array<std::string_view, sizeof...(F)> keys {members.jsonKey...};
    for (std::size_t i = 0; i < sizeof...(F); ++i) {
        for (std::size_t j = i + 1; j < sizeof...(F); ++j) {
            if (offsets[i] == offsets[j])
                detail::throwBadDescription(typeName, "a member is listed twice");
            if (keys[i] == keys[j])
                detail::throwBadDescription(typeName, "a JSON key is used twice");
        }
    }
    return {typeName, {members...}};
}

namespace detail {

template<typename F>
typename F::Value readValue(const F& field, const Json& value, const Where& where)
{
    if constexpr (F::converted) {
        try {
            return field.converter.read(value);
        } catch (...) {
            rethrowAt(where);
        }
    } else {
        return Codec<typename F::Value>::read(value, where);
    }
}

template<typename F>
Json writeValue(const F& field, const typename F::Value& value)
{
    if constexpr (F::converted)
        return field.converter.write(value);
    else
        return Codec<typename F::Value>::write(value);
}

template<typename R, typename F>
void readField(R& out, const F& field, const Json& object, std::string_view record)
{
    const Where where {record, field.jsonKey};
    const auto it = object.find(field.jsonKey);
    const Json* value = it == object.end() ? nullptr : &*it;
    if constexpr (F::presence == Presence::required) {
        if (!value)
            throwMissing(where);
        out.*(field.member) = readValue(field, *value, where);
    } else if constexpr (F::presence == Presence::optional) {
        if (value && !value->is_null())
            out.*(field.member) = readValue(field, *value, where);
    } else {
        out.*(field.member) = value && !value->is_null() ? readValue(field, *value, where) : field.fallback;
    }
}

template<typename R, typename F>
void writeField(Json& object, const F& field, const R& record)
{
    const auto& member = record.*(field.member);
    if constexpr (F::presence == Presence::optional) {
        if (member)
            object[std::string(field.jsonKey)] = writeValue(field, *member);
        else if (!field.omitted)
            object[std::string(field.jsonKey)] = nullptr;
    } else {
        object[std::string(field.jsonKey)] = writeValue(field, member);
    }
}

} // namespace detail

template<typename R, typename... F>
R readRecord(const Description<R, F...>& d, const Json& json)
{
    if (!json.is_object())
        throwWrongType(Where {d.typeName, {}}, "object", json);
    R result {};
    std::apply([&](const auto&... field) { (detail::readField(result, field, json, d.typeName), ...); }, d.fields);
    return result;
}

template<typename R, typename... F>
Json writeRecord(const Description<R, F...>& d, const R& record)
{
    Json object = Json::object();
    // Growing an ordered object copies its members (their const keys make the move throwing): reserve.
    object.get_ref<Json::object_t&>().reserve(sizeof...(F));
    std::apply([&](const auto&... field) { (detail::writeField(object, field, record), ...); }, d.fields);
    return object;
}

template<typename R, typename... F>
QString recordText(const Description<R, F...>& d, const R& record)
{
    QString text = textOf(d.typeName) + u'(';
    bool first = true;
    auto append = [&](const auto& field) {
        using Member = typename std::decay_t<decltype(field)>::Member;
        if (!first)
            text += QLatin1String(", ");
        first = false;
        text += textOf(field.name) + QLatin1String(": ");
        text += field.masked ? QStringLiteral("****") : Codec<Member>::text(record.*(field.member));
    };
    std::apply([&](const auto&... field) { (append(field), ...); }, d.fields);
    return text + u')';
}

template<typename R, typename... F>
bool recordEquals(const Description<R, F...>& d, const R& a, const R& b)
{
    return std::apply(
        [&](const auto&... field) {
            return (Codec<typename std::decay_t<decltype(field)>::Member>::equal(a.*(field.member), b.*(field.member)) && ...);
        },
        d.fields);
}

template<typename R, typename... F>
size_t recordHash(const Description<R, F...>& d, const R& record, size_t seed)
{
    seed = qHash(QByteArrayView(d.typeName.data(), qsizetype(d.typeName.size())), seed);
    std::apply(
        [&](const auto&... field) {
            ((seed = Codec<typename std::decay_t<decltype(field)>::Member>::hash(record.*(field.member), seed)), ...);
        },
        d.fields);
    return seed;
}

} // namespace ql::json

/// Defines the reader, writer and text form of a record declared with QL_RECORD. Use it in the record's
/// namespace, with the record's plain name (it is also the text form's type name), followed by the
/// members in field order, each made with required(), optional() or withDefault().
#define QL_RECORD_DEFINE_IO(Type, ...)                                                                                           \
    namespace {                                                                                                                  \
    const auto& qlRecordDescription(std::type_identity<Type>)                                                                    \
    {                                                                                                                            \
        using namespace ::ql::json::fields;                                                                                      \
        static const auto description = ::ql::json::describe<Type>(#Type, __VA_ARGS__);                                          \
        return description;                                                                                                      \
    }                                                                                                                            \
    }                                                                                                                            \
    Type Type::fromJson(const ::ql::json::Json& json)                                                                            \
    {                                                                                                                            \
        return ::ql::json::readRecord(qlRecordDescription(std::type_identity<Type> {}), json);                                   \
    }                                                                                                                            \
    ::ql::json::Json Type::toJson() const                                                                                        \
    {                                                                                                                            \
        return ::ql::json::writeRecord(qlRecordDescription(std::type_identity<Type> {}), *this);                                 \
    }                                                                                                                            \
    QString Type::toString() const                                                                                               \
    {                                                                                                                            \
        return ::ql::json::recordText(qlRecordDescription(std::type_identity<Type> {}), *this);                                  \
    }                                                                                                                            \
    static_assert(true)

/// QL_RECORD_DEFINE_IO plus equality and hash over every field. A record with an equality of its own
/// uses QL_RECORD_DEFINE_IO and defines equals() and hashValue() itself.
#define QL_RECORD_DEFINE(Type, ...)                                                                                              \
    QL_RECORD_DEFINE_IO(Type, __VA_ARGS__);                                                                                      \
    bool Type::equals(const Type& other) const                                                                                   \
    {                                                                                                                            \
        return ::ql::json::recordEquals(qlRecordDescription(std::type_identity<Type> {}), *this, other);                         \
    }                                                                                                                            \
    size_t Type::hashValue(size_t seed) const                                                                                    \
    {                                                                                                                            \
        return ::ql::json::recordHash(qlRecordDescription(std::type_identity<Type> {}), *this, seed);                            \
    }                                                                                                                            \
    static_assert(true)
