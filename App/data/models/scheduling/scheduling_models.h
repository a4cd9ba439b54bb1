#pragma once

#include "kernel/json/record.h"

#include <QList>
#include <QString>

#include <optional>

// The scheduling feature's read records: calendars, scheduled events and contact-search hits. Every
// member is optional: missing or null leaves it absent; integers take any JSON number, truncated; a
// member of another JSON kind fails the whole read with ql::TypeError.

namespace ql::data::scheduling {

/// One calendar of the member's organisation(s).
struct Calendar {
    std::optional<qint64> id;
    std::optional<QString> type;
    /// The scheduling pages list only calendars whose value is true (absent counts as false).
    std::optional<bool> active;
    std::optional<QString> description;
    std::optional<QString> name;
    std::optional<qint64> organizationId;
    QL_RECORD(Calendar);
};

/// The answer of the calendar list.
struct CalendarData {
    std::optional<QList<Calendar>> data;
    QL_RECORD(CalendarData);
};

/// One entry of the member's schedule: a shift or a contact event (unavailability). `end` comes
/// before `start` in the field order, and so in the JSON, the equality and the text form.
struct SchedulingEvent {
    std::optional<QString> id;
    std::optional<QString> type;
    std::optional<QString> calendarName;
    std::optional<QString> shiftScheduleName;
    std::optional<qint64> calendarId;
    std::optional<QString> end;
    std::optional<qint64> shiftScheduleId;
    std::optional<QString> start;
    std::optional<QString> subStart;
    std::optional<QString> subEnd;
    std::optional<qint64> contactId;
    std::optional<qint64> substitutionId;
    std::optional<bool> replacement;
    QL_RECORD(SchedulingEvent);
};

/// The answer of the event list; an absent list counts as empty for the pages.
struct SchedulingEventData {
    std::optional<QList<SchedulingEvent>> data;
    QL_RECORD(SchedulingEventData);
};

/// The kind of an event, from SchedulingEvent::type.
enum class SchedulingEventType { shift, contact, error };

/// "shift" gives shift, "contact" gives contact, anything else (absent included) gives error.
SchedulingEventType schedulingEventTypeOf(const std::optional<QString>& type);
/// "SchedulingEventType.shift", "SchedulingEventType.contact", "SchedulingEventType.error".
QString toString(SchedulingEventType type);

/// One hit of the contact search (a possible replacement). Its id is a text.
struct SearchedContact {
    std::optional<QString> id;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    QL_RECORD(SearchedContact);
};

/// One page of the contact search.
struct SearchedContactData {
    std::optional<QList<SearchedContact>> data;
    std::optional<qint64> totalPageCount;
    QL_RECORD(SearchedContactData);
};

} // namespace ql::data::scheduling
