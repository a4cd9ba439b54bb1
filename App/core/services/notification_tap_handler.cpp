#include "core/services/notification_tap_handler.h"

#include "kernel/async/spawn.h"
#include "kernel/json/json.h"

#include <nlohmann/json.hpp>
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"
#include "router/router_providers.h"
#include "ui/mobile/alert/open_message_handler.h"

using namespace Qt::StringLiterals;

namespace ql {

namespace {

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
    Log::d(u"selectNotificationSubject.listen"_s, u"notification response triggered"_s);
    json::Json object;
    try {
        object = json::parse(payload.toUtf8());
    } catch (...) {
        co_return; // the journey's plain text
    }
    if (!object.is_object() || (object.contains("data") && object.contains("_ts")))
        co_return;
    const auto accountId = textMember(object, "accountId");
    const auto messageId = textMember(object, "messageId");
    const auto action = textMember(object, "action");
    if (action == u"escortlineCheckIn"_s)
        co_return; // the running journey opens with its own feature
    if (action == u"notificationDigest"_s) {
        co_await ref.read(router::appRouterProvider)->go(u"/home"_s);
        co_return;
    }
    if (accountId && messageId)
        co_await ref.read(alerts::openMessageProvider)->open(*messageId);
}

NotificationTapStream::Subscription listenToNotificationTaps(Ref ref)
{
    return selectNotificationSubject().subscribe([ref](const QString& payload) { spawn(handleNotificationTap(ref, payload)); });
}

} // namespace ql
