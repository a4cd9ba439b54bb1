#pragma once

// How a ValueNumber member of a record is read, written, compared, hashed and shown. Included by the
// .cpp files that define records, never by record headers.

#include "data/models/value_number.h"
#include "kernel/json/codec.h"

template<>
struct ql::json::Codec<ql::data::ValueNumber> {
    static ql::data::ValueNumber read(const Json& j, const Where& w) { return Codec<Number>::read(j, w); }
    static Json write(const ql::data::ValueNumber& v) { return Codec<Number>::write(v.number()); }
    static bool equal(const ql::data::ValueNumber& a, const ql::data::ValueNumber& b) { return a == b; }
    static size_t hash(const ql::data::ValueNumber& v, size_t seed) { return qHash(v, seed); }
    static QString text(const ql::data::ValueNumber& v) { return v.toString(); }
};
