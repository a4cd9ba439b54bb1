/*
 * Maps the substitution list to JSON, from the answer down through each substitution to its nested
 * recurrence and staff assignment. A nested record of the wrong JSON kind fails the read of the
 * whole answer, not just its own entry.
 */
#include "data/models/scheduling/staff_substitution.h"

#include "kernel/json/record_impl.h"

namespace ql::data::scheduling {

// Both maps hold texts only, so a number under "from" or "start" fails the read.
QL_RECORD_DEFINE(Recurrence, optional("type", &Recurrence::type), optional("datesApplicable", &Recurrence::datesApplicable),
                 optional("event", &Recurrence::event), optional("rrule", &Recurrence::rrule));

QL_RECORD_DEFINE(StaffAssignment, optional("type", &StaffAssignment::type), optional("contactIds", &StaffAssignment::contactIds));

QL_RECORD_DEFINE(StaffSubstitution, optional("id", &StaffSubstitution::id), optional("type", &StaffSubstitution::type),
                 optional("calendarId", &StaffSubstitution::calendarId),
                 optional("organizationId", &StaffSubstitution::organizationId),
                 optional("contactId", &StaffSubstitution::contactId), optional("recurrence", &StaffSubstitution::recurrence),
                 optional("status", &StaffSubstitution::status), optional("staffAssignment", &StaffSubstitution::staffAssignment),
                 optional("calendarName", &StaffSubstitution::calendarName), optional("ids", &StaffSubstitution::ids),
                 optional("timeZoneString", &StaffSubstitution::timeZoneString));

QL_RECORD_DEFINE(Contact, optional("id", &Contact::id), optional("type", &Contact::type),
                 optional("firstName", &Contact::firstName), optional("lastName", &Contact::lastName));

// Contact::id and the entries of StaffAssignment::contactIds are both 64-bit integers, so an
// assigned id can be looked up in "included" without conversion.
QL_RECORD_DEFINE(StaffSubstitutionData, optional("data", &StaffSubstitutionData::data),
                 optional("included", &StaffSubstitutionData::included));

} // namespace ql::data::scheduling
