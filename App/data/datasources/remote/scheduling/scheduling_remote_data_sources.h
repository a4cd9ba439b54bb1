#pragma once

#include "data/datasources/remote/remote_data_source.h"
#include "data/models/scheduling/scheduling_models.h"
#include "data/models/scheduling/staff_substitution_write.h"

// The scheduling data sources. None adds headers of its own.

namespace ql::data::scheduling {

/// The member's calendars.
class CalendarsRemoteDataSource : public RemoteDataSource {
public:
    using RemoteDataSource::RemoteDataSource;

    /// GET "/scheduling/calendars".
    QCoro::Task<CalendarData> getCalendarsData() const;
};

inline const Provider<std::shared_ptr<CalendarsRemoteDataSource>> calendarsRemoteDataSourceProvider =
    remoteDataSourceProvider<CalendarsRemoteDataSource>("calendarsRemoteDataSourceProvider");

/// The member's scheduled events of a range of days.
class SchedulingEventsRemoteDataSource : public RemoteDataSource {
public:
    using RemoteDataSource::RemoteDataSource;

    /// GET "/scheduling/events" with "start" and "end", each the text given.
    QCoro::Task<SchedulingEventData> getSchedulingEventsData(QString start, QString end) const;
};

inline const Provider<std::shared_ptr<SchedulingEventsRemoteDataSource>> schedulingEventsRemoteDataSourceProvider =
    remoteDataSourceProvider<SchedulingEventsRemoteDataSource>("schedulingEventsRemoteDataSourceProvider");

/// The contact search of the replacement picker.
class ContactsRemoteDataSource : public RemoteDataSource {
public:
    using RemoteDataSource::RemoteDataSource;

    /// GET "/contacts" with "quickSearchName" (empty for all) and "pageNo".
    QCoro::Task<SearchedContactData> getContacts(QString quickSearchName, QString pageNo) const;
};

inline const Provider<std::shared_ptr<ContactsRemoteDataSource>> contactsRemoteDataSourceProvider =
    remoteDataSourceProvider<ContactsRemoteDataSource>("contactsRemoteDataSourceProvider");

/// The member's staff substitutions: the list and the three writes, all on
/// "/scheduling/staff-substitutions".
class StaffSubstitutionsRemoteDataSource : public RemoteDataSource {
public:
    using RemoteDataSource::RemoteDataSource;

    /// GET with "fields".
    QCoro::Task<StaffSubstitutionData> getStaffSubstitutions(QString fields) const;
    /// POST with the record's JSON as body.
    QCoro::Task<StaffSubstitutionResponseData> createStaffSubstitutions(StaffSubstitutionRequestData data) const;
    /// PUT with the record's JSON as body.
    QCoro::Task<StaffSubstitutionResponseData> updateStaffSubstitutions(StaffSubstitutionUpdateRequestData data) const;
    /// DELETE with "id" (the ids joined by ","); no body.
    QCoro::Task<StaffSubstitutionResponseData> deleteStaffSubstitutions(QString id) const;
};

inline const Provider<std::shared_ptr<StaffSubstitutionsRemoteDataSource>> staffSubstitutionsRemoteDataSourceProvider =
    remoteDataSourceProvider<StaffSubstitutionsRemoteDataSource>("staffSubstitutionsRemoteDataSourceProvider");

} // namespace ql::data::scheduling
