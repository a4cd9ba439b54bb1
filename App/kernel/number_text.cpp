#include "kernel/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace ql {

QString shortestNumberText(double value)
{
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (error != std::errc())
        return QString::number(value, 'g', 17);
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    // Whole numbers keep one decimal zero; exponent forms, "inf" and "nan" stay as they are.
    const bool plainDigits = std::all_of(buffer.data(), end, [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
    if (plainDigits)
        text += QStringLiteral(".0");
    return text;
}

} // namespace ql
