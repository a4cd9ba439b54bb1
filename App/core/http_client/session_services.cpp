#include "core/http_client/session_services.h"

#include "core/http_client/country_list.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/ql_secure_messaging.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"

namespace ql::session {

namespace {

class SecureMessagingChat final : public SessionChat {
public:
    explicit SecureMessagingChat(Ref ref) : m_ref(std::move(ref)) {}
    QCoro::Task<void> initialize() override
    {
        auto messaging = m_ref.read(sm::qlSecureMessagingProvider);
        co_await messaging->initialize();
    }
    QCoro::Task<void> saveTheme(ui::ThemeMode mode) override
    {
        auto cache = m_ref.read(sm::qlSecureMessagingCacheProvider);
        co_await cache->saveTheme(mode);
    }
    QCoro::Task<void> saveOrganizationSettings(rest::QLOrganizationSettingsDto settings) override
    {
        auto cache = m_ref.read(sm::qlSecureMessagingCacheProvider);
        co_await cache->saveOrganizationSettings(std::move(settings));
    }
    void forgetDeviceKeys() override { m_ref.read(sm::qlSecureMessagingCacheProvider)->forgetKeyPair(); }
    QCoro::Task<rest::QLOrganizationSettingsDto> fetchOrganizationSettings() override
    {
        auto messaging = m_ref.read(sm::qlSecureMessagingProvider);
        co_return co_await messaging->getOrgSettings();
    }
    QCoro::Task<void> registerDeviceIfNone(QString deviceId) override
    {
        auto messaging = m_ref.read(sm::qlSecureMessagingProvider);
        if (!messaging->cache()->device())
            co_await messaging->registerDevice(std::move(deviceId));
    }
    QCoro::Task<void> signOut(QString individualAccountId) override
    {
        auto messaging = m_ref.read(sm::qlSecureMessagingProvider);
        co_await messaging->logout(std::move(individualAccountId));
    }
    void forgetChatUser() override { m_ref.invalidate(sm::qlChatUserProvider); }

private:
    Ref m_ref;
};

/// Until the app's wiring gives the push service: unregistering fails, and the sign-out logs it.
class UnwiredSessionPush final : public SessionPush {
public:
    QCoro::Task<void> unregisterNotifications() override
    {
        throw StateError("sessionPushProvider was used but the app's wiring did not fill it");
        co_return;
    }
};

class AssetCountryList final : public SessionCountryList {
public:
    explicit AssetCountryList(Ref ref) : m_ref(std::move(ref)) {}
    QCoro::Task<QList<CountryModel>> load() override
    {
        QList<CountryModel> countries = co_await m_ref.future(loadCountryModelListProvider);
        co_return countries;
    }

private:
    Ref m_ref;
};

} // namespace

std::shared_ptr<SessionChat> buildSessionChat(Ref& ref)
{
    return std::make_shared<SecureMessagingChat>(ref);
}

std::shared_ptr<SessionPush> buildUnwiredSessionPush(Ref&)
{
    return std::make_shared<UnwiredSessionPush>();
}

std::shared_ptr<SessionCountryList> buildSessionCountryList(Ref& ref)
{
    return std::make_shared<AssetCountryList>(ref);
}

} // namespace ql::session
