/*
 * Converts dates and times to and from the bare digit strings that the field states keep, and
 * works out which digits survive an edit. The digits do not record the order of their parts, so a
 * date written with one pattern must be read with the same one. Separators are put in for display
 * only, and digitsAfterEdit strips them when the changed text comes back. The functions hold no
 * state.
 */
#include "ql_ui_toolkit/date_input.h"

using namespace Qt::StringLiterals;

namespace ql::ui {

namespace {

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

bool isAsciiDigit(QChar c)
{
    // QChar::isDigit would also accept the digits of other scripts.
    return c >= u'0' && c <= u'9';
}

QString onlyDigits(const QString& text)
{
    QString digits;
    for (QChar c : text) {
        if (isAsciiDigit(c))
            digits += c;
    }
    return digits;
}

} // namespace

QString datePatternText(DatePattern pattern)
{
    switch (pattern) {
    case DatePattern::dMy:
        return u"DatePattern.dMy"_s;
    case DatePattern::Mdy:
        return u"DatePattern.Mdy"_s;
    case DatePattern::yMd:
        return u"DatePattern.yMd"_s;
    }
    return {};
}

DatePattern getDatePattern(const QString& pattern)
{
    if (pattern.isEmpty())
        return DatePattern::dMy;
    // Only the first letter decides: "yyyy.MM.dd" gives yMd, and a text starting with anything but
    // y or m gives dMy.
    const QChar first = pattern.front();
    if (first == u'y' || first == u'Y')
        return DatePattern::yMd;
    if (first == u'm' || first == u'M')
        return DatePattern::Mdy;
    return DatePattern::dMy;
}

// The year is not padded, so only years 1000 to 9999 give eight digits. An invalid date would give
// zeros, not an empty text, so setInitialDate tests for it first.
QString parseDate(QDate date, DatePattern pattern)
{
    const QString year = QString::number(date.year());
    const QString month = twoDigits(date.month());
    const QString day = twoDigits(date.day());
    switch (pattern) {
    case DatePattern::yMd:
        return year + month + day;
    case DatePattern::Mdy:
        return month + day + year;
    case DatePattern::dMy:
        return day + month + year;
    }
    return {};
}

QString formatDateDigits(const QString& digits, DatePattern pattern)
{
    const QString sep = u"-"_s;
    const qsizetype n = digits.size();
    if (pattern == DatePattern::yMd) {
        if (n < 4)
            return digits;
        if (n < 6)
            return digits.left(4) + sep + digits.mid(4);
        return digits.left(4) + sep + digits.mid(4, 2) + sep + digits.mid(6);
    }
    // A separator follows as soon as a part is complete: "05" shows as "05-", "0506" as "05-06-",
    // and eight digits fill ten characters.
    if (n < 2)
        return digits;
    if (n < 4)
        return digits.left(2) + sep + digits.mid(2);
    return digits.left(2) + sep + digits.mid(2, 2) + sep + digits.mid(4);
}

QString hintText(DatePattern pattern)
{
    switch (pattern) {
    case DatePattern::dMy:
        return u"DD-MM-YYYY"_s;
    case DatePattern::Mdy:
        return u"MM-DD-YYYY"_s;
    case DatePattern::yMd:
        return u"YYYY-MM-DD"_s;
    }
    return {};
}

QDate dateFromDigits(const QString& digits, DatePattern pattern)
{
    int year = 0;
    int month = 0;
    int day = 0;
    switch (pattern) {
    case DatePattern::yMd:
        year = digits.mid(0, 4).toInt();
        month = digits.mid(4, 2).toInt();
        day = digits.mid(6, 2).toInt();
        break;
    case DatePattern::Mdy:
        month = digits.mid(0, 2).toInt();
        day = digits.mid(2, 2).toInt();
        year = digits.mid(4, 4).toInt();
        break;
    case DatePattern::dMy:
        day = digits.mid(0, 2).toInt();
        month = digits.mid(2, 2).toInt();
        year = digits.mid(4, 4).toInt();
        break;
    }
    // The calendar has no year 0: the year before 1 is -1.
    const QDate januaryFirst(year == 0 ? -1 : year, 1, 1);
    // Starting from the first of January keeps addMonths from shortening the day. With dMy,
    // "00032024" goes to 1 March 2024, then back one day to 29 February.
    return januaryFirst.addMonths(month - 1).addDays(day - 1);
}

QDate clampDate(QDate date, QDate first, QDate last)
{
    if (date < first)
        return first;
    if (date > last)
        return last;
    return date;
}

QString parseTime(QTime time)
{
    return twoDigits(time.hour()) + twoDigits(time.minute());
}

QString formatTimeDigits(const QString& digits)
{
    if (digits.size() < 2)
        return digits;
    return digits.left(2) + u':' + digits.mid(2);
}

std::optional<QTime> timeFromDigits(const QString& digits)
{
    if (digits.size() != 4)
        return std::nullopt;
    const int hour = digits.left(2).toInt();
    const int minute = digits.mid(2).toInt();
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60)
        return std::nullopt;
    return QTime(hour, minute);
}

// With "05-06-" shown, deleting the last separator leaves the digits "0506" unchanged; they become
// "050", since formatting would otherwise put the separator straight back. Call this only for a
// real change: the shown "05-0" passed back as it is would lose its last digit.
QString digitsAfterEdit(const QString& newText, const QString& currentDigits, int maxLength, QChar separator,
                        const std::function<QString(const QString&)>& format)
{
    QString newDigits = onlyDigits(newText);
    if (newText.size() <= maxLength && (newText.isEmpty() || isAsciiDigit(newText.back()))) {
        // The text lost a separator but no digit: the member deleted the separator, so the digit
        // before it goes as well.
        if (newDigits == currentDigits && !newDigits.isEmpty())
            newDigits.chop(1);
        return newDigits;
    }
    if (!newText.isEmpty() && newText.back() == separator) {
        // A typed separator: the field places its own separators, so only the digits count.
        if (format(newDigits).size() <= maxLength)
            return newDigits;
    }
    // Reached by "05-a", whose last character is neither digit nor separator, and by a ninth digit
    // typed after a full date, which makes the text 11 characters long.
    return currentDigits;
}

} // namespace ql::ui
