/*
 * Names, compares and orders the values and keys of a box. Equality looks at the kind first and
 * then at the content, and records are compared by their own equals(), not by pointer.
 */
#include "ql_local_storage/box_value.h"

using namespace Qt::StringLiterals;

namespace ql {

BoxValue::BoxValue(List value) : m_data(std::move(value)) {}
BoxValue::BoxValue(Map value) : m_data(std::move(value)) {}

QString BoxValue::kindName() const
{
    // Indexed by the variant's alternative number, so the order must match BoxValue::Data.
    static const char* const names[] = {"null",         "int",        "double",       "bool", "String", "Uint8List", "List<int>",
                                        "List<double>", "List<bool>", "List<String>", "List", "Map",    "record"};
    if (const Record* record = as<Record>(); record && *record)
        return (*record)->boxTypeName();
    return QString::fromLatin1(names[m_data.index()]);
}

bool operator==(const BoxValue& a, const BoxValue& b)
{
    // No conversion between kinds: the integer 1 and the double 1.0 are unequal.
    if (a.m_data.index() != b.m_data.index())
        return false;
    if (const auto* record = a.as<BoxValue::Record>()) {
        const auto& other = *b.as<BoxValue::Record>();
        // Two null records are equal, a null and a real one are not; past this check both can be
        // dereferenced.
        if (!*record || !other)
            return !*record && !other;
        return (*record)->equals(*other);
    }
    return a.m_data == b.m_data;
}

QString BoxKey::toString() const
{
    return isInt() ? QString::number(intKey()) : textKey();
}

std::strong_ordering operator<=>(const BoxKey& a, const BoxKey& b)
{
    if (a.isInt() != b.isInt())
        return a.isInt() ? std::strong_ordering::less : std::strong_ordering::greater;
    if (a.isInt())
        return a.intKey() <=> b.intKey();
    const int c = QString::compare(a.textKey(), b.textKey(), Qt::CaseSensitive);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

} // namespace ql
