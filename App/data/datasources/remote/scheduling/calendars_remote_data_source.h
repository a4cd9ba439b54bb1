/*
 * Declares the request for the member's calendars and the provider that builds its data source.
 */
#pragma once

#include "data/datasources/remote/remote_data_source.h"
#include "data/models/scheduling/scheduling_models.h"

namespace ql::data::scheduling {

/// The member's calendars.
class CalendarsRemoteDataSource : public RemoteDataSource {
public:
    using RemoteDataSource::RemoteDataSource;

    /// GET "/scheduling/calendars".
    QCoro::Task<CalendarData> getCalendarsData() const;
};

// With no ClientUse given, the client is read once and not watched.
inline const Provider<std::shared_ptr<CalendarsRemoteDataSource>> calendarsRemoteDataSourceProvider =
    remoteDataSourceProvider<CalendarsRemoteDataSource>("calendarsRemoteDataSourceProvider");

} // namespace ql::data::scheduling
