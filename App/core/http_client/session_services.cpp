#include "core/http_client/session_services.h"

#include "core/http_client/country_list.h"
#include "core/services/firebase_messaging_service.h"
#include "kernel/providers/provider_container.h"
#include "ql_rest_api/http/ql_interceptor.h"

namespace ql::session {

namespace {

// Until the chat engine is part of the build, initialising it is loading the account store, and the
// chat cache takes nothing.
class AccountStoreOnlyChat final : public SessionChat {
public:
    explicit AccountStoreOnlyChat(Ref ref) : m_ref(std::move(ref)) {}
    QCoro::Task<void> initialize() override
    {
        if (m_initialized)
            co_return;
        auto interceptor = m_ref.read(rest::qlInterceptorProvider);
        co_await interceptor->initialize();
        m_initialized = true;
    }
    QCoro::Task<void> saveTheme(ui::ThemeMode) override { co_return; }
    QCoro::Task<void> saveOrganizationSettings(rest::QLOrganizationSettingsDto) override { co_return; }

private:
    Ref m_ref;
    bool m_initialized = false;
};

// The push service of the start-up task (completed before the session signs anyone out).
class MessagingServicePush final : public SessionPush {
public:
    explicit MessagingServicePush(Ref ref) : m_ref(std::move(ref)) {}
    QCoro::Task<void> unregisterNotifications() override
    {
        const auto service = co_await m_ref.future(firebaseMessagingServiceProvider);
        co_await service->unregisterNotifications();
    }

private:
    Ref m_ref;
};

// The country list the app carries.
class CarriedCountryList final : public SessionCountryList {
public:
    explicit CarriedCountryList(Ref ref) : m_ref(std::move(ref)) {}
    QCoro::Task<QList<CountryModel>> load() override { co_return co_await m_ref.future(loadCountryModelListProvider); }

private:
    Ref m_ref;
};

} // namespace

std::shared_ptr<SessionChat> buildSessionChat(Ref& ref)
{
    return std::make_shared<AccountStoreOnlyChat>(ref);
}

std::shared_ptr<SessionPush> buildSessionPush(Ref& ref)
{
    return std::make_shared<MessagingServicePush>(ref);
}

std::shared_ptr<SessionCountryList> buildSessionCountryList(Ref& ref)
{
    return std::make_shared<CarriedCountryList>(ref);
}

} // namespace ql::session
