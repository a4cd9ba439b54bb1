#pragma once

// The one JSON text reader for everything read from outside the process. Header-only so that the
// native plug-ins, which do not link the kernel, read their files with the same rules.

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace ql::json {

/// Arrays and objects nested deeper than this are refused. No reply, database line or configuration
/// file of this system nests deeper than a few dozen levels; the limit keeps every later copy, writer
/// and walk of a value (they recurse) well inside the stack.
inline constexpr int kMaxDepth = 128;

namespace detail {

// Builds the value like the library's own reader, counting the nesting on the way.
class BoundedDomBuilder {
public:
    using Json = nlohmann::ordered_json;
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit BoundedDomBuilder(Json& root) : m_dom(root, false) {}

    bool null() { return m_dom.null(); }
    bool boolean(bool value) { return m_dom.boolean(value); }
    bool number_integer(number_integer_t value) { return m_dom.number_integer(value); }
    bool number_unsigned(number_unsigned_t value) { return m_dom.number_unsigned(value); }
    bool number_float(number_float_t value, const string_t& text)
    {
        // An integer below the 64-bit minimum arrives as a real; down to -2^63 - 1024 it rounds to
        // exactly -2^63 and would read as that integer. Keep it below the range, as it is.
        if (value == double(std::numeric_limits<number_integer_t>::min()) && text.find_first_of(".eE") == string_t::npos)
            value = std::nextafter(value, -std::numeric_limits<double>::infinity());
        return m_dom.number_float(value, text);
    }
    bool string(string_t& value) { return m_dom.string(value); }
    bool binary(binary_t& value) { return m_dom.binary(value); }
    bool start_object(std::size_t size) { return enter() && m_dom.start_object(size); }
    bool key(string_t& value) { return m_dom.key(value); }
    bool end_object()
    {
        --m_depth;
        return m_dom.end_object();
    }
    bool start_array(std::size_t size) { return enter() && m_dom.start_array(size); }
    bool end_array()
    {
        --m_depth;
        return m_dom.end_array();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error)
    {
        m_error = error.what();
        return false;
    }

    const std::string& error() const { return m_error; }

private:
    bool enter()
    {
        if (++m_depth <= kMaxDepth)
            return true;
        m_error = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<Json> m_dom;
    int m_depth = 0;
    std::string m_error;
};

} // namespace detail

/// The outcome of reading JSON text: a value, or why the text was refused.
struct BoundedParse {
    std::optional<nlohmann::ordered_json> value;
    std::string error;
};

/// Reads one JSON text (nothing but blanks after it). Refuses text that is not JSON or nests deeper
/// than kMaxDepth; never throws for either.
inline BoundedParse parseBounded(const char* first, const char* last)
{
    // The library's lexer takes a NUL byte for the end of the input, so "[]\0anything" would read as
    // "[]". JSON text never holds a raw NUL (not even inside a string), so any NUL refuses the text.
    if (first != last && std::memchr(first, 0, std::size_t(last - first)))
        return {std::nullopt, "a NUL byte in JSON text"};
    nlohmann::ordered_json root;
    detail::BoundedDomBuilder builder(root);
    if (!nlohmann::ordered_json::sax_parse(first, last, &builder))
        return {std::nullopt, builder.error()};
    return {std::move(root), {}};
}

} // namespace ql::json
