#pragma once

#include "kernel/json/json.h"

#include <QHashFunctions>
#include <QString>

namespace ql {

/// One country of the app's country list, as the safety settings store it: the English name, the name in
/// its own language, the two-letter code in lower case and the calling code (digits, no "+"). A plain
/// value: JSON {"name", "native", "code", "phone"}, all four required texts.
struct CountryModel {
    QString name;
    QString native;
    QString code;
    QString phone;

    /// Throws TypeError when the value is not an object or one of the four members is not a text.
    static CountryModel fromJson(const json::Json& json);
    json::Json toJson() const;

    friend bool operator==(const CountryModel&, const CountryModel&) = default;
    friend size_t qHash(const CountryModel& country, size_t seed = 0)
    {
        return qHashMulti(seed, country.name, country.native, country.code, country.phone);
    }
};

} // namespace ql
