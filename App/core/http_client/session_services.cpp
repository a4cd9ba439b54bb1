#include "core/http_client/session_services.h"

#include "core/http_client/country_list.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"

namespace ql::session {

namespace {

[[noreturn]] void unwired(const char* provider)
{
    throw StateError(std::string(provider) + " was used but the app's wiring did not fill it");
}

/// Until the app's wiring gives secure messaging: every call fails.
class UnwiredSessionChat final : public SessionChat {
public:
    // The co_return after the throw makes this body a coroutine, so the StateError is kept in the
    // task and reaches the caller at its co_await instead of escaping from the call itself.
    QCoro::Task<void> initialize() override
    {
        unwired("sessionChatProvider");
        co_return;
    }
    QCoro::Task<void> saveTheme(ThemeMode) override
    {
        unwired("sessionChatProvider");
        co_return;
    }
    QCoro::Task<void> saveOrganizationSettings(rest::QLOrganizationSettingsDto) override
    {
        unwired("sessionChatProvider");
        co_return;
    }
    // Not a coroutine, so the error leaves the call directly and a caller must guard the call, not
    // an await.
    void forgetDeviceKeys() override { unwired("sessionChatProvider"); }
    QCoro::Task<rest::QLOrganizationSettingsDto> fetchOrganizationSettings() override
    {
        unwired("sessionChatProvider");
        co_return rest::QLOrganizationSettingsDto {};
    }
    QCoro::Task<void> registerDeviceIfNone(QString) override
    {
        unwired("sessionChatProvider");
        co_return;
    }
    QCoro::Task<void> signOut(QString) override
    {
        unwired("sessionChatProvider");
        co_return;
    }
    void forgetChatUser() override { unwired("sessionChatProvider"); }
};

/// Until the app's wiring gives the theme's keeping: no mode is stored, storing one fails.
class UnwiredSessionTheme final : public SessionTheme {
public:
    std::optional<ThemeMode> getTheme() override { return std::nullopt; }
    QCoro::Task<void> setTheme(ThemeMode) override
    {
        unwired("sessionThemeProvider");
        co_return;
    }
};

/// Until the app's wiring gives the push service: unregistering fails, and the sign-out logs it.
class UnwiredSessionPush final : public SessionPush {
public:
    QCoro::Task<void> unregisterNotifications() override
    {
        unwired("sessionPushProvider");
        co_return;
    }
};

// Keeps its own copy of the Ref, because load() runs after buildSessionCountryList has returned.
// The list itself is not held here; it comes from the provider at each load.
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

std::shared_ptr<SessionChat> buildUnwiredSessionChat(Ref&)
{
    return std::make_shared<UnwiredSessionChat>();
}

std::shared_ptr<SessionTheme> makeUnwiredSessionTheme(KeyValueStorage&)
{
    return std::make_shared<UnwiredSessionTheme>();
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
