#pragma once

#include <QByteArray>
#include <QString>

#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace ql::channels {

class EncodableValue;

/// A value of a type code the standard codec leaves to its users (128 and above): the code and the
/// standard value written after it. Only codecs that were told the code read one.
struct CustomEncodableValue {
    quint8 type = 128;
    std::shared_ptr<const EncodableValue> value;
    friend bool operator==(const CustomEncodableValue& a, const CustomEncodableValue& b);
    friend bool operator<(const CustomEncodableValue& a, const CustomEncodableValue& b);
};

/// A list value of the standard message codec.
using EncodableList = std::vector<EncodableValue>;
/// A map value of the standard message codec: keys may be any value; the order of the pairs is kept.
using EncodableMap = std::vector<std::pair<EncodableValue, EncodableValue>>;

using EncodableVariant =
    std::variant<std::monostate, bool, qint32, qint64, double, QString, QByteArray, std::vector<qint32>, std::vector<qint64>,
                 std::vector<double>, EncodableList, EncodableMap, std::vector<float>, CustomEncodableValue>;

/// One value that the standard message codec carries: null, Boolean, 32/64-bit integer, float64, text,
/// bytes, typed numeric arrays, list or map.
class EncodableValue : public EncodableVariant {
public:
    using EncodableVariant::EncodableVariant;
    using EncodableVariant::operator=;

    EncodableValue() = default;

    /// An integer, stored as int32 when it fits and as int64 otherwise.
    static EncodableValue fromInteger(qint64 value)
    {
        if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max())
            return EncodableValue(static_cast<qint32>(value));
        return EncodableValue(value);
    }

    const EncodableVariant& variant() const { return *this; }

    bool isNull() const { return std::holds_alternative<std::monostate>(variant()); }

    template<typename T>
    bool holds() const
    {
        return std::holds_alternative<T>(variant());
    }

    template<typename T>
    const T* getIf() const
    {
        return std::get_if<T>(&variant());
    }

    /// The value of either integer kind; none for any other kind.
    std::optional<qint64> integer() const
    {
        if (const auto* v = getIf<qint32>())
            return *v;
        if (const auto* v = getIf<qint64>())
            return *v;
        return std::nullopt;
    }

    friend bool operator==(const EncodableValue& a, const EncodableValue& b) { return a.variant() == b.variant(); }
};

inline bool operator==(const CustomEncodableValue& a, const CustomEncodableValue& b)
{
    if (a.type != b.type)
        return false;
    if (!a.value || !b.value)
        return !a.value && !b.value;
    return *a.value == *b.value;
}

inline bool operator<(const CustomEncodableValue& a, const CustomEncodableValue& b)
{
    if (a.type != b.type)
        return a.type < b.type;
    if (!a.value || !b.value)
        return !a.value && b.value;
    return a.value->variant() < b.value->variant();
}

} // namespace ql::channels
