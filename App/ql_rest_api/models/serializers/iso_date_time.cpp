/*
 * Reads and writes ISO 8601 date-times without losing the microseconds, which QDateTime cannot
 * hold. Parsing leaves the date-time to the kernel's parser and takes the later digits from the
 * same text; writing puts them back after the milliseconds. The codec at the end lets records use
 * the type and adds the place in the JSON to a parsing failure.
 */
#include "ql_rest_api/models/serializers/iso_date_time_codec.h"

#include "kernel/errors.h"
#include "kernel/json/iso_date.h"

#include <nlohmann/json.hpp>

namespace ql::rest {

namespace {

// The digits after the millisecond. The text has already been parsed, so its only "." or "," is
// the one before the fraction of the seconds.
int microsecondsOf(QStringView text)
{
    qsizetype at = text.indexOf(u'.');
    if (at < 0)
        at = text.indexOf(u',');
    if (at < 0)
        return 0;
    QString digits;
    for (qsizetype i = at + 1; i < text.size() && text[i].isDigit() && digits.size() < 6; ++i)
        digits += text[i];
    // Up to three digits fit into the milliseconds, so nothing is left over.
    if (digits.size() <= 3)
        return 0;
    // Padding on the right keeps the place value: ".1234" leaves "4", which becomes "400", that is
    // 400 microseconds, not 4.
    return digits.mid(3).leftJustified(3, u'0').toInt();
}

} // namespace

IsoDateTime IsoDateTime::parse(QStringView text)
{
    return {json::parseIsoDateTime(text), microsecondsOf(text)};
}

QString IsoDateTime::toIsoString() const
{
    QString text = json::formatIsoDateTime(value);
    if (microsecond != 0) {
        // The digits go before a closing "Z". Padding on the left restores lost zeros: 45 is
        // written as "045", so ".123" becomes ".123045".
        const qsizetype end = text.endsWith(u'Z') ? text.size() - 1 : text.size();
        text.insert(end, QString::number(microsecond).rightJustified(3, u'0'));
    }
    return text;
}

bool operator==(const IsoDateTime& a, const IsoDateTime& b)
{
    // Two invalid values are equal whatever their microseconds; an invalid one never equals a
    // valid one.
    if (!a.value.isValid() || !b.value.isValid())
        return a.value.isValid() == b.value.isValid();
    return a.isUtc() == b.isUtc() && a.value == b.value && a.microsecond == b.microsecond;
}

size_t qHash(const IsoDateTime& value, size_t seed)
{
    // Invalid values compare equal, so they must hash alike, without the microseconds.
    if (!value.value.isValid())
        return seed;
    json::combineHash(seed, ::qHash(value.value.toMSecsSinceEpoch()));
    json::combineHash(seed, ::qHash(value.microsecond));
    json::combineHash(seed, ::qHash(value.isUtc()));
    return seed;
}

} // namespace ql::rest

namespace ql::json {

rest::IsoDateTime Codec<rest::IsoDateTime>::read(const Json& j, const Where& w)
{
    if (!j.is_string())
        throwWrongType(w, "string", j);
    const std::string& text = j.get_ref<const std::string&>();
    try {
        return rest::IsoDateTime::parse(QString::fromUtf8(text.data(), qsizetype(text.size())));
    } catch (...) {
        rethrowAt(w);
    }
}

Json Codec<rest::IsoDateTime>::write(const rest::IsoDateTime& v)
{
    // An invalid date-time has no ISO text and is written as null.
    return v.value.isValid() ? Json(v.toIsoString().toStdString()) : Json(nullptr);
}

} // namespace ql::json
