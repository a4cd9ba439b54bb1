/*
 * Turns what a member types or picks in a date or time field into values reported to the screen.
 * Both classes keep bare digits and build the shown text from them on each read, so an edit passes
 * through digitsAfterEdit first and textChanged then makes the field read its text again. Values
 * go out when focus is lost or a picker choice arrives; typing alone reports none.
 */
#include "ql_ui_toolkit/date_field_state.h"

namespace ql::ui {

DateFieldState::DateFieldState(QObject* parent) : QObject(parent) {}

void DateFieldState::setPattern(const QString& pattern)
{
    if (pattern == m_patternText)
        return;
    m_patternText = pattern;
    m_pattern = getDatePattern(pattern);
    // Digits are stored in the pattern's order, so the initial date is written out anew; without
    // one, digits already typed stay and are read in the new order.
    if (m_initial.isValid())
        m_digits = parseDate(m_initial, m_pattern);
    emit patternChanged();
    emit textChanged();
}

// Does not clamp digits already in the field; the new bound counts at the next loss of focus.
void DateFieldState::setFirstDate(QDate date)
{
    if (date == m_first)
        return;
    m_first = date;
    emit rangeChanged();
}

void DateFieldState::setLastDate(QDate date)
{
    if (date == m_last)
        return;
    m_last = date;
    emit rangeChanged();
}

void DateFieldState::setInitialDate(QDate date)
{
    if (date == m_initial)
        return;
    m_initial = date;
    emit initialDateChanged();
    // An invalid date empties the field. Setting the same date again returns above, so digits
    // typed since then stay.
    setDigits(date.isValid() ? parseDate(date, m_pattern) : QString());
}

void DateFieldState::setCalendarDate(QDate date)
{
    if (date == m_calendar)
        return;
    m_calendar = date;
    emit rangeChanged();
}

void DateFieldState::setEmptyAllowed(bool allowed)
{
    if (allowed == m_emptyAllowed)
        return;
    m_emptyAllowed = allowed;
    emit emptyAllowedChanged();
}

void DateFieldState::edit(const QString& newText)
{
    const DatePattern pattern = m_pattern;
    const QString digits = digitsAfterEdit(newText, m_digits, kMaxLength, QLatin1Char('-'),
                                           [pattern](const QString& d) { return formatDateDigits(d, pattern); });
    setDigits(digits);
    // The field shows our text even when the digits stayed (an undone edit).
    emit textChanged();
}

void DateFieldState::setFocused(bool focused)
{
    if (focused) {
        setError(false);
        return;
    }
    if (m_digits.isEmpty()) {
        setError(!m_emptyAllowed);
        emit dateCleared();
        return;
    }
    if (m_digits.size() != 8) {
        setError(true);
        return;
    }
    // With dMy, "31022024" carries over to 2 March 2024 before the clamp. The digits are rewritten
    // before the signal, so a handler that reads the text sees the clamped date.
    const QDate date = clampDate(dateFromDigits(m_digits, m_pattern), m_first, m_last);
    setDigits(parseDate(date, m_pattern));
    emit dateEntered(date);
}

void DateFieldState::pick(QDate date)
{
    if (!date.isValid())
        return;
    setDigits(parseDate(date, m_pattern));
    setError(false);
    emit dateEntered(date);
}

QDate DateFieldState::pickerStartDate() const
{
    // An empty field opens the calendar on its calendar date or today, not on the range's first day.
    const QDate start = m_initial.isValid() ? m_initial : m_calendar.isValid() ? m_calendar : QDate::currentDate();
    // An unset QDate sorts before every valid one, so clampDate would return an unset last date.
    if (!m_first.isValid() || !m_last.isValid())
        return start;
    return clampDate(start, m_first, m_last);
}

void DateFieldState::setDigits(const QString& digits)
{
    if (digits == m_digits)
        return;
    m_digits = digits;
    emit textChanged();
}

void DateFieldState::setError(bool error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

TimeFieldState::TimeFieldState(QObject* parent) : QObject(parent) {}

void TimeFieldState::setInitialTime(QTime time)
{
    if (time == m_initial)
        return;
    m_initial = time;
    emit initialTimeChanged();
    setDigits(time.isValid() ? parseTime(time) : QString());
}

void TimeFieldState::edit(const QString& newText)
{
    setDigits(digitsAfterEdit(newText, m_digits, kMaxLength, QLatin1Char(':'), formatTimeDigits));
    emit textChanged();
}

void TimeFieldState::setFocused(bool focused)
{
    if (focused) {
        setError(false);
        return;
    }
    // Unlike a date, an out-of-range time is not carried over: "2460" sets the error flag, and so
    // does an empty field.
    const std::optional<QTime> time = timeFromDigits(m_digits);
    if (!time) {
        setError(true);
        return;
    }
    emit timeEntered(time->hour(), time->minute());
}

void TimeFieldState::pick(int hour, int minute)
{
    const QTime time(hour, minute);
    if (!time.isValid())
        return;
    setDigits(parseTime(time));
    setError(false);
    emit timeEntered(hour, minute);
}

void TimeFieldState::setDigits(const QString& digits)
{
    if (digits == m_digits)
        return;
    m_digits = digits;
    emit textChanged();
}

void TimeFieldState::setError(bool error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

} // namespace ql::ui
