#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace ql::json {

/// The JSON value of records and request bodies: keeps members in their order, keeps integers and reals
/// apart and holds 64-bit integers exactly.
using Json = nlohmann::ordered_json;

/// The name of a JSON value's type as failure messages give it: "null", "bool", "int", "double",
/// "string", "array" or "object".
const char* typeName(const Json& value) noexcept;

/// Parses JSON text; throws ql::FormatException when the text is not JSON or nests deeper than
/// kMaxDepth (kernel/json/bounded_parse.h). All JSON from outside the process is read here or by tryParse.
Json parse(QByteArrayView text);

/// Parses JSON text as parse does; none where parse would throw.
std::optional<Json> tryParse(QByteArrayView text);

/// The compact JSON text of a value (UTF-8).
QByteArray dump(const Json& value);

} // namespace ql::json
