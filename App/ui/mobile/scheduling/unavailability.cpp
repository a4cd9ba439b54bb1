/*
 * Keeps the state of a form in which a member enters when they are unavailable, and translates it
 * to and from staff substitutions. The setters funnel through update(), which publishes a changed
 * copy of the state. A save waits for the calendar list, turns ticked calendars, times, repeat
 * rule and replacements into requests, and hands them to the staff substitutions controller.
 * Opening an existing entry runs the other way: its event times, rule and group are parsed back
 * into form values. The two directions mirror each other, so a change to a text format on one side
 * needs its counterpart on the other.
 */
#include "ui/mobile/scheduling/unavailability.h"

#include "core/utils/date_util.h"
#include "kernel/clock_provider.h"
#include "kernel/errors.h"
#include "kernel/json/iso_date.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"
#include "ui/mobile/scheduling/calendar_list.h"
#include "ui/mobile/scheduling/staff_substitutions.h"

#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql::scheduling {

namespace {

// Gives the system zone's IANA id. readEventTime compares this text with an entry's zone name, so
// both sides need the same naming scheme for equal zones to match.
class SystemTimeZoneName final : public TimeZoneNameSource {
public:
    QString localTimeZoneName() const override { return QString::fromUtf8(QTimeZone::systemTimeZoneId()); }
};

QString dateText(QDate date)
{
    return date.toString(u"yyyy-MM-dd"_s);
}

// Rebuilds the time from hour and minute, so seconds are sent as zero: 14:05:37 becomes
// "T14:05:00" after the date.
QString wallText(QDate date, QTime time)
{
    return dateText(date) + u'T' + QTime(time.hour(), time.minute()).toString(u"HH:mm:ss"_s);
}

// Linear search that returns the first match, or null when the key is absent. The pointer leads
// into the list itself, so it is valid only while that list lives and stays unchanged.
template<typename V>
const V* findIn(const QList<std::pair<QString, V>>& entries, const QString& key)
{
    for (const auto& [k, value] : entries) {
        if (k == key)
            return &value;
    }
    return nullptr;
}

} // namespace

// Ignores case because rules carry upper-case words such as "WEEKLY". Text that is none of the
// first three, an empty one included, counts as monthly.
RepeatsFrequency freqFromString(const QString& text)
{
    const QString lower = text.toLower();
    if (lower == u"never"_s)
        return RepeatsFrequency::never;
    if (lower == u"daily"_s)
        return RepeatsFrequency::daily;
    if (lower == u"weekly"_s)
        return RepeatsFrequency::weekly;
    return RepeatsFrequency::monthly;
}

// Uses the enum value as list index, so DayOfWeek must run from Monday as 0 to Sunday as 6;
// reordering the enum would change the codes sent.
QString ruleCode(DayOfWeek day)
{
    static const QStringList codes {u"MO"_s, u"TU"_s, u"WE"_s, u"TH"_s, u"FR"_s, u"SA"_s, u"SU"_s};
    return codes.at(static_cast<int>(day));
}

// Inverse of ruleCode, found by trying all seven days. The match is exact: "WE" gives Wednesday,
// while "we" or a list such as "MO,WE" matches nothing, is logged and falls back to Monday.
DayOfWeek dayOfWeekFromRule(const QString& code)
{
    for (int i = 0; i < 7; ++i) {
        if (ruleCode(static_cast<DayOfWeek>(i)) == code)
            return static_cast<DayOfWeek>(i);
    }
    Log::e(UnavailabilityController::kTag, u"Unable to get DayOfWeek from RRule"_s,
           std::make_exception_ptr(ArgumentError("Unknown day code " + code.toStdString())));
    return DayOfWeek::monday;
}

const Provider<std::shared_ptr<TimeZoneNameSource>> timeZoneNameSourceProvider("timeZoneNameSourceProvider",
                                                                               [](Ref&) -> std::shared_ptr<TimeZoneNameSource> {
                                                                                   return std::make_shared<SystemTimeZoneName>();
                                                                               });

// The base class is initialised before m_ref, so the clock is read through the parameter, which is
// moved from afterwards. defaults() sets no time zone, hence the initTimezone() call in the body;
// readEventTime and formatRequest rely on that zone.
UnavailabilityController::UnavailabilityController(Ref ref)
    : Notifier(defaults(ref.read(clockProvider)->now())), m_ref(std::move(ref))
{
    initTimezone();
}

QDateTime UnavailabilityController::now() const
{
    return m_ref.read(clockProvider)->now();
}

// Start and end fall on the same minute of the same day, with seconds cut off, and the repeat end
// is that day too. It is static because the constructor needs it before the object has a state.
Unavailability UnavailabilityController::defaults(const QDateTime& now)
{
    Unavailability value;
    const QTime time(now.time().hour(), now.time().minute());
    value.startTime = time;
    value.endTime = time;
    value.startDate = now.date();
    value.endDate = now.date();
    value.repeats.endRepeat = now.date();
    return value;
}

// The zone is carried over from the old state, since defaults() leaves it unset and it is
// otherwise read just once, at construction.
void UnavailabilityController::setUnavailabilityToDefault()
{
    Unavailability next = defaults(now());
    next.timeZone = state().timeZone;
    setState(next);
}

void UnavailabilityController::initTimezone()
{
    update({.timeZone = m_ref.read(timeZoneNameSourceProvider)->localTimeZoneName()});
}

// Merges a partial change: a field left empty in the change keeps its current value, so an
// optional such as the time zone cannot be cleared this way. All given fields go out in a single
// setState, so listeners don't see a half-applied change.
void UnavailabilityController::update(const UnavailabilityChange& change)
{
    Unavailability next = state();
    if (change.isAllDay)
        next.isAllDay = *change.isAllDay;
    if (change.startTime)
        next.startTime = *change.startTime;
    if (change.endTime)
        next.endTime = *change.endTime;
    if (change.startDate)
        next.startDate = *change.startDate;
    if (change.endDate)
        next.endDate = *change.endDate;
    if (change.checkedCalendars)
        next.checkedCalendars = *change.checkedCalendars;
    if (change.replacements)
        next.replacements = *change.replacements;
    if (change.repeats)
        next.repeats = *change.repeats;
    if (change.timeZone)
        next.timeZone = *change.timeZone;
    if (change.differentTimeZone)
        next.differentTimeZone = *change.differentTimeZone;
    setState(next);
}

// Starts from the current repeats because update() replaces the whole Repeats value; passing a
// fresh one would reset the fields the change doesn't name.
void UnavailabilityController::updateRepeats(const RepeatsChange& change)
{
    Repeats next = state().repeats;
    if (change.updateFrequency)
        next.frequency = *change.updateFrequency;
    if (change.updateDailyEvery)
        next.dailyEvery = *change.updateDailyEvery;
    if (change.updateWeeklyEvery)
        next.weeklyEvery = *change.updateWeeklyEvery;
    if (change.updateMonthlyEvery)
        next.monthlyEvery = *change.updateMonthlyEvery;
    if (change.updateDayOfWeek)
        next.dayOfWeek = *change.updateDayOfWeek;
    if (change.updateDayOfMonth)
        next.dayOfMonth = *change.updateDayOfMonth;
    if (change.updateEndRepeat)
        next.endRepeat = *change.updateEndRepeat;
    update({.repeats = next});
}

// Daily, weekly and monthly each have their own interval, so setting one leaves the others as they
// were. With the frequency "never" there is no interval to store and the state is not published.
void UnavailabilityController::updateRepeatsEvery(RepeatsFrequency frequency, int every)
{
    switch (frequency) {
    case RepeatsFrequency::daily:
        updateRepeats({.updateDailyEvery = every});
        break;
    case RepeatsFrequency::weekly:
        updateRepeats({.updateWeeklyEvery = every});
        break;
    case RepeatsFrequency::monthly:
        updateRepeats({.updateMonthlyEvery = every});
        break;
    case RepeatsFrequency::never:
        break;
    }
}

// Keeps at most one replacement per organisation: a contact overwrites the existing one in place
// or is appended, and no contact removes it. Removing for an organisation without a replacement
// leaves the list as it was, yet the state is still published with differentTimeZone reset.
void UnavailabilityController::updateReplacements(const QString& organizationId, const std::optional<SearchedContact>& contact)
{
    auto replacements = state().replacements;
    auto existing =
        std::find_if(replacements.begin(), replacements.end(), [&](const auto& entry) { return entry.first == organizationId; });
    if (!contact) {
        if (existing != replacements.end())
            replacements.erase(existing);
    } else if (existing != replacements.end()) {
        existing->second = *contact;
    } else {
        replacements.append({organizationId, *contact});
    }
    update({.replacements = replacements, .differentTimeZone = false});
}

// Unticking keeps the pair with false instead of removing it, so a calendar has one pair and holds
// its place. createStaffSubstitution counts pairs per organisation and depends on there being no
// duplicates.
void UnavailabilityController::updateCalendarVisbility(qint64 calendarId, bool ticked)
{
    auto checked = state().checkedCalendars;
    auto existing = std::find_if(checked.begin(), checked.end(), [&](const auto& entry) { return entry.first == calendarId; });
    if (existing != checked.end())
        existing->second = ticked;
    else
        checked.append({calendarId, ticked});
    update({.checkedCalendars = checked});
}

// A calendar that was never ticked has no pair and counts as not visible.
bool UnavailabilityController::isCalendarVisible(qint64 calendarId) const
{
    for (const auto& [id, ticked] : state().checkedCalendars) {
        if (id == calendarId)
            return ticked;
    }
    return false;
}

QList<qint64> UnavailabilityController::activeCalendarIds() const
{
    QList<qint64> ids;
    for (const auto& [id, ticked] : state().checkedCalendars) {
        if (ticked)
            ids.append(id);
    }
    return ids;
}

// Lists each organisation with a ticked calendar once, in calendar list order. Calendars lacking
// an id or an organisation are passed over. It uses the calendars at hand and does not wait for a
// load, unlike the save methods.
QList<qint64> UnavailabilityController::getActiveOrganizations() const
{
    QList<qint64> organizations;
    for (const Calendar& calendar : m_ref.notifier(calendarListProvider)->calendars()) {
        if (calendar.id && calendar.organizationId && isCalendarVisible(*calendar.id)
            && !organizations.contains(*calendar.organizationId))
            organizations.append(*calendar.organizationId);
    }
    return organizations;
}

// Hands the chosen replacements to the staff substitutions controller, whose contacts are searched
// by id when an entry is opened again. A missing or non-numeric id is skipped, because contacts
// are keyed by number.
void UnavailabilityController::addNewContacts()
{
    const auto controller = m_ref.notifier(staffSubstitutionsControllerProvider);
    for (const auto& [orgId, replacement] : state().replacements) {
        bool isNumber = false;
        const qint64 id = replacement.id.value_or(QString()).toLongLong(&isNumber);
        if (!isNumber)
            continue;
        controller->addContact(
            Contact {.id = id, .type = u"contact"_s, .firstName = replacement.firstName, .lastName = replacement.lastName});
    }
}

// Builds one request from the current state. The calendar id is empty for a request that covers a
// whole organisation.
StaffSubstitutionRequest UnavailabilityController::formatRequest(std::optional<qint64> calendarId, qint64 organizationId,
                                                                 std::optional<qint64> contactId) const
{
    const Unavailability& current = state();
    StaffSubstitutionRequest request;
    request.type = u"staffSubstitution"_s;
    request.calendarId = calendarId;
    request.contactId = contactId;
    request.recurrence = data::scheduling::Recurrence {
        .type = u"ical"_s,
        .datesApplicable =
            QMap<QString, QString> {{u"from"_s, dateText(current.startDate)}, {u"to"_s, dateText(getApplicableEndDate())}},
        .event = QMap<QString, QString> {{u"end"_s, formatEventEndTime()}, {u"start"_s, formatEventStartTime()}},
        .rrule = formatRrule(),
    };
    // Replacements are keyed by the organisation id as decimal text, so 42 is looked up as "42".
    // Without a match, or with an id that isn't a number, the request carries no staff assignment.
    if (const SearchedContact* replacement = findIn(current.replacements, QString::number(organizationId))) {
        bool isNumber = false;
        const qint64 id = replacement->id.value_or(QString()).toLongLong(&isNumber);
        if (isNumber)
            request.staffAssignment = data::scheduling::StaffAssignment {.type = u"contact"_s, .contactIds = QList<qint64> {id}};
    }
    request.timeZoneString = current.timeZone;
    return request;
}

// Texts are built from the dates and the wall-clock times themselves: adding a time or a day as elapsed
// seconds would move it by an hour on a day when the clocks change.
QString UnavailabilityController::formatEventStartTime() const
{
    const Unavailability& current = state();
    return wallText(current.startDate, current.isAllDay ? QTime(0, 0) : current.startTime);
}

// An all-day event ends at the midnight after its start day, and endDate plays no part: 2024-03-05
// gives "2024-03-06T00:00:00". checkIsAllDay recognises exactly this shape when the entry is read
// back.
QString UnavailabilityController::formatEventEndTime() const
{
    const Unavailability& current = state();
    if (current.isAllDay)
        return wallText(current.startDate.addDays(1), QTime(0, 0));
    return wallText(current.endDate, current.endTime);
}

// The last day sent as "to". A repeating entry runs to its repeat end; a single one ends with its
// event, which for an all-day 2024-03-05 is 2024-03-06, in line with formatEventEndTime.
QDate UnavailabilityController::getApplicableEndDate() const
{
    const Unavailability& current = state();
    if (current.repeats.frequency != RepeatsFrequency::never)
        return current.repeats.endRepeat;
    return current.isAllDay ? current.startDate.addDays(1) : current.endDate;
}

// The result is in the system's local time, with seconds dropped.
QDateTime UnavailabilityController::combineDateAndTime(QDate date, QTime time)
{
    return QDateTime(date, QTime(time.hour(), time.minute()));
}

// Gives no rule for an entry that doesn't repeat. Otherwise interval, frequency and end come
// first, then a day part for weekly and monthly rules. Every 2 weeks on Wednesday until 2024-06-30
// yields the values 2, WEEKLY, 20240630T000000Z and WE.
std::optional<QString> UnavailabilityController::formatRrule() const
{
    const Repeats& repeats = state().repeats;
    int interval = 1;
    QString frequency;
    switch (repeats.frequency) {
    case RepeatsFrequency::never:
        return std::nullopt;
    case RepeatsFrequency::daily:
        interval = repeats.dailyEvery;
        frequency = u"DAILY"_s;
        break;
    case RepeatsFrequency::weekly:
        interval = repeats.weeklyEvery;
        frequency = u"WEEKLY"_s;
        break;
    case RepeatsFrequency::monthly:
        interval = repeats.monthlyEvery;
        frequency = u"MONTHLY"_s;
        break;
    }
    // UNTIL is the end day's local midnight with a "Z", not converted to UTC.
    QString rule = RuleProperties::interval + u'=' + QString::number(interval) + u';' + RuleProperties::frequency + u'='
                   + frequency + u';' + RuleProperties::until + u'=' + repeats.endRepeat.toString(u"yyyyMMdd"_s) + u"T000000Z"_s;
    if (repeats.frequency == RepeatsFrequency::weekly)
        rule += u';' + RuleProperties::byDay + u'=' + ruleCode(repeats.dayOfWeek);
    // Days 29 to 31 don't occur in every month, so they are sent as -1, which in an iCalendar rule
    // means the month's last day. Values below 1 become -1 as well; 28 stays 28.
    if (repeats.frequency == RepeatsFrequency::monthly)
        rule += u';' + RuleProperties::byMonthDay + u'='
                + QString::number(repeats.dayOfMonth > 28 || repeats.dayOfMonth < 1 ? -1 : repeats.dayOfMonth);
    return rule;
}

// A calendar without an organisation yields 0, whereas an unknown calendar throws. Both save
// methods call this before they hand over their requests, so the throw ends the save with nothing
// sent.
qint64 UnavailabilityController::organizationOf(const QList<Calendar>& calendars, qint64 calendarId)
{
    for (const Calendar& calendar : calendars) {
        if (calendar.id == calendarId)
            return calendar.organizationId.value_or(0);
    }
    throw StateError("Calendar " + std::to_string(calendarId) + " is not in the calendar list");
}

// Sends one request per organisation whose calendars are all ticked, and one per ticked calendar
// for the rest. If organisation 7 has calendars 1, 2 and 3, ticking all three gives a single
// request without calendar id; ticking 1 and 2 gives two requests, one for each.
QCoro::Task<bool> UnavailabilityController::createStaffSubstitution()
{
    // A save made while the calendar list is still on its way waits for it: the organisations come from it.
    const QList<Calendar> calendars = co_await m_ref.notifier(calendarListProvider)->loaded();
    const CalendarsByOrganization grouped = CalendarList::groupByOrganization(calendars);
    QList<std::pair<qint64, qint64>> ticked; // calendar, organisation
    QList<std::pair<qint64, int>> counts;    // organisation, ticked calendars, in first-met order
    for (const auto& [calendarId, isTicked] : state().checkedCalendars) {
        if (!isTicked)
            continue;
        const qint64 orgId = organizationOf(calendars, calendarId);
        ticked.append({calendarId, orgId});
        auto count = std::find_if(counts.begin(), counts.end(), [orgId](const auto& entry) { return entry.first == orgId; });
        if (count == counts.end())
            counts.append({orgId, 1});
        else
            ++count->second;
    }
    // Compares the ticked count with the size of the organisation's group. An organisation without
    // a group gets -1, which no count equals, so its calendars are sent one by one.
    const auto isWhole = [&](qint64 orgId) {
        const QList<Calendar>* all = calendarsOf(grouped, orgId);
        for (const auto& [id, count] : counts) {
            if (id == orgId)
                return count == (all ? all->size() : -1);
        }
        return false;
    };
    QList<StaffSubstitutionRequest> items;
    // Single-calendar requests come first, then the organisation-wide ones. Both loops ask
    // isWhole, so a ticked calendar is covered by exactly one of them.
    for (const auto& [calendarId, orgId] : ticked) {
        if (!isWhole(orgId))
            items.append(formatRequest(calendarId, orgId));
    }
    for (const auto& [orgId, count] : counts) {
        if (isWhole(orgId))
            items.append(formatRequest(std::nullopt, orgId));
    }
    addNewContacts();
    const auto controller = m_ref.notifier(staffSubstitutionsControllerProvider);
    const bool created = co_await controller->createStaffSubstitutions(std::move(items));
    co_return created;
}

// Applies the form's current values to the entries of the group; the ticked calendars are not
// consulted here. With entry 12 on calendar 5 and entry 13 without a calendar, 12 becomes an
// update under the key "12", while 13 becomes a create plus a delete. The group must not be empty
// and every entry needs an id, otherwise it throws before any write.
QCoro::Task<bool> UnavailabilityController::updateStaffSubstitutions(QList<StaffSubstitution> group)
{
    if (group.isEmpty())
        throw ArgumentError("An edit needs the entries it changes");
    const QList<Calendar> calendars = co_await m_ref.notifier(calendarListProvider)->loaded();
    addNewContacts();
    QList<StaffSubstitutionRequest> creates;
    QMap<QString, StaffSubstitutionRequest> updates;
    QList<qint64> deleteIds;
    // The first entry's contact id goes into all updates of the group.
    const std::optional<qint64> contactId = group.first().contactId;
    for (const StaffSubstitution& entry : group) {
        if (!entry.id)
            throw StateError("A staff substitution without id cannot be edited");
        if (entry.calendarId) {
            updates.insert(QString::number(*entry.id),
                           formatRequest(*entry.calendarId, organizationOf(calendars, *entry.calendarId), contactId));
        } else {
            // Organisation-wide entries are replaced, not updated.
            creates.append(formatRequest(std::nullopt, entry.organizationId.value_or(0)));
            deleteIds.append(*entry.id);
        }
    }
    const auto controller = m_ref.notifier(staffSubstitutionsControllerProvider);
    const bool saved =
        co_await controller->updateStaffSubstitutions(std::move(creates), std::move(updates), std::move(deleteIds));
    co_return saved;
}

// True for midnight to midnight exactly one day apart. 2024-03-05 to 2024-03-07 at midnight is two
// days and stays a timed entry. The arguments are already in the member's zone, so midnight is
// judged there.
bool UnavailabilityController::checkIsAllDay(const WallClock& start, const WallClock& end)
{
    return start.time == QTime(0, 0) && end.time == QTime(0, 0) && start.date.daysTo(end.date) == 1;
}

// Compares the optional names as they are: two absent zones are equal, an absent one against a
// known one differs, and so do two different names for the same zone.
bool UnavailabilityController::detectTimeZoneDifference(const std::optional<QString>& timeZone) const
{
    return timeZone != state().timeZone;
}

// Turns an event text into the date and time to show on this device. Plain texts such as
// "2024-03-05T14:30:00" are cut at fixed positions and interpreted in the entry's zone; others are
// parsed as instants.
WallClock UnavailabilityController::readEventTime(const QString& text, const std::optional<QString>& entryZone) const
{
    const QDate date = QDate::fromString(text.left(10), u"yyyy-MM-dd"_s);
    const QTime time = QTime::fromString(text.mid(11, 8), u"HH:mm:ss"_s);
    // A date-only text fails here because its time part is empty. After the seconds, a fraction
    // may follow; a "Z" or "+02:00" directly there sends the text down the instant path.
    if (!date.isValid() || !time.isValid() || (text.size() > 10 && text.at(10) != u'T' && text.at(10) != u' ')
        || (text.size() > 19 && text.at(19) != u'.')) {
        // Not a plain wall-clock text: read it as an instant (a zone or offset is honoured).
        const QDateTime local = json::parseIsoDateTime(text).toLocalTime();
        return {local.date(), local.time()};
    }
    const std::optional<QString>& deviceZone = state().timeZone;
    // The same zone on both sides: the wall clock is the member's own, also where the zone skips it.
    if (!entryZone || entryZone->isEmpty() || entryZone == deviceZone)
        return {date, time};
    const QTimeZone zone(entryZone->toUtf8());
    const QDateTime wall = zone.isValid() ? QDateTime(date, time, zone) : QDateTime(date, time);
    const QDateTime instant = DateUtil::convertLocalToStandardized(wall, *entryZone);
    // A zone name Qt doesn't know can't be converted from, so the wall clock is shown as written.
    if (!zone.isValid())
        return {date, time};
    const QDateTime shown = deviceZone ? DateUtil::getDateInTimeZone(instant, *deviceZone) : instant.toLocalTime();
    return {shown.date(), QTime(shown.time().hour(), shown.time().minute(), shown.time().second())};
}

// Fills the form from an existing entry. Everything is worked out in locals and published by one
// update at the end, so an entry without event start or end throws while the form still holds its
// former values. The form's own time zone is left alone, since readEventTime converts the times to
// it.
void UnavailabilityController::updateUnavailabilityFromStaffSubstitution(const StaffSubstitution& entry)
{
    const QDate today = now().date();
    Repeats repeats;
    repeats.endRepeat = today;

    const auto recurrence = entry.recurrence.value_or(data::scheduling::Recurrence {});
    const auto event = recurrence.event.value_or(QMap<QString, QString> {});
    if (!event.contains(u"start"_s) || !event.contains(u"end"_s))
        throw FormatException("The staff substitution has no event start or end");
    const WallClock start = readEventTime(event.value(u"start"_s), entry.timeZoneString);
    const WallClock end = readEventTime(event.value(u"end"_s), entry.timeZoneString);
    const bool isAllDay = checkIsAllDay(start, end);

    // The repeat end comes from "to", where formatRequest puts the same day as in UNTIL. Cutting
    // to ten characters drops a time part; if the date is missing or unreadable, today stands in.
    QDate endRepeat = today;
    if (const auto applicable = recurrence.datesApplicable; applicable && applicable->contains(u"to"_s)) {
        const QDate to = QDate::fromString(applicable->value(u"to"_s).left(10), u"yyyy-MM-dd"_s);
        if (to.isValid())
            endRepeat = to;
    }

    // The rule: parts split at ";", each at "="; parts without "=" are skipped; UNTIL is not read.
    QMap<QString, QString> rule;
    for (const QString& part : recurrence.rrule.value_or(QString()).split(u';', Qt::SkipEmptyParts)) {
        // A position of 0 means an empty name, which is skipped like a part without "=". When a
        // name occurs twice, the later value wins.
        const qsizetype equals = part.indexOf(u'=');
        if (equals <= 0) {
            Log::e(kTag, u"Skipped a malformed part of the repeat rule: "_s + part);
            continue;
        }
        rule.insert(part.left(equals), part.mid(equals + 1));
    }
    if (rule.contains(RuleProperties::frequency)) {
        repeats.frequency = freqFromString(rule.value(RuleProperties::frequency));
        bool isNumber = false;
        const int interval = rule.value(RuleProperties::interval).toInt(&isNumber);
        // A missing, non-numeric, zero or negative interval leaves the default of Repeats in
        // place, and the two intervals that don't belong to the frequency keep theirs.
        if (isNumber && interval > 0) {
            if (repeats.frequency == RepeatsFrequency::daily)
                repeats.dailyEvery = interval;
            else if (repeats.frequency == RepeatsFrequency::weekly)
                repeats.weeklyEvery = interval;
            else if (repeats.frequency == RepeatsFrequency::monthly)
                repeats.monthlyEvery = interval;
        }
        // A weekday takes precedence: when the rule has both, the day of the month is not read.
        if (rule.contains(RuleProperties::byDay)) {
            repeats.dayOfWeek = dayOfWeekFromRule(rule.value(RuleProperties::byDay));
        } else if (rule.contains(RuleProperties::byMonthDay)) {
            const int day = rule.value(RuleProperties::byMonthDay).toInt(&isNumber);
            // Accepts -1, which formatRrule writes for late days, and 1 to 31; anything else
            // leaves the default.
            if (isNumber && (day == -1 || (day >= 1 && day <= 31)))
                repeats.dayOfMonth = day;
        }
    } else if (!rule.isEmpty()) {
        Log::e(kTag, u"The repeat rule names no frequency: "_s + recurrence.rrule.value_or(QString()));
    }

    // Ticked calendars and the replacement come from the entry's group (same id and recurrence).
    const auto calendars = m_ref.notifier(calendarListProvider);
    const CalendarsByOrganization grouped = calendars->getGroupedCalendarsByOrgId();
    const auto controller = m_ref.notifier(staffSubstitutionsControllerProvider);
    // Starts with the entry alone, so the form can still be filled when the controller has no
    // value yet and throws StateError, or when it holds no matching entry.
    QList<StaffSubstitution> group {entry};
    try {
        if (auto held = controller->getStaffSubstitutionGroupByStaffSubstitution(entry); !held.isEmpty())
            group = held;
    } catch (const StateError&) {
    }
    QList<std::pair<qint64, bool>> checked;
    // Adds a calendar once even if several members cover it. An organisation-wide entry for
    // calendars 1 and 2 plus an entry for calendar 2 ticks 1 and 2, in the order first met.
    const auto tick = [&checked](qint64 id) {
        if (std::none_of(checked.begin(), checked.end(), [id](const auto& e) { return e.first == id; }))
            checked.append({id, true});
    };
    for (const StaffSubstitution& member : group) {
        if (member.calendarId) {
            tick(*member.calendarId);
        } else if (const QList<Calendar>* all = calendarsOf(grouped, member.organizationId.value_or(0))) {
            for (const Calendar& calendar : *all) {
                if (calendar.id)
                    tick(*calendar.id);
            }
        }
    }
    QList<std::pair<QString, SearchedContact>> replacements;
    std::optional<qint64> orgId = entry.organizationId;
    // An entry tied to a calendar may carry no organisation, so it is looked up through that
    // calendar. If none is found, the loop below adds no replacement.
    if (!orgId && entry.calendarId)
        orgId = calendars->findOrganizationIdForCalendar(*entry.calendarId);
    for (const StaffSubstitution& member : group) {
        if (!orgId || !member.staffAssignment || !member.staffAssignment->contactIds
            || member.staffAssignment->contactIds->isEmpty())
            continue;
        // Only the first contact of the first member that has one is used; the break then ends the
        // search. The key is the organisation id in decimal, the form formatRequest looks up.
        const qint64 contactId = member.staffAssignment->contactIds->first();
        const auto contact = controller->findContactById(contactId);
        // A contact the list did not include keeps its id, so a save sends the same replacement.
        replacements.append({QString::number(*orgId), SearchedContact {.id = QString::number(contactId),
                                                                       .firstName = contact ? contact->firstName : std::nullopt,
                                                                       .lastName = contact ? contact->lastName : std::nullopt}});
        break;
    }

    repeats.endRepeat = endRepeat;
    // Calendars and replacements are passed even when empty, which clears whatever the form held
    // before. An all-day entry of 2024-03-05 gets 2024-03-06 as its end date here; while isAllDay
    // is set, the format methods work from the start date.
    update({.isAllDay = isAllDay,
            .startTime = QTime(start.time.hour(), start.time.minute()),
            .endTime = QTime(end.time.hour(), end.time.minute()),
            .startDate = start.date,
            .endDate = end.date,
            .checkedCalendars = checked,
            .replacements = replacements,
            .repeats = repeats,
            .differentTimeZone = detectTimeZoneDifference(entry.timeZoneString)});
}

// The controller goes away once nothing listens, and with it the unsaved form; the next listener
// gets a new one with default values.
const NotifierProvider<UnavailabilityController> unavailabilityControllerProvider(
    "unavailabilityControllerProvider", [](Ref& ref) { return std::make_shared<UnavailabilityController>(ref); },
    Lifetime::AutoDispose);

} // namespace ql::scheduling
