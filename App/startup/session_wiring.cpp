/*
 * Joins the session's chat and theme ports to the secure messaging library and the toolkit. A
 * theme set through the session is converted, stored by the toolkit's storage and then copied into
 * the chat cache by that storage's callback. The chat side keeps only a `Ref` and looks up the
 * messaging objects on each call, so it holds no chat state of its own.
 */
#include "startup/session_wiring.h"

#include "core/http_client/session_manager.h"
#include "core/http_client/session_services.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/ql_secure_messaging.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_ui_toolkit/theme_mode_storage.h"

namespace ql::app {

namespace {

// `System` breaks out to the final return, which also covers a value outside the enumeration.
// Without a default label, the compiler can warn here when a mode is added.
ui::ThemeMode toolkitMode(session::ThemeMode mode)
{
    switch (mode) {
    case session::ThemeMode::Light:
        return ui::ThemeMode::Light;
    case session::ThemeMode::Dark:
        return ui::ThemeMode::Dark;
    case session::ThemeMode::System:
        break;
    }
    return ui::ThemeMode::System;
}

// The reverse of `toolkitMode`. The two must stay in step, because a mode is written through one
// and read back through the other.
session::ThemeMode sessionMode(ui::ThemeMode mode)
{
    switch (mode) {
    case ui::ThemeMode::Light:
        return session::ThemeMode::Light;
    case ui::ThemeMode::Dark:
        return session::ThemeMode::Dark;
    case ui::ThemeMode::System:
        break;
    }
    return session::ThemeMode::System;
}

/// The session's secure messaging: the chat engine and its cache.
class SecureMessagingChat final : public session::SessionChat {
public:
    explicit SecureMessagingChat(Ref ref) : m_ref(std::move(ref)) {}
    QCoro::Task<void> initialize() override
    {
        auto messaging = m_ref.read(sm::qlSecureMessagingProvider);
        co_await messaging->initialize();
    }
    QCoro::Task<void> saveTheme(session::ThemeMode mode) override
    {
        auto cache = m_ref.read(sm::qlSecureMessagingCacheProvider);
        co_await cache->saveTheme(toolkitMode(mode));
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
        // With a device already in the chat cache nothing is registered and `deviceId` goes
        // unused.
        if (!messaging->cache()->device())
            co_await messaging->registerDevice(std::move(deviceId));
    }
    void endChatWork() override { m_ref.read(sm::qlSecureMessagingProvider)->endChatWork(); }
    QCoro::Task<void> signOut(QString individualAccountId) override
    {
        auto messaging = m_ref.read(sm::qlSecureMessagingProvider);
        co_await messaging->logout(std::move(individualAccountId));
    }
    // Drops the provider's value, so the next read builds the chat user anew.
    void forgetChatUser() override { m_ref.invalidate(sm::qlChatUserProvider); }

private:
    Ref m_ref;
};

/// The session's theme keeping: the toolkit's, over the session's key-value box; each stored mode is
/// copied into the chat cache through the session's secure messaging.
class ToolkitSessionTheme final : public session::SessionTheme {
public:
    ToolkitSessionTheme(Ref ref, KeyValueStorage& storage)
        : m_store(storage), m_storage(m_store, [ref = std::move(ref)](ui::ThemeMode mode) -> QCoro::Task<void> {
            // The chat is looked up when a mode is stored, not when the theme keeping is built, so
            // building one does not build the other. Setting Dark, for example, passes the
            // toolkit's Dark to this callback, which turns it back into the session's Dark;
            // `saveTheme` then converts it once more for the cache.
            auto chat = ref.read(session::sessionChatProvider);
            co_await chat->saveTheme(sessionMode(mode));
        })
    {
    }
    std::optional<session::ThemeMode> getTheme() override
    {
        // An empty result is passed on as it is instead of becoming `System`, so the caller can
        // tell the two apart.
        const std::optional<ui::ThemeMode> mode = m_storage.getTheme();
        if (!mode)
            return std::nullopt;
        return sessionMode(*mode);
    }
    QCoro::Task<void> setTheme(session::ThemeMode mode) override { co_await m_storage.setTheme(toolkitMode(mode)); }

    // The same storage that `setTheme` writes through, so a mode set on it directly is copied into
    // the chat cache as well.
    ui::ThemeModeStorage& storage() { return m_storage; }

private:
    // Declared before `m_storage`, which is constructed over it: members are built in this order
    // and destroyed in reverse.
    ui::KeyValueThemeStore m_store;
    ui::ThemeModeStorage m_storage;
};

} // namespace

std::shared_ptr<session::SessionChat> buildSessionChat(Ref& ref)
{
    return std::make_shared<SecureMessagingChat>(ref);
}

std::vector<Override> sessionWiringOverrides()
{
    return {
        session::sessionChatProvider.overrideWith(&buildSessionChat),
        session::sessionThemeProvider.overrideWith([](Ref& ref) -> session::SessionThemeFactory {
            // The factory may run after this builder has returned, so it captures the `Ref` by
            // value and not the reference parameter.
            return [ref](KeyValueStorage& storage) { return std::make_shared<ToolkitSessionTheme>(ref, storage); };
        }),
    };
}

ui::ThemeModeStorage& themeModeStorage(session::SessionManager& session)
{
    // The pointer form of the cast gives null for another implementation, which becomes an error
    // naming the provider to fill. The reference returned belongs to the session's theme object
    // and must not be used after that object is gone.
    auto* theme = dynamic_cast<ToolkitSessionTheme*>(&session.themeKeeping());
    if (!theme)
        throw StateError("sessionThemeProvider was used but the app's wiring did not fill it");
    return theme->storage();
}

} // namespace ql::app
