#pragma once

// What the record fuzzers ask of one record type: reading any JSON fails only with the kernel's errors,
// a read record prints itself, and (where the type promises it) writes JSON that reads back equal.

#include "fuzz_support.h"

#include "kernel/errors.h"
#include "kernel/json/json.h"

#include <nlohmann/json.hpp>

#include <QHash>

namespace ql::fuzz {

template<typename R, bool roundTrips>
void readRecord(const ql::json::Json& json)
{
    try {
        const R record = R::fromJson(json);
        (void)record.toString();
        const ql::json::Json written = record.toJson();
        if constexpr (roundTrips) {
            const R again = R::fromJson(written);
            if (!(again == record) || qHash(again) != qHash(record))
                finding("a record did not read its own JSON back");
        }
    } catch (const ql::Error&) {
    } catch (const ql::Exception&) {
    }
}

} // namespace ql::fuzz
