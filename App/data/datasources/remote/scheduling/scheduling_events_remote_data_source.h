#pragma once

#include "data/datasources/remote/remote_data_source.h"
#include "data/models/scheduling/scheduling_models.h"

namespace ql::data::scheduling {

/// The member's scheduled events of a range of days.
class SchedulingEventsRemoteDataSource : public RemoteDataSource {
public:
    using RemoteDataSource::RemoteDataSource;

    /// GET "/scheduling/events" with "start" and "end", each the text given.
    QCoro::Task<SchedulingEventData> getSchedulingEventsData(QString start, QString end) const;
};

inline const Provider<std::shared_ptr<SchedulingEventsRemoteDataSource>> schedulingEventsRemoteDataSourceProvider =
    remoteDataSourceProvider<SchedulingEventsRemoteDataSource>("schedulingEventsRemoteDataSourceProvider");

} // namespace ql::data::scheduling
