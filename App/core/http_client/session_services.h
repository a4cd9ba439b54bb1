#pragma once

// What the session needs of secure messaging and of the push service, each behind a small interface
// so that the session can be built and tested before (and without) those parts.

#include "core/http_client/country_model.h"
#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"
#include "ql_ui_toolkit/theme_mode.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::session {

/// The session's calls into secure messaging.
class SessionChat {
public:
    virtual ~SessionChat() = default;
    /// Prepares secure messaging; this also loads the REST library's account store.
    virtual QCoro::Task<void> initialize() = 0;
    /// Copies the theme mode into the chat cache.
    virtual QCoro::Task<void> saveTheme(ui::ThemeMode mode) = 0;
    /// Keeps the organisation's chat switches in the chat cache.
    virtual QCoro::Task<void> saveOrganizationSettings(rest::QLOrganizationSettingsDto settings) = 0;
    /// Drops the device key pair held in memory (after its stored entry was deleted), so that the next
    /// use makes and stores a new pair.
    virtual void forgetDeviceKeys() {}
    /// The organisation's settings as secure messaging fetches them (the sign-in keeps them in the session).
    virtual QCoro::Task<rest::QLOrganizationSettingsDto> fetchOrganizationSettings() = 0;
    /// Registers this device for chats under `deviceId` unless the chat cache holds a chat device already.
    virtual QCoro::Task<void> registerDeviceIfNone(QString deviceId) = 0;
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

/// The country list in which the managed safety countries are looked up.
class SessionCountryList {
public:
    virtual ~SessionCountryList() = default;
    virtual QCoro::Task<QList<CountryModel>> load() = 0;
};

/// Secure messaging as the session reaches it.
std::shared_ptr<SessionChat> buildSessionChat(Ref& ref);
/// The session's push service before the app's wiring (`app::serviceWiringOverrides`) gives the real one:
/// its unregistering fails.
std::shared_ptr<SessionPush> buildUnwiredSessionPush(Ref& ref);
/// The app's country list as the session reaches it.
std::shared_ptr<SessionCountryList> buildSessionCountryList(Ref& ref);

inline const Provider<std::shared_ptr<SessionChat>> sessionChatProvider("sessionChatProvider", &buildSessionChat);
inline const Provider<std::shared_ptr<SessionPush>> sessionPushProvider("sessionPushProvider", &buildUnwiredSessionPush);
inline const Provider<std::shared_ptr<SessionCountryList>> sessionCountryListProvider("sessionCountryListProvider",
                                                                                      &buildSessionCountryList);

} // namespace ql::session
