/*
 * Loads the report categories through the repository and turns a failure into an empty list, so a
 * caller cannot tell a failed request from a list without entries. Whether a toast is shown
 * depends on the session, which is checked before the request and again after a failure.
 */
#include "ui/mobile/alert/service_providers.h"

#include "data/repositories/service_providers_repository_impl.h"
#include "kernel/providers/provider_container.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_ui_toolkit/toast.h"

using namespace Qt::StringLiterals;

namespace ql::alerts {

QCoro::Task<QList<data::ServiceProviderModel>> ServiceProviders::getServiceProviders()
{
    const Ref ref = m_ref;
    const auto interceptor = ref.read(rest::qlInterceptorProvider);
    // Taken before the request, since the account may change while it is pending. The toast is
    // left out only if this session was live then and no longer is; a request made without a live
    // session still shows it.
    const std::optional<QString> account = interceptor->cache()->currentAccount().id();
    const bool asked = interceptor->isSessionLive(account);
    try {
        const auto repository = ref.read(data::serviceProvidersRepositoryProvider);
        co_return co_await repository->getServiceProviders();
    } catch (...) {
        Log::e(kTag, u"Failed to retrieve Service Providers data"_s, std::current_exception());
    }
    // A request of a session that has ended meanwhile tells nothing: the sign-out says what happened.
    if (asked && !interceptor->isSessionLive(account))
        co_return QList<data::ServiceProviderModel> {};
    const L10n& texts = Localization::current();
    ui::Toast::instance().show(texts.genericAPIExceptionMessage(texts.serviceProviderRequestFailed()), ui::ToastType::Error);
    co_return QList<data::ServiceProviderModel> {};
}

const Provider<std::shared_ptr<ServiceProviders>> serviceProvidersProvider("serviceProvidersProvider", [](Ref& ref) {
    return std::make_shared<ServiceProviders>(ref);
});

} // namespace ql::alerts
