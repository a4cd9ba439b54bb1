/*
 * Turns bytes into Json values and back, and names JSON types for failure messages. Both parse
 * functions run the same bounded parser and differ only in how they report failure: one throws
 * with the parser's error text, the other drops it and returns an empty optional.
 */
#include "kernel/json/json.h"

#include "kernel/json/bounded_parse.h"

#include "kernel/errors.h"

#include <nlohmann/json.hpp>

namespace ql::json {

const char* typeName(const Json& value) noexcept
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "bool";
    // nlohmann stores integers as signed or unsigned; both share one name, so messages do not
    // depend on that choice.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "int";
    case Json::value_t::number_float:
        return "double";
    case Json::value_t::string:
        return "string";
    case Json::value_t::array:
        return "array";
    case Json::value_t::object:
        return "object";
    case Json::value_t::binary:
        return "binary";
    case Json::value_t::discarded:
        break;
    }
    return "discarded";
}

Json parse(QByteArrayView text)
{
    BoundedParse parsed = parseBounded(text.begin(), text.end());
    if (!parsed.value)
        throw FormatException("Invalid JSON: " + parsed.error);
    // Moves the tree out of the local result instead of copying it.
    return *std::move(parsed.value);
}

std::optional<Json> tryParse(QByteArrayView text)
{
    return parseBounded(text.begin(), text.end()).value;
}

QByteArray dump(const Json& value)
{
    // Invalid UTF-8 cannot come from QString; replace rather than throw for anything else.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace ql::json
