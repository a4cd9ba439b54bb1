#pragma once

#include "data/models/service_provider_model.h"
#include "kernel/providers/provider.h"

#include <qcoro/qcorotask.h>

namespace ql::alerts {

/// The organisation's report categories (service providers).
class ServiceProviders {
public:
    static inline const QString kTag = QStringLiteral("Service Providers Provider");

    explicit ServiceProviders(Ref ref) : m_ref(std::move(ref)) {}

    /// The server's list; on failure logs "Failed to retrieve Service Providers data", shows the error
    /// toast (not when the session that asked has ended meanwhile) and gives an empty list.
    QCoro::Task<QList<data::ServiceProviderModel>> getServiceProviders();

private:
    Ref m_ref;
};

extern const Provider<std::shared_ptr<ServiceProviders>> serviceProvidersProvider;

} // namespace ql::alerts
