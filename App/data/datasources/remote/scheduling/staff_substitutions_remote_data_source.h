#pragma once

#include "data/datasources/remote/remote_data_source.h"
#include "data/models/scheduling/staff_substitution_write.h"

namespace ql::data::scheduling {

/// The member's staff substitutions: the list and the three writes, all on
/// "/scheduling/staff-substitutions", without headers of their own.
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
