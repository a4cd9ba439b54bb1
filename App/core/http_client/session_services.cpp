#include "core/http_client/session_services.h"

#include "kernel/errors.h"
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

// Until the push stand-in is part of the build there is no token to delete.
class NoPush final : public SessionPush {
public:
    QCoro::Task<void> unregisterNotifications() override { co_return; }
};

// Until the country list asset is part of the build, no country can be found.
class NoCountryList final : public SessionCountryList {
public:
    QCoro::Task<QList<CountryModel>> load() override
    {
        throw StateError("The country list is not available");
        co_return {};
    }
};

} // namespace

std::shared_ptr<SessionChat> buildSessionChat(Ref& ref)
{
    return std::make_shared<AccountStoreOnlyChat>(ref);
}

std::shared_ptr<SessionPush> buildSessionPush(Ref&)
{
    return std::make_shared<NoPush>();
}

std::shared_ptr<SessionCountryList> buildSessionCountryList(Ref&)
{
    return std::make_shared<NoCountryList>();
}

} // namespace ql::session
