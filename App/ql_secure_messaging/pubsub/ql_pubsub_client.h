#pragma once

// A small client of the hosted publish/subscribe service's REST interface: subscribe loops (long polls),
// publish, history, user metadata and push-channel registration. Names in paths and queries are
// percent-encoded one by one; timetokens stay 64-bit integers from the wire text to the wire text.

#include "kernel/errors.h"
#include "kernel/json/json.h"
#include "ql_secure_messaging/models/ql_base_message.h"
#include "ql_secure_messaging/pubsub/ql_pubsub_answers.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace ql {
class Clock;
class RandomSource;
} // namespace ql

namespace ql::sm {

/// The keys a client speaks with, and the user id it announces ("uuid").
struct QLPubSubKeySet {
    QString subscribeKey;
    QString publishKey;
    QString authKey;
    QString userId;
};

/// What both clients share: the origin, the retry policy, the time-outs, the clock and randomness of the
/// waits between attempts, and one network access manager (so both count against the same connections).
struct QLPubSubNetwork {
    /// "https://host[:port]" (http only on loopback); empty: every request fails.
    QString origin;
    int maxAttempts = 200;
    std::chrono::milliseconds maxRetryDelay {1500};
    /// Longer than the service's own hold of an idle poll.
    std::chrono::milliseconds pollTimeout {310'000};
    std::chrono::milliseconds requestTimeout {30'000};
    Clock* clock = nullptr;
    RandomSource* random = nullptr;
    std::shared_ptr<QNetworkAccessManager> manager;

    /// The wait after the n-th failed attempt: 2^(n−1) s plus `u` (in [0, 1)) seconds, at most `maxRetryDelay`.
    std::chrono::milliseconds retryDelay(int failedAttempts, double u) const;
};

/// A failed request: `status` is the HTTP status, 0 when no answer came (refused, reset, timed out). A
/// refusal (403) names the channels the key may not use when the service said which.
class QLPubSubException : public Exception {
public:
    QLPubSubException(int status, const QString& message, QStringList refusedChannels = {})
        : Exception(message.toStdString()), m_status(status), m_message(message), m_refused(std::move(refusedChannels))
    {
    }
    int status() const { return m_status; }
    const QString& message() const { return m_message; }
    bool isTransport() const { return m_status == 0; }
    const QStringList& refusedChannels() const { return m_refused; }

private:
    int m_status;
    QString m_message;
    QStringList m_refused;
};

namespace detail {
class QLPubSubLoop;
}

/// A set of channels listened to by one of the client's subscribe loops. Live once its stream has a fixed
/// start: the loop's handshake was answered (its timetoken), or a poll naming all of its channels went out
/// with the loop's kept timetoken; everything published after that start reaches it. Paused, it delivers
/// nothing more and leaves its loop.
class QLPubSubSubscription : public QObject {
    Q_OBJECT
public:
    using EnvelopeHandler = std::function<void(const QLPubSubEnvelope&)>;
    using ErrorHandler = std::function<void(std::exception_ptr)>;
    /// Channels the service refused (access withdrawn); they are dropped from the subscription.
    using RefusedHandler = std::function<void(const QStringList&)>;

    ~QLPubSubSubscription() override;

    QStringList channels() const { return m_channels; }
    /// Changes the channels; the loop polls anew with its kept timetoken.
    void setChannels(QStringList channels);
    void listen(EnvelopeHandler onEnvelope, ErrorHandler onError = {});
    /// Called once for each refusal that took channels away; a subscription left without channels has
    /// then ended with the refusal as its error.
    void onRefused(RefusedHandler handler) { m_onRefused = std::move(handler); }
    void pause();
    bool isPaused() const { return m_paused; }
    /// Ended by its loop (a failure, or every channel refused): it delivers nothing more.
    bool hasEnded() const { return m_ended; }
    /// Completes once live (at once when it is), or when it ends or is paused.
    QCoro::Task<void> whenLive();
    /// The timetoken the live stream starts after (the service's); none before it is live.
    std::optional<qint64> liveFrom() const { return m_liveFrom; }

Q_SIGNALS:
    void becameLive();
    /// Live, paused or ended: once for each wait (a refusal can pause what it ended, so `stateChanged`
    /// may come twice, and an awaiting coroutine must be resumed once).
    void settled();
    void ended();
    /// Live, paused or ended.
    void stateChanged();

private:
    friend class QLPubSubClient;
    friend class detail::QLPubSubLoop;
    explicit QLPubSubSubscription(QStringList channels) : m_channels(std::move(channels)) {}
    void deliver(const QLPubSubEnvelope& envelope);
    void fail(std::exception_ptr error);
    void markLive(qint64 from);
    void signalSettled();
    /// Drops the refused channels it holds; true when it held any.
    bool refuse(const QStringList& refused, const std::exception_ptr& error);
    /// Leaves the loop and drops the handlers (the owner let go of it).
    void detach();

    QStringList m_channels;
    EnvelopeHandler m_onEnvelope;
    ErrorHandler m_onError;
    RefusedHandler m_onRefused;
    std::weak_ptr<detail::QLPubSubLoop> m_loop;
    bool m_paused = false;
    std::optional<qint64> m_liveFrom;
    bool m_settledSignalled = false;
    bool m_ended = false;
};

/// The client of one key set. Subscriptions with a start timetoken get a loop of their own; all others
/// share one loop, so the client never holds more than a few polls however many channels it listens to.
/// Requests other than polls retry transport failures (no answer) under the retry policy; a loop retries
/// any failure and, after the last attempt, ends its subscriptions with the error. A poll refused (403) for
/// channels the answer names drops those channels from their subscriptions and polls again at once for
/// the others.
class QLPubSubClient : public QObject {
    Q_OBJECT
public:
    QLPubSubClient(QLPubSubKeySet keySet, std::shared_ptr<QLPubSubNetwork> network);
    ~QLPubSubClient() override;

    const QLPubSubKeySet& keySet() const { return m_keySet; }

    /// Subscribes `channels`; with `timetoken` (100 ns units; 0: now) a loop of its own starts there.
    std::shared_ptr<QLPubSubSubscription> subscribe(QStringList channels, std::optional<qint64> timetoken = std::nullopt);
    /// Ends every subscription and loop.
    void unsubscribeAll();
    /// Ends the client for good (its member's chat session is over): every subscription, the requests
    /// under way (aborted) and their retries; any later request fails at once, none goes out.
    void close();
    bool isClosed() const { return m_closed; }
    /// The polls currently waiting for an answer.
    int pendingPolls() const;

    /// Publishes a JSON payload; the publish timetoken.
    QCoro::Task<qint64> publish(QString channel, json::Json payload);
    /// Up to `max` messages older than `start` (none: the newest), oldest first.
    QCoro::Task<QLPubSubHistoryPage> fetchHistory(QString channel, int max, std::optional<qint64> start);
    /// Sets the custom members of a user's metadata.
    QCoro::Task<void> setUuidMetadata(QString userId, json::Json custom);
    /// Adds or removes push channels for a device token through the push gateway (FCM).
    QCoro::Task<void> addPushChannels(QString token, QStringList channels);
    QCoro::Task<void> removePushChannels(QString token, QStringList channels);

    /// The request address of a path and query as a log line may show it (keys and tokens masked by the
    /// log redactor when the line is written).
    static QString describeTarget(const QByteArray& target);

private:
    friend class detail::QLPubSubLoop;
    struct Answer {
        int status = 0;
        QByteArray body;
    };
    QCoro::Task<Answer> send(QByteArray method, QByteArray target, QByteArray body);
    QCoro::Task<Answer> sendOnce(QByteArray method, QByteArray target, QByteArray body);
    QCoro::Task<void> changePushChannels(QString token, QStringList channels, bool add);
    /// "uuid=…&auth=…" for the end of every query.
    QByteArray identity() const;

    QLPubSubKeySet m_keySet;
    std::shared_ptr<QLPubSubNetwork> m_network;
    std::shared_ptr<detail::QLPubSubLoop> m_sharedLoop;
    QList<std::shared_ptr<detail::QLPubSubLoop>> m_loops;
    QList<QPointer<QNetworkReply>> m_requests;
    bool m_closed = false;
};

} // namespace ql::sm
