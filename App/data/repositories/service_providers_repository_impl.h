#pragma once

#include "data/models/service_provider_model.h"
#include "kernel/providers/provider.h"

#include <qcoro/qcorotask.h>

namespace ql::data {

/// The service providers, from the data source looked up anew at every call.
class ServiceProvidersRepositoryImpl {
public:
    explicit ServiceProvidersRepositoryImpl(Ref ref) : m_ref(std::move(ref)) {}

    QCoro::Task<QList<ServiceProviderModel>> getServiceProviders();

private:
    Ref m_ref;
};

/// The one service-providers repository of the run.
extern const Provider<std::shared_ptr<ServiceProvidersRepositoryImpl>> serviceProvidersRepositoryProvider;

} // namespace ql::data
