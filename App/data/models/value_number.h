#pragma once

#include "kernel/json/number.h"

#include <QHash>
#include <QString>

namespace ql::data {

/// A JSON number kept as the server sent it (an integer or a real: 7 is written and shown as "7", 7.0
/// as "7.0") but compared by value: 7 equals 7.0, and both hash alike.
class ValueNumber {
public:
    ValueNumber() = default;
    ValueNumber(json::Number number) : m_number(number) {} // NOLINT(google-explicit-constructor)

    const json::Number& number() const { return m_number; }
    bool isInteger() const { return m_number.isInteger(); }
    qint64 toInteger() const { return m_number.toInteger(); }
    double toDouble() const { return m_number.toDouble(); }

    /// "7" for an integer, "7.0" for a whole real, "7.5".
    QString toString() const;

private:
    json::Number m_number;
};

bool operator==(const ValueNumber& a, const ValueNumber& b);
size_t qHash(const ValueNumber& value, size_t seed = 0);

} // namespace ql::data
