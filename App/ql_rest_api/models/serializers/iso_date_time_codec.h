#pragma once

// The record codec of IsoDateTime: include it in the .cpp files that define records with such members.

#include "kernel/json/codec.h"
#include "ql_rest_api/models/serializers/iso_date_time.h"

namespace ql::json {

template<>
struct Codec<rest::IsoDateTime> {
    static rest::IsoDateTime read(const Json& j, const Where& w);
    static Json write(const rest::IsoDateTime& v);
    static bool equal(const rest::IsoDateTime& a, const rest::IsoDateTime& b) { return a == b; }
    static size_t hash(const rest::IsoDateTime& v, size_t seed) { return rest::qHash(v, seed); }
    static QString text(const rest::IsoDateTime& v) { return v.value.isValid() ? v.toIsoString() : QStringLiteral("null"); }
};

} // namespace ql::json
