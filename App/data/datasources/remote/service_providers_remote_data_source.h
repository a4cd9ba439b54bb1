#pragma once

#include "data/datasources/remote/remote_data_source.h"
#include "data/models/service_provider_model.h"

namespace ql::data {

/// The organisation's service providers from the member API. Stateless; failures reach the caller
/// unchanged.
class ServiceProvidersRemoteDataSource : public RemoteDataSource {
public:
    using RemoteDataSource::RemoteDataSource;

    /// GET "/providers": a list whose every element is a provider object, in order.
    QCoro::Task<QList<ServiceProviderModel>> getServiceProviders() const;
};

/// Built from the shared HTTP client (read once) and the API configuration (watched); disposed when unused.
extern const Provider<std::shared_ptr<ServiceProvidersRemoteDataSource>> serviceProvidersRemoteDataSourceProvider;

} // namespace ql::data
