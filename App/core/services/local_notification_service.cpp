/*
 * Shows desktop notifications through the notification client and returns the taps on them as
 * payload texts. init installs the tap callback, which puts an accepted payload on two streams:
 * the subject feeds the general tap handler, the other the journey listener below. The payload is
 * the link between showing and tapping: JSON for alerts, digests and the SOS, a fixed plain text
 * for the journey. Foreground pushes enter through processRemoteMessage, which fetches the alert's
 * detail before it decides what to show.
 */
#include "core/services/local_notification_service.h"

#include "core/services/notification_tap_stream.h"
#include "core/services/service_hooks.h"
#include "domain/repositories/message_repository.h"
#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/provider_container.h"
#include "kernel/qml_setup.h"
#include "kernel/random_source.h"
#include "ql_localization/localization.h"
#include "ql_notification/local_notifications_client.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace ql {

namespace {

QCoro::Task<std::shared_ptr<LocalNotificationService>> createNotificationService(Ref ref)
{
    auto service = std::make_shared<LocalNotificationService>(ref);
    co_await service->init();
    co_return service;
}

/// The digest text: localised while a page is mounted, English otherwise.
QString digestText(Ref& ref)
{
    // English is also used when a page is mounted but no Localization instance exists. Both texts
    // go through the same %s replacement in showNotificationDigest, so a translation must keep
    // that placeholder for the count to appear.
    if (ref.read(services::pageMountedProvider)()) {
        if (Localization* localization = QmlSingletonInstance<Localization>::get())
            return localization->l10n()->notificationConsolidationMessage();
    }
    return u"You have %s new messages"_s;
}

} // namespace

const FutureProvider<std::shared_ptr<LocalNotificationService>>
    localNotificationsServiceProvider("localNotificationsServiceProvider", &createNotificationService);

LocalNotificationService::LocalNotificationService(Ref ref) : m_ref(std::move(ref)) {}

QCoro::Task<void> LocalNotificationService::init()
{
    m_ref.read(notification::localNotificationsClientProvider)->initialize(&onDidReceiveNotificationResponse);
    // Reached only when initialize did not throw, so initialized() stays false after a failure.
    m_initialized = true;
    co_return;
}

void LocalNotificationService::onDidReceiveNotificationResponse(const notification::NotificationResponse& response)
{
    if (!response.actionId.isEmpty())
        return; // the app's notifications have no action buttons
    // A notification shown without data carries no payload, so a tap on it ends here.
    if (!response.payload || response.payload->isEmpty())
        return;
    std::fprintf(stdout, "notification payload: %s\n", response.payload->toUtf8().constData());
    // Standard output is usually block-buffered when it goes to a pipe or file; without the flush
    // the line could appear much later than the tap.
    std::fflush(stdout);
    selectNotificationSubject().add(*response.payload);
    selectNotificationStream().add(*response.payload);
}

int LocalNotificationService::randomNotificationId()
{
    // 0 to 9999 without the journey's and the SOS's fixed ids, which a random id would replace.
    const int drawn = static_cast<int>(secureRandomUniform(9998));
    // Steps over the two fixed ids as a pair: 99 stays 99, 100 becomes 102, 101 becomes 103 and
    // 9997 becomes 9999. This works only while those ids are neighbours and the bound above leaves
    // room for the shift.
    return drawn >= kSafetyNotificationId ? drawn + 2 : drawn;
}

void LocalNotificationService::showLocalNotification(int id, std::optional<QString> title, std::optional<QString> body,
                                                     std::optional<json::Json> data)
{
    std::optional<QString> payload;
    if (data)
        payload = QString::fromUtf8(json::dump(*data));
    const auto client = m_ref.read(notification::localNotificationsClientProvider);
    spawn(client->show(id, std::move(title), std::move(body), std::move(payload)));
}

void LocalNotificationService::showNotificationForSos(QString title, QString body)
{
    json::Json payload = json::Json::object();
    payload["action"] = kSosAction.toStdString();
    showLocalNotification(kSosNotificationId, std::move(title), std::move(body), std::move(payload));
}

void LocalNotificationService::showNotificationDigest(int count)
{
    QString text = digestText(m_ref);
    // With a count of 3 the English text becomes "You have 3 new messages".
    text.replace(u"%s"_s, QString::number(count));
    json::Json payload = json::Json::object();
    payload["action"] = kDigestAction.toStdString();
    showLocalNotification(randomNotificationId(), text, std::nullopt, std::move(payload));
}

QCoro::Task<void> LocalNotificationService::processRemoteMessage(RemoteMessage message)
{
    const QString messageId = message.dataText("messageId").value_or(QString());
    if (messageId.isEmpty())
        co_return; // not an alert
    const Ref ref = m_ref;
    const data::MessageDetailEntityPtr detail = co_await ref.read(data::messagesRepositoryProvider)->getMessageDetail(messageId);
    const Clock& clock = *ref.read(clockProvider);
    // Opening takes precedence: an alert that opens by itself is not shown as a notification as
    // well.
    if (detail->shouldOpenMessageAutomatically(clock)) {
        services::AlertOpening opening;
        opening.highPriority = detail->priority.value_or(false);
        opening.imminentThreat = detail->ittl.value_or(false);
        const services::OpenAlert openAlert = ref.read(services::openAlertProvider);
        // Awaited, so the inbox step below starts only after the opening has finished. The push's
        // own id stands in when the detail has none.
        co_await openAlert(ref, detail->id.value_or(messageId), opening);
    } else if (message.notification && detail->shouldDisplayNotification(clock)) {
        showLocalNotification(randomNotificationId(), message.notification->title, message.notification->body, message.data);
    }
    const services::AddAlertToInbox addToInbox = ref.read(services::addAlertToInboxProvider);
    spawn(addToInbox(ref, messageId));
}

namespace {

/// The one journey listener of the run, opening the journey through the latest service's providers.
struct JourneyListener {
    std::optional<Ref> ref;
    QMetaObject::Connection connection;
};

JourneyListener& journeyListener()
{
    // Shared by all service objects, so a service built anew after its provider was invalidated
    // does not subscribe a second time and open the journey twice for one tap.
    static JourneyListener listener;
    return listener;
}

} // namespace

QCoro::Task<void> LocalNotificationService::showNotificationForSafety(QString title, QString body)
{
    const auto client = m_ref.read(notification::localNotificationsClientProvider);
    JourneyListener& listener = journeyListener();
    // Replaced at each call, while the subscription is made once. The lambda looks the ref up at
    // tap time instead of capturing it, so a tap uses the latest one.
    listener.ref = m_ref;
    if (!listener.connection) {
        listener.connection = selectNotificationStream().subscribe([](const QString& payload) {
            // The stream carries the payloads of other notifications too; only the journey's exact
            // text may pass.
            if (payload != kSafetyPayload || !journeyListener().ref)
                return;
            std::fprintf(stdout, "%s\n", payload.toUtf8().constData());
            std::fflush(stdout);
            spawn(safety::openRunningEscortline(*journeyListener().ref, false));
        });
    }
    // Awaited, unlike the call in showLocalNotification, so a failure of the client reaches the
    // caller.
    co_await client->show(kSafetyNotificationId, std::move(title), std::move(body), kSafetyPayload);
}

} // namespace ql
