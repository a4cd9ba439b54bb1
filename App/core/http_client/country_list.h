#pragma once

#include "core/http_client/country_model.h"
#include "kernel/providers/provider.h"

#include <QByteArray>
#include <QList>

#include <qcoro/qcorotask.h>

namespace ql {

/// The country list the app carries (":/assets/country_codes.json", written by
/// tools/country_codes): one JSON object keyed by country code, each value with the texts "name",
/// "native" and "phone" (other members ignored). Each country's code is its key in lower case; the list
/// is sorted by name, by character code. Throws FormatException when the asset is not JSON and
/// TypeError when it is not an object of such values.
QList<CountryModel> loadCountries();

/// The same from given bytes (the asset's reader).
QList<CountryModel> parseCountries(const QByteArray& json);

/// The country list, loaded once and kept for the run; a failure to load or decode reaches the reader.
extern const FutureProvider<QList<CountryModel>> loadCountryModelListProvider;

} // namespace ql
