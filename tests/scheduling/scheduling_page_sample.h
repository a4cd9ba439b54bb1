#pragma once

// The member's scheduling data the page tests share: three calendars of two organisations, one
// unavailability entry replaced by Ann Lee, and March's events (a shift and that unavailability).

#include <QByteArray>
#include <QString>
#include <QTimeZone>

namespace ql::test {

using namespace Qt::StringLiterals;

// Organisation 7 has calendars 12 and 13, organisation 9 has 20.
inline const QByteArray kPageCalendars = "{\"data\":[{\"id\":12,\"name\":\"Ward A\",\"active\":true,\"organizationId\":7},"
                                         "{\"id\":13,\"name\":\"Ward B\",\"active\":true,\"organizationId\":7},"
                                         "{\"id\":20,\"name\":\"Desk\",\"active\":true,\"organizationId\":9}]}";

// Entry 41: calendar 12, every 2 weeks on Wednesday until 31 March 2025, replaced by Ann Lee (77).
inline QByteArray substitutionsAnswer()
{
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return u"{\"data\":[{\"id\":41,\"type\":\"staffSubstitution\",\"calendarId\":12,\"organizationId\":7,"
           "\"calendarName\":\"Ward A\",\"timeZoneString\":\"%1\",\"recurrence\":{\"type\":\"ical\","
           "\"datesApplicable\":{\"from\":\"2025-03-10\",\"to\":\"2025-03-31\"},"
           "\"event\":{\"start\":\"2025-03-10T09:00:00\",\"end\":\"2025-03-10T17:00:00\"},"
           "\"rrule\":\"INTERVAL=2;FREQ=WEEKLY;UNTIL=20250331T000000Z;BYDAY=WE\"},"
           "\"staffAssignment\":{\"type\":\"contact\",\"contactIds\":[77]}}],"
           "\"included\":[{\"id\":77,\"type\":\"contact\",\"firstName\":\"Ann\",\"lastName\":\"Lee\"}]}"_s.arg(zone)
               .toUtf8();
}

// A shift on 15 March 08:00 to 16:00 and the unavailability of entry 41 on 10 March.
inline const QByteArray kMarchEvents =
    "{\"data\":[{\"id\":\"s1\",\"type\":\"shift\",\"shiftScheduleName\":\"Day shift\",\"calendarId\":12,"
    "\"calendarName\":\"Ward A\",\"start\":\"2025-03-15T08:00:00\",\"end\":\"2025-03-15T16:00:00\"},"
    "{\"id\":\"u1\",\"type\":\"contact\",\"calendarId\":12,\"calendarName\":\"Ward A\",\"substitutionId\":41,"
    "\"start\":\"2025-03-10T09:00:00\",\"end\":\"2025-03-10T17:00:00\"}]}";

} // namespace ql::test
