/*
 * Ties the scheduling structs to their JSON keys and classifies events. A calendar, event or
 * contact-search answer is read into its wrapper record, whose "data" list holds the single
 * records. Code that needs an event's kind passes its type text to schedulingEventTypeOf, and
 * toString turns the resulting enum into text.
 */
#include "data/models/scheduling/scheduling_models.h"

#include "kernel/json/record_impl.h"

using namespace Qt::StringLiterals;

namespace ql::data::scheduling {

QL_RECORD_DEFINE(Calendar, optional("id", &Calendar::id), optional("type", &Calendar::type),
                 optional("active", &Calendar::active), optional("description", &Calendar::description),
                 optional("name", &Calendar::name), optional("organizationId", &Calendar::organizationId));

QL_RECORD_DEFINE(CalendarData, optional("data", &CalendarData::data));

QL_RECORD_DEFINE(SchedulingEvent, optional("id", &SchedulingEvent::id), optional("type", &SchedulingEvent::type),
                 optional("calendarName", &SchedulingEvent::calendarName),
                 optional("shiftScheduleName", &SchedulingEvent::shiftScheduleName),
                 optional("calendarId", &SchedulingEvent::calendarId), optional("end", &SchedulingEvent::end),
                 optional("shiftScheduleId", &SchedulingEvent::shiftScheduleId), optional("start", &SchedulingEvent::start),
                 optional("subStart", &SchedulingEvent::subStart), optional("subEnd", &SchedulingEvent::subEnd),
                 optional("contactId", &SchedulingEvent::contactId), optional("substitutionId", &SchedulingEvent::substitutionId),
                 optional("replacement", &SchedulingEvent::replacement));

QL_RECORD_DEFINE(SchedulingEventData, optional("data", &SchedulingEventData::data));

QL_RECORD_DEFINE(SearchedContact, optional("id", &SearchedContact::id), optional("firstName", &SearchedContact::firstName),
                 optional("lastName", &SearchedContact::lastName));

// totalPageCount is independent of the list: either can be absent while the other is set. As an
// integer member it is truncated, so 3.9 reads as 3.
QL_RECORD_DEFINE(SearchedContactData, optional("data", &SearchedContactData::data),
                 optional("totalPageCount", &SearchedContactData::totalPageCount));

// An empty optional compares unequal to a string, so an absent type falls through both tests
// without a has_value check. Matching is exact and case-sensitive: "Shift" gives error.
SchedulingEventType schedulingEventTypeOf(const std::optional<QString>& type)
{
    if (type == u"shift"_s)
        return SchedulingEventType::shift;
    if (type == u"contact"_s)
        return SchedulingEventType::contact;
    return SchedulingEventType::error;
}

// The result is no input for schedulingEventTypeOf: "SchedulingEventType.shift" would come back as
// error.
QString toString(SchedulingEventType type)
{
    switch (type) {
    case SchedulingEventType::shift:
        return u"SchedulingEventType.shift"_s;
    case SchedulingEventType::contact:
        return u"SchedulingEventType.contact"_s;
    // Leaves the switch for the final return, which also serves a value outside the enumerators.
    // With no default label, a compiler can warn when a new enumerator is not handled.
    case SchedulingEventType::error:
        break;
    }
    return u"SchedulingEventType.error"_s;
}

} // namespace ql::data::scheduling
