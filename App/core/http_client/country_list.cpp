/*
 * Turns the bundled country asset into the sorted list that the provider hands out. loadCountries
 * reads the bytes and parseCountries decodes them, so the decoding also works on bytes from
 * elsewhere; failures of either step pass through the provider to its reader.
 */
#include "core/http_client/country_list.h"

#include "kernel/errors.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql {

QList<CountryModel> parseCountries(const QByteArray& json)
{
    const json::Json root = json::parse(json);
    if (!root.is_object())
        throw TypeError(std::string("country list: expected object, got ") + json::typeName(root));
    QList<CountryModel> countries;
    countries.reserve(qsizetype(root.size()));
    for (const auto& [key, value] : root.items()) {
        // A copy, because the code is added to it: the key "DE" becomes the member "code": "de". A
        // value that is not an object stays as it is and makes fromJson throw.
        json::Json country = value;
        if (country.is_object())
            country["code"] = QString::fromStdString(key).toLower().toStdString();
        countries.append(CountryModel::fromJson(country));
    }
    // Countries of equal name keep the order they were read in.
    std::stable_sort(countries.begin(), countries.end(),
                     [](const CountryModel& a, const CountryModel& b) { return a.name < b.name; });
    return countries;
}

QList<CountryModel> loadCountries()
{
    QFile asset(u":/assets/country_codes.json"_s);
    if (!asset.open(QIODevice::ReadOnly))
        throw Exception("Cannot read the country list " + asset.fileName().toStdString());
    return parseCountries(asset.readAll());
}

const FutureProvider<QList<CountryModel>> loadCountryModelListProvider("loadCountryModelListProvider",
                                                                       [](Ref) -> QCoro::Task<QList<CountryModel>> {
                                                                           co_return loadCountries();
                                                                       });

} // namespace ql
