/*
 * Checks the values a route receives before its page is built, and turns a missing or wrongly
 * typed one into a TypeError whose text says what was missing or which type came instead. The
 * typed reads in the header rely on these helpers.
 */
#include "router/route_extras.h"

namespace ql::router {

namespace detail {

void throwExtraType(const QString& key, const char* expected, const QVariant& got)
{
    throw TypeError("Extra \"" + key.toStdString() + "\" is a " + std::string(got.metaType().name()) + ", not a " + expected);
}

bool isInteger(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
        return true;
    case QMetaType::Double: {
        // QML numbers arrive as reals: a whole one is an integer.
        const double real = value.toDouble();
        // The cast cuts off the fraction: 3.0 gives 3 and matches, while 3.5 also gives 3 and does
        // not.
        return real == static_cast<double>(static_cast<qint64>(real));
    }
    default:
        return false;
    }
}

} // namespace detail

QVariantMap extraMap(const RouteState& state)
{
    if (!state.extra.isValid() || state.extra.isNull())
        throw TypeError("Missing required extra");
    // The type must match exactly; nothing is converted, so a text or a list is refused here.
    if (state.extra.metaType() != QMetaType::fromType<QVariantMap>())
        throw TypeError("Extra is a " + std::string(state.extra.metaType().name()) + ", not a map");
    return state.extra.toMap();
}

QVariant requiredPresent(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.cend() || !it->isValid() || it->isNull())
        throw TypeError("Missing required extra \"" + key.toStdString() + "\"");
    return *it;
}

} // namespace ql::router
