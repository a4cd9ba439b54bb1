#pragma once

#include <QString>

namespace ql::alerts {

/// The public map search of a position: the hosts file's "webMapSearch" address with the query
/// "q=<latitude>,<longitude>" (shortest exact decimals). Empty when the hosts file names none.
QString mapSearchAddress(double latitude, double longitude);

} // namespace ql::alerts
