#pragma once

#include <QtGlobal>

#include <concepts>
#include <variant>

namespace ql::json {

/// A JSON number held as the server sent it: an integer (exact, 64-bit) or a real. Equal only to a
/// number of the same kind and value, so 7 and 7.0 differ, as they do in the written JSON.
class Number {
public:
    Number() = default;
    template<std::integral I>
    requires(!std::same_as<I, bool>) Number(I value) : m_value(qint64(value)) {}
    Number(double value) : m_value(value) {}

    bool isInteger() const { return std::holds_alternative<qint64>(m_value); }
    /// The integer, or the real truncated toward zero.
    qint64 toInteger() const { return isInteger() ? std::get<qint64>(m_value) : qint64(std::get<double>(m_value)); }
    double toDouble() const { return isInteger() ? double(std::get<qint64>(m_value)) : std::get<double>(m_value); }

    friend bool operator==(const Number&, const Number&) = default;

private:
    std::variant<qint64, double> m_value = qint64(0);
};

} // namespace ql::json
