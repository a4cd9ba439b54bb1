/*
 * Decides from the payload text what a tapped notification opens. listenToNotificationTaps
 * subscribes to the tap subject and starts one handleNotificationTap task per payload. The task
 * tries the chat format first, then JSON, where a known action wins over the alert's fields.
 */
#include "core/services/notification_tap_handler.h"

#include "core/http_client/session_manager.h"
#include "core/http_client/session_providers.h"
#include "core/services/local_notification_service.h"
#include "core/services/service_hooks.h"
#include "kernel/async/spawn.h"
#include "kernel/json/json.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"
#include "ql_secure_messaging/routing/ql_push_notification_handler.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace ql {

namespace {

const QString kTag = u"selectNotificationSubject.listen"_s;

// A missing member and one that is not a string both give nullopt: {"messageId": 42} counts as
// having no id, and the string conversion is not attempted.
std::optional<QString> textMember(const json::Json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

QCoro::Task<void> handleNotificationTap(Ref ref, QString payload)
{
    Log::d(kTag, u"notification response triggered"_s);
    // Tested before the JSON is parsed, so a chat payload cannot fall into the alert branch even
    // if it has the same members.
    if (sm::QLSecureMessagingPushNotificationHandler::isChatNotificationPayload(payload)) {
        ref.read(sm::qlSecureMessagingPushNotificationHandler)->handleNotificationTapPayload(payload);
        co_return;
    }
    const std::optional<json::Json> object = json::tryParse(payload.toUtf8());
    if (!object || !object->is_object())
        co_return; // the journey's plain text
    const auto accountId = textMember(*object, "accountId");
    const auto messageId = textMember(*object, "messageId");
    const auto action = textMember(*object, "action");
    if (action == u"escortlineCheckIn"_s) {
        co_await safety::openRunningEscortline(ref, false);
    } else if (action == LocalNotificationService::kSosAction) {
        const safety::OpenSosPage openSos = ref.read(safety::openSosPageProvider);
        co_await openSos(ref);
    } else if (action == u"notificationDigest"_s) {
        const services::ShowInboxTab showInbox = ref.read(services::showInboxTabProvider);
        co_await showInbox(ref);
    } else if (accountId && messageId) {
        // An alert is opened only under the account it was raised for: never fetched with another's token.
        const auto current = ref.read(session::sessionManagerChangeNotifierProvider)->currentAccount();
        // Having no current account counts as a mismatch, so the alert stays closed then too.
        if (!current || current->id() != accountId) {
            Log::w(kTag, u"The notification names another account than the current one, not opening it"_s);
            co_return;
        }
        const services::OpenAlert openAlert = ref.read(services::openAlertProvider);
        co_await openAlert(ref, *messageId, services::AlertOpening {});
    }
}

QMetaObject::Connection listenToNotificationTaps(Ref ref)
{
    // The ref is captured by value because the subscription outlives this call; spawn lets the
    // subject go on without waiting for the page to open.
    return selectNotificationSubject().subscribe([ref](const QString& payload) { spawn(handleNotificationTap(ref, payload)); });
}

} // namespace ql
