/*
 * Fetches the providers as a JSON list and converts it in a single step, without the
 * entry-by-entry reading that other list requests use.
 */
#include "data/datasources/remote/service_providers_remote_data_source.h"

#include "kernel/json/codec.h"

using namespace Qt::StringLiterals;

namespace ql::data {

// The header only declares this provider, so this is its one definition.
const Provider<std::shared_ptr<ServiceProvidersRemoteDataSource>> serviceProvidersRemoteDataSourceProvider =
    remoteDataSourceProvider<ServiceProvidersRemoteDataSource>("serviceProvidersRemoteDataSourceProvider");

QCoro::Task<QList<ServiceProviderModel>> ServiceProvidersRemoteDataSource::getServiceProviders() const
{
    co_return json::read<QList<ServiceProviderModel>>(co_await request().list(options("GET", u"/providers"_s)));
}

} // namespace ql::data
