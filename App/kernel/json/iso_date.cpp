/*
 * Parses ISO 8601 text into date-times and formats them back from their calendar and clock fields.
 * Parsing matches one pattern, checks the date and time through QDate and QTime, and then resolves
 * the zone: none gives local time, while "Z" or an offset gives UTC. Both formatters share the
 * same field layout and differ in whether they convert to UTC and when they add "Z".
 */
#include "kernel/json/iso_date.h"

#include "kernel/errors.h"

#include <QRegularExpression>

namespace ql::json {

namespace {

[[noreturn]] void invalidDate(QStringView text)
{
    throw FormatException("Invalid date format " + text.toString().toStdString());
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

QString yearText(int year)
{
    // Year 987 gives "0987", 12345 gives "+012345" and -5 gives "-000005".
    if (year >= 0 && year <= 9999)
        return QString::number(year).rightJustified(4, u'0');
    return (year < 0 ? u'-' : u'+') + QString::number(std::abs(year)).rightJustified(6, u'0');
}

QString fieldsText(const QDateTime& value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    return yearText(date.year()) + u'-' + twoDigits(date.month()) + u'-' + twoDigits(date.day()) + u'T' + twoDigits(time.hour())
           + u':' + twoDigits(time.minute()) + u':' + twoDigits(time.second()) + u'.'
           + QString::number(time.msec()).rightJustified(3, u'0');
}

} // namespace

QDateTime parseIsoDateTime(QStringView text)
{
    // Groups 1 to 3 are the date, 4 to 7 the time with its fraction, 8 the "Z" and 9 to 11 the
    // offset; the code below relies on these numbers. The year gives digits back until month and
    // day fit, so "120240506" is year 12024, month 05, day 06. The zone sits inside the time part,
    // so a bare date cannot carry one.
    static const QRegularExpression pattern(QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
                                                           "(?:[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
                                                           " ?(?:([zZ])|([+-])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    const QRegularExpressionMatch m = pattern.match(text.toString());
    if (!m.hasMatch())
        invalidDate(text);

    // A group that took no part in the match yields an empty view, which converts to 0. A date
    // alone therefore means midnight, and "T07" means 07:00:00.
    auto number = [&m](int group) { return m.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    if (!date.isValid())
        invalidDate(text);

    int msec = 0;
    // Padding on the right keeps the decimal place: "5" becomes 500 ms, not 5, and "1239" is cut
    // to 123.
    if (const QStringView fraction = m.capturedView(7); !fraction.isEmpty())
        msec = fraction.left(3).toString().leftJustified(3, u'0').toInt();
    const QTime time(number(4), number(5), number(6), msec);
    if (!time.isValid())
        invalidDate(text);

    const bool utc = m.hasCaptured(8);
    const bool offset = m.hasCaptured(9);
    if (!utc && !offset) {
        QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid()) {
            // A wall-clock time skipped by a daylight-saving change: move it forward by the gap, as if
            // the clock had not been changed yet (02:30 on a spring-forward night reads as 03:30).
            const int offsetBefore = QDateTime(date.addDays(-1), time, Qt::LocalTime).offsetFromUtc();
            // With an offset of +01:00 before the change, 02:30 becomes 01:30 UTC, which the new
            // +02:00 offset shows as 03:30.
            local = QDateTime(date, time, Qt::UTC).addSecs(-offsetBefore).toLocalTime();
        }
        if (!local.isValid())
            invalidDate(text);
        return local;
    }

    QDateTime result(date, time, Qt::UTC);
    if (offset) {
        const int hours = number(10);
        const int minutes = number(11);
        // The pattern admits any two digits, so values such as "+99:00" are stopped here.
        if (hours > 23 || minutes > 59)
            invalidDate(text);
        const int seconds = (hours * 60 + minutes) * 60;
        // An offset east of UTC is ahead of it and is subtracted: 07:08+02:00 becomes 05:08 UTC.
        result = result.addSecs(m.capturedView(9) == u"-" ? seconds : -seconds);
    }
    return result;
}

QString formatIsoDateTime(const QDateTime& value)
{
    switch (value.timeSpec()) {
    case Qt::LocalTime:
        return fieldsText(value);
    case Qt::UTC:
        return fieldsText(value) + u'Z';
    case Qt::OffsetFromUTC:
    case Qt::TimeZone:
        break;
    }
    return fieldsText(value.toUTC()) + u'Z';
}

// Keeps the clock fields whatever the zone: 07:08 at +02:00 gives 07:08 with "Z", where
// formatIsoDateTime gives 05:08.
QString formatServerDate(const QDateTime& value)
{
    return fieldsText(value) + u'Z';
}

} // namespace ql::json
