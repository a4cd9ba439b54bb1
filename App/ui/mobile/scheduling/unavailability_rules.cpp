/*
 * Turns substitution entries into display text and holds the editor's rules for dates, repeat
 * pickers and saving. The functions are free of state: each works from its arguments and returns a
 * text, a changed copy or a verdict, so a caller has to store the result itself. Repeat rules are
 * first split into key and value pairs, from which the summary line is put together. The picker
 * functions form a set, because choices, shown index and chosen value must agree on the same
 * zero-based positions. Date coupling runs as dates change, while the save check judges the
 * finished state.
 */
#include "ui/mobile/scheduling/unavailability_rules.h"

#include "core/utils/date_util.h"
#include "core/utils/icu_date_format.h"
#include "kernel/bidi_text.h"
#include "kernel/json/iso_date.h"
#include "ql_localization/l10n_generated.h"

using namespace Qt::StringLiterals;

namespace ql::scheduling {

// The locale decides the order and separators of the fields that the skeleton names. If the ICU
// formatting throws, the text falls back to ISO form, so a caller gets a text instead of an
// exception.
QString skeletonText(const QDateTime& time, const QString& skeleton, const QLocale& locale)
{
    try {
        return icu_date::format(time, icu_date::patternForSkeleton(skeleton, locale), locale);
    } catch (const std::exception&) {
        return time.toString(Qt::ISODate);
    }
}

// Unlike skeletonText, the pattern is used literally; the locale does not rearrange its fields.
// The ISO fallback is the same.
QString patternText(const QDateTime& time, const QString& pattern, const QLocale& locale)
{
    try {
        return icu_date::format(time, pattern, locale);
    } catch (const std::exception&) {
        return time.toString(Qt::ISODate);
    }
}

namespace {

// Splits a rule such as "A=1;B=2" into (A, 1) and (B, 2), keeping the order. An absent or empty
// rule gives an empty list, which repeatInformation reads as no repeat.
QList<std::pair<QString, QString>> ruleParts(const std::optional<QString>& rule)
{
    QList<std::pair<QString, QString>> parts;
    if (!rule || rule->isEmpty())
        return parts;
    for (const QString& part : rule->split(u';', Qt::SkipEmptyParts)) {
        // Only the first equals sign separates, so any later one stays in the value. A part
        // without one is kept as a key with a null value.
        const qsizetype equals = part.indexOf(u'=');
        if (equals < 0)
            parts.append({part, QString()});
        else
            parts.append({part.left(equals), part.mid(equals + 1)});
    }
    return parts;
}

// With a duplicate key the first one wins. The key is compared case-sensitively, and nullopt means
// it does not occur at all, which differs from a key with an empty value.
std::optional<QString> ruleValue(const QList<std::pair<QString, QString>>& parts, const QString& key)
{
    for (const auto& [k, v] : parts) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

QString dayName(DayOfWeek day, const L10n& texts)
{
    switch (day) {
    case DayOfWeek::monday:
        return texts.monday();
    case DayOfWeek::tuesday:
        return texts.tuesday();
    case DayOfWeek::wednesday:
        return texts.wednesday();
    case DayOfWeek::thursday:
        return texts.thursday();
    case DayOfWeek::friday:
        return texts.friday();
    case DayOfWeek::saturday:
        return texts.saturday();
    case DayOfWeek::sunday:
        return texts.sunday();
    }
    // Reached only by a value outside the seven days, which a cast from an integer could produce.
    return {};
}

} // namespace

// Collects the pieces in a fixed order (interval, day, end date), joins them with commas and puts
// them into one localised sentence. A piece that is absent from the rule is simply left out.
QString repeatInformation(const StaffSubstitution& entry, const L10n& texts)
{
    const auto parts = ruleParts(entry.recurrence ? entry.recurrence->rrule : std::nullopt);
    if (parts.isEmpty())
        return texts.noRepeats();
    QStringList pieces;
    if (const auto freq = ruleValue(parts, RuleProperties::frequency)) {
        bool readable = false;
        int interval = ruleValue(parts, RuleProperties::interval).value_or(QString()).toInt(&readable);
        // A missing or non-numeric interval counts as 1, so a weekly rule without one reads as
        // every 1 week.
        if (!readable)
            interval = 1;
        switch (freqFromString(*freq)) {
        case RepeatsFrequency::weekly:
            pieces.append(texts.everyNumWeeks(interval));
            break;
        case RepeatsFrequency::daily:
            pieces.append(texts.everyNumDays(interval));
            break;
        case RepeatsFrequency::monthly:
            pieces.append(texts.everyNumMonths(interval));
            break;
        case RepeatsFrequency::never:
            break;
        }
    }
    // A weekday takes precedence: the day of the month is looked at only when the rule has no
    // weekday.
    if (const auto byDay = ruleValue(parts, RuleProperties::byDay)) {
        pieces.append(texts.dayLabel(dayName(dayOfWeekFromRule(*byDay), texts)));
    } else if (const auto byMonthDay = ruleValue(parts, RuleProperties::byMonthDay)) {
        const int day = byMonthDay->toInt();
        // Days that some months lack are shown as the last day of the month: 28 is shown as 28,
        // while 29, 31 and -1 all give the last-day text.
        if (day < 0 || day > 28)
            pieces.append(texts.lastDayOfMonth());
        else
            pieces.append(texts.dayLabel(day));
    }
    std::optional<QString> to;
    if (entry.recurrence && entry.recurrence->datesApplicable && entry.recurrence->datesApplicable->contains(u"to"_s))
        to = entry.recurrence->datesApplicable->value(u"to"_s);
    if (to) {
        // An end date that can't be parsed drops only this piece; the rest of the summary is still
        // shown.
        try {
            const QDate date = json::parseIsoDateTime(*to).date();
            pieces.append(texts.untilDate(skeletonText(date.startOfDay(), u"yMMMd"_s)));
        } catch (const std::exception&) {
        }
    }
    return texts.repeatInformation(pieces.join(u", "_s));
}

// Gives the start or end in the device's time zone, or an empty string when the event or the key
// is absent or the text does not parse.
QString entryDateTimeText(const StaffSubstitution& entry, bool end)
{
    if (!entry.recurrence || !entry.recurrence->event)
        return {};
    const QString key = end ? u"end"_s : u"start"_s;
    if (!entry.recurrence->event->contains(key))
        return {};
    const std::optional<QString> text = entry.recurrence->event->value(key);
    try {
        QDateTime wall = json::parseIsoDateTime(*text);
        // The stored digits are a wall clock time in the entry's own zone, so an offset or UTC
        // mark in the text is dropped without converting: 09:00Z becomes plain 09:00. Converting
        // here would shift the time twice, as the next step applies the entry's zone.
        if (wall.timeSpec() != Qt::LocalTime)
            wall = QDateTime(wall.date(), wall.time());
        const QDateTime instant = entry.timeZoneString ? DateUtil::convertLocalToStandardized(wall, *entry.timeZoneString) : wall;
        const QDateTime local = instant.toLocalTime();
        return skeletonText(local, u"yMMMd"_s) + u' ' + skeletonText(local, u"Hm"_s);
    } catch (const std::exception&) {
        return {};
    }
}

QString replacementLine(const StaffSubstitution& entry, const std::function<std::optional<Contact>(qint64)>& findContact,
                        const L10n& texts)
{
    // Only the first contact id is shown, even if there are several. When the lookup is absent or
    // finds nothing, the line still says the entry is replaced, with both names passed as empty.
    if (entry.staffAssignment && entry.staffAssignment->contactIds && !entry.staffAssignment->contactIds->isEmpty()) {
        const std::optional<Contact> contact =
            findContact ? findContact(entry.staffAssignment->contactIds->first()) : std::nullopt;
        const QString first = contact ? contact->firstName.value_or(QString()) : QString();
        const QString last = contact ? contact->lastName.value_or(QString()) : QString();
        return texts.replacedBy(isolated(texts.formattedFullName(first, last)));
    }
    return texts.noReplacement();
}

EditorFieldLayout editorFieldLayout(double windowWidth)
{
    // The limit itself belongs to the wide layout: 479 stacks the fields, 480 puts them side by
    // side.
    if (windowWidth < 480)
        return {true, 200, 200};
    return {false, 180, 120};
}

// Derives the typed date pattern from the locale's own numeric order, widening each field to a
// fixed length: "d.M.y" becomes "DD.MM.YYYY". A repeated letter adds nothing, so "dd" also gives
// one "DD".
QString numericDatePattern(const QLocale& locale)
{
    const QString pattern = icu_date::patternForSkeleton(u"yMd"_s, locale);
    // Only day, month and year fields with separators make a typed pattern.
    QString result;
    bool day = false;
    bool month = false;
    bool year = false;
    for (const QChar c : pattern) {
        if (c == u'd') {
            if (!day)
                result += u"DD"_s;
            day = true;
        } else if (c == u'M' || c == u'L') {
            if (!month)
                result += u"MM"_s;
            month = true;
        } else if (c == u'y') {
            if (!year)
                result += u"YYYY"_s;
            year = true;
        } else if (c.isLetter()) {
            // Any other letter, including one inside quoted literal text, makes the pattern unfit
            // for typing, so the whole result is replaced by the default.
            return u"MM/DD/YYYY"_s;
        } else if (!result.isEmpty() && !(day && month && year)) {
            // Separators count only between fields. Leading ones are skipped, and so is whatever
            // follows the third field, so "y. M. d." gives "YYYY. MM. DD".
            result += c;
        }
    }
    if (!(day && month && year))
        return u"MM/DD/YYYY"_s;
    return result;
}

// Moves the start and keeps the other dates from falling before it. For a timed entry from the 3rd
// to the 5th, a start on the 4th leaves the end alone, while a start on the 8th moves the end to
// the 8th.
EditorDates withStartDate(EditorDates dates, QDate day)
{
    if (dates.endDate < day && !dates.isAllDay) {
        dates.startDate = day;
        dates.endDate = day;
    } else {
        dates.startDate = day;
        // An all-day entry has its end set to the day after the start on every start change,
        // whatever the end was before.
        if (dates.isAllDay)
            dates.endDate = day.addDays(1);
    }
    if (dates.endRepeat < day)
        dates.endRepeat = day;
    return dates;
}

// The counterpart of withStartDate: an end before the start pulls the start back to the same day,
// and the repeat end is raised to at least the new end.
EditorDates withEndDate(EditorDates dates, QDate day)
{
    dates.endDate = day;
    if (dates.startDate > day)
        dates.startDate = day;
    if (dates.endRepeat < day)
        dates.endRepeat = day;
    return dates;
}

// Maps the stored values to list positions, so counts and days that start at 1 lose one. It relies
// on the enumerators' numeric order matching the order of repeatChoices.
int repeatPickerIndex(RepeatsFields field, const Repeats& repeats)
{
    int index = 0;
    switch (field) {
    case RepeatsFields::frequency:
        index = static_cast<int>(repeats.frequency);
        break;
    case RepeatsFields::every:
        switch (repeats.frequency) {
        case RepeatsFrequency::daily:
            index = repeats.dailyEvery - 1;
            break;
        case RepeatsFrequency::weekly:
            index = repeats.weeklyEvery - 1;
            break;
        case RepeatsFrequency::monthly:
            index = repeats.monthlyEvery - 1;
            break;
        case RepeatsFrequency::never:
            index = 0;
            break;
        }
        break;
    case RepeatsFields::days:
        if (repeats.frequency == RepeatsFrequency::weekly)
            index = static_cast<int>(repeats.dayOfWeek);
        else if (repeats.frequency == RepeatsFrequency::monthly)
            index = repeats.dayOfMonth - 1;
        break;
    }
    // A stored day of -1 (last day of the month) would give -2, so negative results are shown as
    // the first choice.
    return index < 0 ? 0 : index;
}

// The inverse of repeatPickerIndex: a position becomes a stored value, and a negative index
// changes nothing. Each frequency keeps its own interval, so switching frequency does not
// overwrite the others.
Repeats chooseRepeat(RepeatsFields field, int index, Repeats repeats, std::optional<int>* lastDayToast)
{
    if (index < 0)
        return repeats;
    switch (field) {
    case RepeatsFields::frequency:
        if (index <= 3)
            repeats.frequency = static_cast<RepeatsFrequency>(index);
        break;
    case RepeatsFields::every:
        switch (repeats.frequency) {
        case RepeatsFrequency::daily:
            repeats.dailyEvery = index + 1;
            break;
        case RepeatsFrequency::weekly:
            repeats.weeklyEvery = index + 1;
            break;
        case RepeatsFrequency::monthly:
            repeats.monthlyEvery = index + 1;
            break;
        case RepeatsFrequency::never:
            break;
        }
        break;
    case RepeatsFields::days:
        if (repeats.frequency == RepeatsFrequency::weekly && index <= 6) {
            repeats.dayOfWeek = static_cast<DayOfWeek>(index);
        } else if (repeats.frequency == RepeatsFrequency::monthly) {
            repeats.dayOfMonth = index + 1;
            // Position 28 stores day 29, which not every month has, so the day is reported through
            // lastDayToast. The pointer may be null, and its target is left untouched in all other
            // cases, so the caller must start with an empty optional.
            if (repeats.dayOfMonth > 28 && lastDayToast)
                *lastDayToast = repeats.dayOfMonth;
        }
        break;
    }
    return repeats;
}

// The order of each list is a contract with the two picker functions above. The list is empty
// where a field has no meaning, such as the interval for never or the days for daily.
QStringList repeatChoices(RepeatsFields field, RepeatsFrequency frequency, const L10n& texts)
{
    QStringList choices;
    switch (field) {
    case RepeatsFields::frequency:
        return {texts.never(), texts.daily(), texts.weekly(), texts.monthly()};
    case RepeatsFields::every:
        if (frequency == RepeatsFrequency::daily)
            for (int n = 1; n <= 10; ++n)
                choices.append(texts.formattedNumDays(n));
        else if (frequency == RepeatsFrequency::weekly)
            for (int n = 1; n <= 4; ++n)
                choices.append(texts.formattedNumWeeks(n));
        else if (frequency == RepeatsFrequency::monthly)
            for (int n = 1; n <= 12; ++n)
                choices.append(texts.formattedNumMonths(n));
        return choices;
    case RepeatsFields::days:
        if (frequency == RepeatsFrequency::weekly)
            for (int d = 0; d < 7; ++d)
                choices.append(dayName(static_cast<DayOfWeek>(d), texts));
        else if (frequency == RepeatsFrequency::monthly)
            for (int n = 1; n <= 31; ++n)
                choices.append(QString::number(n));
        return choices;
    }
    return choices;
}

// Returns the first failure in a fixed order, so the member sees one message at a time.
SaveCheck checkSave(bool formValid, const Unavailability& state)
{
    if (!formValid)
        return SaveCheck::missingFormFields;
    bool ticked = false;
    // Entries that are present but off don't count; at least one calendar must be on.
    for (const auto& [id, on] : state.checkedCalendars)
        ticked = ticked || on;
    if (!ticked)
        return SaveCheck::selectCalendar;
    const QDateTime start = UnavailabilityController::combineDateAndTime(state.startDate, state.startTime);
    const QDateTime end = UnavailabilityController::combineDateAndTime(state.endDate, state.endTime);
    // The end must be strictly later than the start, with date and time combined: 09:00 to 09:00
    // on one day is refused.
    if (!(end > start))
        return SaveCheck::endDateError;
    // The repeat end matters only when a repeat is chosen, and it must lie after the end date;
    // being equal to it is refused.
    if (state.repeats.frequency != RepeatsFrequency::never && !(state.repeats.endRepeat > state.endDate))
        return SaveCheck::endRepeatsError;
    return SaveCheck::ok;
}

// An empty text stands for a passed check.
QString saveCheckText(SaveCheck check, const L10n& texts)
{
    switch (check) {
    case SaveCheck::ok:
        return {};
    case SaveCheck::missingFormFields:
        return texts.missingFormFields();
    case SaveCheck::selectCalendar:
        return texts.selectCalendar();
    case SaveCheck::endDateError:
        return texts.endDateError();
    case SaveCheck::endRepeatsError:
        return texts.endRepeatsError();
    }
    return {};
}

} // namespace ql::scheduling
