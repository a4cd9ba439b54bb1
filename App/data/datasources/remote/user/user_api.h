#pragma once

#include "data/datasources/remote/remote_data_source.h"
#include "data/models/device_models.h"

namespace ql::data {

/// The organisation lookup by id. Stateless; failures reach the caller unchanged.
class UserApi : public RemoteDataSource {
public:
    using RemoteDataSource::RemoteDataSource;

    /// GET "/organizations/information/<id>", the id as one percent-encoded path segment.
    QCoro::Task<OrganizationModel> getOrganization(QString organizationId) const;
};

/// Built from the shared HTTP client and the API configuration, both watched; disposed when unused.
extern const Provider<std::shared_ptr<UserApi>> userApiProvider;

} // namespace ql::data
