/*
 * Polls the inbox at an interval while a member is signed in and turns new alerts into
 * notifications. The base class keeps one timer: startPolling() arms it, fire() starts the action
 * through runOnce() and arms it again, and stopPolling() drops it. MessagePollingProvider supplies
 * the interval and the action. InboxPollingWhileSignedIn switches the poller on and off from two
 * signals, session changes and the interceptor's logged-out flag, and remembers a refusal so that
 * a session change alone does not restart polling.
 */
#include "ui/mobile/alert/message_polling.h"

#include "core/device_management/device_management_providers.h"
#include "core/http_client/session_manager.h"
#include "core/http_client/session_providers.h"
#include "core/services/local_notification_service.h"
#include "kernel/async/debouncer.h"
#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ui/mobile/alert/message_list.h"
#include "utils/notification_digest.h"

using namespace Qt::StringLiterals;

namespace ql::alerts {

namespace {
const QString kPollingTag = u"Polling"_s;
} // namespace

QString formatInterval(std::chrono::milliseconds interval)
{
    const qint64 ms = interval.count();
    // The sign is split off so that the divisions work on a positive count and the minus appears
    // once, in front. Hours are not wrapped, the smaller parts are: 90,061,500 ms gives
    // 25:01:01.500000.
    const qint64 sign = ms < 0 ? -1 : 1;
    const qint64 total = ms * sign;
    const qint64 hours = total / 3'600'000;
    const qint64 minutes = total / 60'000 % 60;
    const qint64 seconds = total / 1000 % 60;
    const qint64 micros = total % 1000 * 1000;
    return (sign < 0 ? u"-"_s : QString()) + QString::number(hours) + u':'
           + QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0')) + u':'
           + QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0')) + u'.'
           + QStringLiteral("%1").arg(micros, 6, 10, QLatin1Char('0'));
}

PollingProviderBase::PollingProviderBase(QString name, Ref ref) : m_ref(std::move(ref)), m_name(std::move(name)) {}

PollingProviderBase::~PollingProviderBase() = default;

void PollingProviderBase::startPolling(std::optional<std::chrono::milliseconds> interval)
{
    // The interval is read here and not at each run, so a changed setting takes effect at the next
    // startPolling() call.
    const std::chrono::milliseconds next = interval ? *interval : getInterval();
    if (m_polling && m_interval == next)
        return;
    stopPolling();
    m_interval = next;
    m_polling = true;
    Log::i(kPollingTag, u"["_s + m_name + u"] Stating Polling at interval "_s + formatInterval(next));
    scheduleNextPoll();
}

void PollingProviderBase::stopPolling()
{
    if (!m_polling)
        return;
    Log::i(kPollingTag, u"["_s + m_name + u"] Stopping Polling"_s);
    m_polling = false;
    m_timer.reset();
}

void PollingProviderBase::scheduleNextPoll()
{
    // The timer takes its interval at construction and is reused from run to run, so a new
    // interval needs stopPolling() to drop it first.
    if (!m_timer)
        m_timer = std::make_unique<Debouncer>(*m_ref.read(clockProvider), *m_interval);
    m_timer->run([this] { fire(); });
}

QCoro::Task<void> PollingProviderBase::runOnce(QCoro::Task<void> action, std::shared_ptr<bool> running)
{
    *running = true;
    // The failure is held back until the flag is cleared; otherwise one failed run would leave it
    // set and fire() would skip the later ones.
    std::exception_ptr failure;
    try {
        co_await std::move(action);
    } catch (...) {
        failure = std::current_exception();
    }
    *running = false;
    if (failure)
        std::rethrow_exception(failure);
}

void PollingProviderBase::fire()
{
    if (*m_running) {
        Log::d(kPollingTag, u"["_s + m_name + u"] Skipped a run: the previous one has not ended"_s);
        scheduleNextPoll();
        return;
    }
    // Catches what is thrown before the run is spawned, for instance by an override that is no
    // coroutine; an exception inside a coroutine body travels in its task instead.
    try {
        spawn(runOnce(doScheduledAction(), m_running));
    } catch (...) {
        Log::e(kPollingTag, u"["_s + m_name + u"] Failed to do polling action"_s, std::current_exception());
    }
    scheduleNextPoll();
}

MessagePollingProvider::MessagePollingProvider(Ref ref) : PollingProviderBase(u"MessagePolling"_s, std::move(ref)) {}

std::chrono::milliseconds MessagePollingProvider::getInterval()
{
    const auto session = m_ref.read(session::sessionManagerChangeNotifierProvider);
    if (session->getAdvancedSettings().fastPollingEnabled)
        return kFastInterval;
    if (const auto minutes = m_ref.read(device_management::deviceManagementProvider)->getIntValue())
        return std::chrono::minutes(*minutes);
    return kDefaultInterval;
}

QCoro::Task<void> MessagePollingProvider::doScheduledAction()
{
    const Ref ref = m_ref;
    const auto session = ref.read(session::sessionManagerChangeNotifierProvider);
    if (!session->isLoggedIn())
        co_return;
    const auto inbox = ref.notifier(messageListProvider);
    const QList<MessageDetailEntityPtr> fresh = co_await inbox->loadNewMessages();
    // The order matters: isPolling() reads this object, so it is asked only after the Ref is found
    // mounted. Alerts that arrive after a stop raise no notification here.
    if (!ref.mounted() || !isPolling())
        co_return;

    const Clock* clock = ref.read(clockProvider);
    const auto digest = ref.read(desktopNotificationDigestProvider);
    std::shared_ptr<LocalNotificationService> service;
    for (const MessageDetailEntityPtr& message : fresh) {
        if (!message->shouldDisplayNotification(*clock))
            continue;
        // Fetched at the first alert that needs it, so a poll with nothing to show does not wait
        // for the service.
        if (!service)
            service = co_await ref.future(localNotificationsServiceProvider);
        // Both callbacks own what they capture, so they do not depend on this coroutine's frame.
        // The account is read when the notification is shown, and a missing id becomes an empty
        // string.
        auto showOne = [ref, service, message] {
            const auto current = ref.read(session::sessionManagerChangeNotifierProvider)->currentAccount();
            json::Json payload = json::Json::object();
            payload["accountId"] = (current ? current->id() : std::nullopt).value_or(QString()).toStdString();
            payload["messageId"] = message->id.value_or(QString()).toStdString();
            service->showLocalNotification(LocalNotificationService::randomNotificationId(), message->title, message->body,
                                           std::move(payload));
        };
        auto showDigest = [service](int count) { service->showNotificationDigest(count); };
        digest->tryConsolidateNotifications(std::move(showOne), std::move(showDigest));
    }
}

const Provider<std::shared_ptr<MessagePollingProvider>> messagePollingProvider("messagePollingProvider", [](Ref& ref) {
    return std::make_shared<MessagePollingProvider>(ref);
});

InboxPollingWhileSignedIn::InboxPollingWhileSignedIn(ProviderContainer& container)
    : m_container(container), m_poller(container.read(messagePollingProvider))
{
    m_sessionSubscription =
        container.listen(session::sessionManagerChangeNotifierProvider, [this](const auto&, const auto&) { follow(); });
    const std::shared_ptr<rest::QLInterceptor> interceptor = container.read(rest::qlInterceptorProvider);
    // The connection has no context object and its lambda holds this, so the destructor must
    // disconnect it. The signal reports changes only, which is why a flag already set is checked
    // separately below.
    m_loggedOut =
        QObject::connect(&interceptor->loggedOutNotifier(), &rest::QLLoggedOutNotifier::valueChanged, [this](bool loggedOut) {
            if (loggedOut)
                refused();
        });
    if (interceptor->loggedOutNotifier().value())
        refused();
    else
        follow();
}

InboxPollingWhileSignedIn::~InboxPollingWhileSignedIn()
{
    QObject::disconnect(m_loggedOut);
    m_sessionSubscription.close();
    m_poller->stopPolling();
}

void InboxPollingWhileSignedIn::follow()
{
    const auto session = m_container.read(session::sessionManagerChangeNotifierProvider);
    if (!session->isLoggedIn()) {
        // A full sign-out ends the refusal, so the next sign-in starts polling whatever the count
        // reads.
        m_refusedAt.reset();
        m_poller->stopPolling();
        return;
    }
    // The count tells a new sign-in from other session changes: refused at 3, a change that still
    // reads 3 is ignored, while 4 clears the mark and starts polling.
    const quint64 saved = m_container.read(rest::qlInterceptorCacheProvider)->authorizationsSaved();
    if (m_refusedAt && saved == *m_refusedAt)
        return; // still the account whose refresh failed: the member has not signed in again
    m_refusedAt.reset();
    m_poller->startPolling();
}

void InboxPollingWhileSignedIn::refused()
{
    m_refusedAt = m_container.read(rest::qlInterceptorCacheProvider)->authorizationsSaved();
    m_poller->stopPolling();
}

} // namespace ql::alerts
