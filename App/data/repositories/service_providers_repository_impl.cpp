/*
 * Fetches the list of service providers through the container's current data source and returns it
 * unchanged.
 */
#include "data/repositories/service_providers_repository_impl.h"

#include "data/datasources/remote/service_providers_remote_data_source.h"
#include "kernel/providers/provider_container.h"

namespace ql::data {

// The provider exposes the concrete class, as there is no separate interface, so users depend on
// this type directly.
const Provider<std::shared_ptr<ServiceProvidersRepositoryImpl>>
    serviceProvidersRepositoryProvider("serviceProvidersRepositoryProvider",
                                       [](Ref& ref) { return std::make_shared<ServiceProvidersRepositoryImpl>(ref); });

QCoro::Task<QList<ServiceProviderModel>> ServiceProvidersRepositoryImpl::getServiceProviders()
{
    const auto source = m_ref.read(serviceProvidersRemoteDataSourceProvider);
    co_return co_await source->getServiceProviders();
}

} // namespace ql::data
