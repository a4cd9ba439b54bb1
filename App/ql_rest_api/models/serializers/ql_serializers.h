#pragma once

// The date and id converters of the member API's records. A record member names one with .via(…).

#include "kernel/json/converters.h"
#include "kernel/json/iso_date.h"

namespace ql::rest {

using json::QLDateTimeSerializer;
using json::QLDateTimeSerializerFromInt;
using json::QLDateTimeSerializerFromString;
using json::QLIdSerializer;
/// "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'": the value's own fields, not converted to UTC.
using json::serverDateFormat;

} // namespace ql::rest
