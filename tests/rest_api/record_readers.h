#pragma once

#include "kernel/json/json.h"

#include <QMap>
#include <QString>

#include <functional>

namespace ql::test {

/// A record type's reader with what the tests look at afterwards.
struct RecordReader {
    std::function<json::Json(const json::Json&)> readAndWrite; ///< fromJson, then toJson
    std::function<QString(const json::Json&)> readAndShow;     ///< fromJson, then toString
};

/// Every record of ql_rest_api that has a reader, by type name.
const QMap<QString, RecordReader>& recordReaders();

} // namespace ql::test
