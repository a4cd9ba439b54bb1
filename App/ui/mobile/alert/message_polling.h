#pragma once

#include "kernel/providers/provider.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

namespace ql::alerts {

/// A named poller: runs `poll` at an interval until stopped. Starting and stopping are logged under
/// "Polling".
class PollingProviderBase : public QObject {
public:
    PollingProviderBase(QString name, std::chrono::milliseconds interval, QObject* parent = nullptr);

    /// Without an interval takes the poller's own. Already polling at that interval: nothing;
    /// otherwise stops, keeps the interval, logs "[<name>] Stating Polling at interval <interval>" and
    /// schedules the next run.
    void startPolling(std::optional<std::chrono::milliseconds> interval = std::nullopt);
    /// When polling: logs "[<name>] Stopping Polling", clears the flag and cancels the timer.
    void stopPolling();

    bool isPolling() const { return m_polling; }
    std::chrono::milliseconds interval() const { return m_interval; }
    const QString& name() const { return m_name; }

protected:
    /// One run of the poller.
    virtual void poll() {}

private:
    QString m_name;
    std::chrono::milliseconds m_interval;
    bool m_polling = false;
    QTimer m_timer;
};

/// The inbox poller. Fetching the inbox arrives with the inbox; until then a run does nothing.
class MessagePollingProvider final : public PollingProviderBase {
public:
    static constexpr std::chrono::minutes kDefaultInterval{1};
    MessagePollingProvider() : PollingProviderBase(QStringLiteral("MessagePolling"), kDefaultInterval) {}
};

extern const Provider<std::shared_ptr<MessagePollingProvider>> messagePollingProvider;

/// Opens an alert that a notification, a link or a card names. Opening arrives with the inbox; until
/// then it does nothing.
class OpenMessageHandler {
public:
    virtual ~OpenMessageHandler() = default;
    virtual void open(const QString& messageId, bool highPriority = false, bool imminentThreat = false)
    {
        Q_UNUSED(messageId);
        Q_UNUSED(highPriority);
        Q_UNUSED(imminentThreat);
    }
};

/// The desktop's message opener (the desktop start-up installs it).
class DesktopOpenMessageHandler final : public OpenMessageHandler {
public:
    explicit DesktopOpenMessageHandler(Ref ref) : m_ref(std::move(ref)) {}

private:
    Ref m_ref;
};

extern const Provider<std::shared_ptr<OpenMessageHandler>> openMessageProvider;

} // namespace ql::alerts
