#pragma once

// What the session needs of secure messaging, of the push service and of the theme's keeping, each behind a
// small interface that the app's wiring (`app::serviceWiringOverrides`) fills, so that the session can be
// built and tested before (and without) those parts.

#include "core/http_client/country_model.h"
#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace ql {
class KeyValueStorage;
}

namespace ql::session {

/// The member's theme choice as the session hands it on: the toolkit's modes, in the same order. "No
/// mode" (std::nullopt) stands for one never stored and acts as system.
enum class ThemeMode { System, Light, Dark };

/// The session's calls into secure messaging.
class SessionChat {
public:
    virtual ~SessionChat() = default;
    /// Prepares secure messaging; this also loads the REST library's account store.
    virtual QCoro::Task<void> initialize() = 0;
    /// Copies the theme mode into the chat cache.
    virtual QCoro::Task<void> saveTheme(ThemeMode mode) = 0;
    /// Keeps the organisation's chat switches in the chat cache.
    virtual QCoro::Task<void> saveOrganizationSettings(rest::QLOrganizationSettingsDto settings) = 0;
    /// Drops the device key pair held in memory (after its stored entry was deleted), so that the next
    /// use makes and stores a new pair.
    virtual void forgetDeviceKeys() {}
    /// The organisation's settings as secure messaging fetches them (the sign-in keeps them in the session).
    virtual QCoro::Task<rest::QLOrganizationSettingsDto> fetchOrganizationSettings() = 0;
    /// Registers this device for chats under `deviceId` unless the chat cache holds a chat device already.
    virtual QCoro::Task<void> registerDeviceIfNone(QString deviceId) = 0;
    /// Stops the signed-in member's chat work at once (subscriptions, catch-ups, requests under way), as
    /// the sign-out begins; `signOut` cleans up afterwards.
    virtual void endChatWork() {}
    /// The chat side of signing `individualAccountId` out.
    virtual QCoro::Task<void> signOut(QString individualAccountId) = 0;
    /// Forgets the chat user made from the member's contact (the contact was loaded again).
    virtual void forgetChatUser() = 0;
};

/// The session's call into the push service.
class SessionPush {
public:
    virtual ~SessionPush() = default;
    /// Deletes this installation's push token at the push service.
    virtual QCoro::Task<void> unregisterNotifications() = 0;
};

/// The session's keeping of the theme mode in its key-value box (under "theme").
class SessionTheme {
public:
    virtual ~SessionTheme() = default;
    /// The stored mode; none when nothing (or an unknown text) is stored.
    virtual std::optional<ThemeMode> getTheme() = 0;
    /// Stores the mode and copies it into the chat cache. Failures reach the caller.
    virtual QCoro::Task<void> setTheme(ThemeMode mode) = 0;
};

/// Makes the session's theme keeping over the session's key-value box (called once, by the session).
using SessionThemeFactory = std::function<std::shared_ptr<SessionTheme>(KeyValueStorage& storage)>;

/// The country list in which the managed safety countries are looked up.
class SessionCountryList {
public:
    virtual ~SessionCountryList() = default;
    virtual QCoro::Task<QList<CountryModel>> load() = 0;
};

/// Secure messaging before the app's wiring gives the real one: each of its calls fails.
std::shared_ptr<SessionChat> buildUnwiredSessionChat(Ref& ref);
/// The theme keeping before the app's wiring gives the real one: no mode is stored (system), storing one fails.
std::shared_ptr<SessionTheme> makeUnwiredSessionTheme(KeyValueStorage& storage);
/// The session's push service before the app's wiring (`app::serviceWiringOverrides`) gives the real one:
/// its unregistering fails.
std::shared_ptr<SessionPush> buildUnwiredSessionPush(Ref& ref);
/// The app's country list as the session reaches it.
std::shared_ptr<SessionCountryList> buildSessionCountryList(Ref& ref);

inline const Provider<std::shared_ptr<SessionChat>> sessionChatProvider("sessionChatProvider", &buildUnwiredSessionChat);
inline const Provider<std::shared_ptr<SessionPush>> sessionPushProvider("sessionPushProvider", &buildUnwiredSessionPush);
inline const Provider<SessionThemeFactory> sessionThemeProvider("sessionThemeProvider", [](Ref&) {
    return SessionThemeFactory(&makeUnwiredSessionTheme);
});
inline const Provider<std::shared_ptr<SessionCountryList>> sessionCountryListProvider("sessionCountryListProvider",
                                                                                      &buildSessionCountryList);

} // namespace ql::session
