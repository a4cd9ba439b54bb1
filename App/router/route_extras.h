#pragma once

#include "kernel/errors.h"
#include "router/app_router.h"

#include <QMetaType>
#include <QVariant>

#include <optional>
#include <string>

// Typed reads of a route's extra. A missing required value or a value of another type throws TypeError,
// so the router shows its error page instead of the route's page.
namespace ql::router {

namespace detail {
[[noreturn]] void throwExtraType(const QString& key, const char* expected, const QVariant& got);
bool isInteger(const QVariant& value);
} // namespace detail

/// The extra as a map; TypeError when it is something else (or absent).
QVariantMap extraMap(const RouteState& state);

/// The value of `key`, or none when absent or null; TypeError when it has another type.
template<typename T>
std::optional<T> optionalExtra(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.cend() || !it->isValid() || it->isNull())
        return std::nullopt;
    if constexpr (std::is_same_v<T, qint64>) {
        if (!detail::isInteger(*it))
            detail::throwExtraType(key, "int", *it);
        return it->toLongLong();
    } else {
        if (it->metaType() != QMetaType::fromType<T>())
            detail::throwExtraType(key, QMetaType::fromType<T>().name(), *it);
        return it->value<T>();
    }
}

/// The value of `key`; TypeError when absent, null or of another type.
template<typename T>
T requiredExtra(const QVariantMap& map, const QString& key)
{
    auto value = optionalExtra<T>(map, key);
    if (!value)
        throw TypeError("Missing required extra \"" + key.toStdString() + "\"");
    return *value;
}

/// A required value whose type this build does not know yet: only its presence is checked.
QVariant requiredPresent(const QVariantMap& map, const QString& key);

/// The whole extra as a `T` (required or not).
template<typename T>
std::optional<T> optionalWholeExtra(const RouteState& state)
{
    return optionalExtra<T>({{QStringLiteral("extra"), state.extra}}, QStringLiteral("extra"));
}

template<typename T>
T requiredWholeExtra(const RouteState& state)
{
    return requiredExtra<T>({{QStringLiteral("extra"), state.extra}}, QStringLiteral("extra"));
}

} // namespace ql::router
