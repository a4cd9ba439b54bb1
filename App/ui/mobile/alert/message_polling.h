#pragma once

#include "kernel/providers/provider.h"
#include "kernel/providers/provider_container.h"

#include <QMetaObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace ql {
class Debouncer;
} // namespace ql

namespace ql::alerts {

/// "H:MM:SS.ffffff": ten minutes read "0:10:00.000000".
QString formatInterval(std::chrono::milliseconds interval);

/// A named poller with a one-shot timer on the run's clock. Each time the timer fires, the next run is
/// armed at once and the action is started without waiting for it, so runs start one interval apart;
/// a run that is due while the previous one still runs is skipped (a slow server never gets a pile of
/// polls); a failing run does not stop the poller.
class PollingProviderBase {
public:
    PollingProviderBase(QString name, Ref ref);
    virtual ~PollingProviderBase();
    PollingProviderBase(const PollingProviderBase&) = delete;
    PollingProviderBase& operator=(const PollingProviderBase&) = delete;

    /// Without an interval takes `getInterval()`. Already polling at that interval: nothing. Otherwise
    /// stops, keeps the interval, logs "[<name>] Stating Polling at interval <H:MM:SS.ffffff>" under
    /// "Polling" and arms the next run.
    void startPolling(std::optional<std::chrono::milliseconds> interval = std::nullopt);
    /// When polling: logs "[<name>] Stopping Polling", clears the flag and cancels the timer. The
    /// interval is kept.
    void stopPolling();

    bool isPolling() const { return m_polling; }
    /// A run has started and not ended yet.
    bool isRunning() const { return *m_running; }
    /// None until the first start.
    std::optional<std::chrono::milliseconds> interval() const { return m_interval; }
    const QString& name() const { return m_name; }

    virtual std::chrono::milliseconds getInterval() = 0;
    /// One run.
    virtual QCoro::Task<void> doScheduledAction() = 0;

protected:
    Ref m_ref;

private:
    void scheduleNextPoll();
    void fire();
    static QCoro::Task<void> runOnce(QCoro::Task<void> action, std::shared_ptr<bool> running);

    QString m_name;
    std::optional<std::chrono::milliseconds> m_interval;
    bool m_polling = false;
    std::shared_ptr<bool> m_running = std::make_shared<bool>(false); // shared with the run, which may outlive the poller
    std::unique_ptr<Debouncer> m_timer;
};

/// The inbox poller ("MessagePolling"): loads newer alerts and raises notifications for them through
/// the notification digest; the load itself opens an alert that must open by itself.
class MessagePollingProvider final : public PollingProviderBase {
public:
    static constexpr std::chrono::seconds kFastInterval {5};
    static constexpr std::chrono::minutes kDefaultInterval {10};

    explicit MessagePollingProvider(Ref ref);

    /// 5 seconds with the member's fast polling, else the managed "pollingIntervalMinutes" (values below
    /// 1 count as absent), else 10 minutes.
    std::chrono::milliseconds getInterval() override;
    /// Signed in: loads newer alerts and, while still polling, hands each one to be notified to the
    /// digest.
    QCoro::Task<void> doScheduledAction() override;
};

/// The inbox poller of the run; the app shell starts it when built and stops it when it goes.
extern const Provider<std::shared_ptr<MessagePollingProvider>> messagePollingProvider;

/// Runs the inbox poller only while a member is signed in. Made by the app shell when it is built: starts
/// the poller if a member is signed in, then at every sign-in; stops it at every sign-out: the account
/// page's and the exception handler's (no signed-in account is left) and a failed token refresh (the
/// refused account stays stored, so the session alone still reads as signed in: the poller waits until
/// an authorization is saved again). Stops the poller when it goes.
class InboxPollingWhileSignedIn {
public:
    explicit InboxPollingWhileSignedIn(ProviderContainer& container);
    ~InboxPollingWhileSignedIn();
    InboxPollingWhileSignedIn(const InboxPollingWhileSignedIn&) = delete;
    InboxPollingWhileSignedIn& operator=(const InboxPollingWhileSignedIn&) = delete;

    const std::shared_ptr<MessagePollingProvider>& poller() const { return m_poller; }

private:
    void follow();
    void refused();

    ProviderContainer& m_container;
    std::shared_ptr<MessagePollingProvider> m_poller;
    /// The account store's count of saved authorizations when a refresh failed; none once signed in again.
    std::optional<quint64> m_refusedAt;
    Subscription m_sessionSubscription;
    QMetaObject::Connection m_loggedOut;
};

} // namespace ql::alerts
