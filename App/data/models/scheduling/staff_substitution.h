#pragma once

#include "kernel/json/record.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// Staff substitutions as the server lists them: a member's unavailability in one calendar (or the
// whole organisation), possibly repeating, optionally with a replacement. Every member is optional and
// read as the scheduling records are; a nested record must be a JSON object, a text map a JSON object
// of texts, and a list of integers an array of numbers (each truncated).

namespace ql::data::scheduling {

/// The time rule of a substitution.
struct Recurrence {
    /// "ical" from the unavailability editor.
    std::optional<QString> type;
    /// The span of dates covered: "from" and "to" as year-month-day.
    std::optional<QMap<QString, QString>> datesApplicable;
    /// The first occurrence: "end" and "start" as local date-times.
    std::optional<QMap<QString, QString>> event;
    /// An iCalendar recurrence rule; absent for a single occurrence.
    std::optional<QString> rrule;
    QL_RECORD(Recurrence);
};

/// Who replaces the member.
struct StaffAssignment {
    /// "contact" from the unavailability editor.
    std::optional<QString> type;
    std::optional<QList<qint64>> contactIds;
    QL_RECORD(StaffAssignment);
};

/// One substitution as listed.
struct StaffSubstitution {
    std::optional<qint64> id;
    std::optional<QString> type;
    /// Absent when the substitution covers the whole organisation.
    std::optional<qint64> calendarId;
    std::optional<qint64> organizationId;
    std::optional<qint64> contactId;
    std::optional<Recurrence> recurrence;
    std::optional<QString> status;
    std::optional<StaffAssignment> staffAssignment;
    std::optional<QString> calendarName;
    std::optional<QString> ids;
    std::optional<QString> timeZoneString;
    QL_RECORD(StaffSubstitution);
};

/// A contact included with the substitution list (its id is a number, unlike SearchedContact's).
struct Contact {
    std::optional<qint64> id;
    std::optional<QString> type;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    QL_RECORD(Contact);
};

/// The answer of the substitution list: the substitutions and the contacts they assign.
struct StaffSubstitutionData {
    std::optional<QList<StaffSubstitution>> data;
    std::optional<QList<Contact>> included;
    QL_RECORD(StaffSubstitutionData);
};

} // namespace ql::data::scheduling
