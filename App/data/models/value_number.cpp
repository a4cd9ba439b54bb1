#include "data/models/value_number.h"

#include "kernel/json/codec.h"

#include <cmath>
#include <optional>

namespace ql::data {
namespace {

// The integer a real equals exactly, if any.
std::optional<qint64> exactInteger(double value)
{
    // -2^63 and 2^63 are exact doubles: the range check is exact.
    constexpr double bound = 9223372036854775808.0;
    if (!std::isfinite(value) || std::trunc(value) != value || value < -bound || value >= bound)
        return std::nullopt;
    return qint64(value);
}

// The real an integer equals exactly, if any.
std::optional<double> exactReal(qint64 value)
{
    const double real = double(value);
    const auto back = exactInteger(real);
    return back && *back == value ? std::optional(real) : std::nullopt;
}

} // namespace

QString ValueNumber::toString() const
{
    return json::Codec<json::Number>::text(m_number);
}

bool operator==(const ValueNumber& a, const ValueNumber& b)
{
    if (a.isInteger() == b.isInteger())
        return a.number() == b.number();
    const ValueNumber& integer = a.isInteger() ? a : b;
    const ValueNumber& real = a.isInteger() ? b : a;
    const auto exact = exactInteger(real.toDouble());
    return exact && *exact == integer.toInteger();
}

size_t qHash(const ValueNumber& value, size_t seed)
{
    // Equal numbers meet on one form: the real when the value has an exact real, else the integer.
    const std::optional<double> real = value.isInteger() ? exactReal(value.toInteger()) : value.toDouble();
    if (real)
        return ::qHash(*real == 0.0 ? 0.0 : *real, seed);
    return ::qHash(value.toInteger(), seed);
}

} // namespace ql::data
