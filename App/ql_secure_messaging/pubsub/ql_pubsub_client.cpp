/*
 * Talks to the publish/subscribe service over HTTP with Qt coroutines. subscribe() hands a
 * subscription to a polling loop, which sends one long poll for the channels of all its
 * subscriptions, remembers the answer's timetoken and passes each message to the subscriptions
 * holding its channel. Other requests go through send(), which repeats transport failures, and
 * sendOnce(), which makes one attempt. Handlers and signals run inside these methods and may
 * change, pause or drop subscriptions or close the client, so lists are copied before a walk and
 * the stop or closed flag is checked again after each wait.
 */
#include "ql_secure_messaging/pubsub/ql_pubsub_client.h"

#include "kernel/async/spawn.h"
#include "kernel/clock.h"
#include "kernel/net/percent_encoding.h"
#include "kernel/random_source.h"
#include "ql_rest_api/ql_log.h"
#include "ql_secure_messaging/ql_chat_session_parts.h"

#include <nlohmann/json.hpp>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <QCoroNetworkReply>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

QString pubSubClientTag()
{
    return u"QLPubSubClient"_s;
}

QByteArray encodedSegment(const QString& text)
{
    return net::encodePathSegment(text);
}

/// Names joined by "," with each name encoded on its own.
QByteArray encodedList(const QStringList& names)
{
    QByteArray out;
    for (const QString& name : names) {
        if (!out.isEmpty())
            out += ',';
        out += net::percentEncode(name);
    }
    return out;
}

// `target` must already be percent-encoded: fromEncoded() keeps its escapes, so a "%2F" inside a
// name is not encoded twice. The cache is bypassed, since every poll needs a fresh answer.
QNetworkRequest requestFor(const QString& origin, const QByteArray& target, std::chrono::milliseconds timeout)
{
    QNetworkRequest request(QUrl::fromEncoded(origin.toUtf8() + target, QUrl::StrictMode));
    request.setTransferTimeout(int(timeout.count()));
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

/// The answer of a finished reply; a reply without an HTTP status is a transport failure (status 0).
QLPubSubException replyFailure(QNetworkReply* reply, int status, const QByteArray& body)
{
    if (status == 0)
        return QLPubSubException(0, reply->errorString());
    return QLPubSubException(status, readErrorText(status, body), status == 403 ? readRefusedChannels(body) : QStringList());
}

/// A request of a closed client: not a transport failure, so it is never tried again.
QLChatSessionEnded closedFailure()
{
    return QLChatSessionEnded("The publish/subscribe client was closed: its member's chat session ended");
}

} // namespace

std::chrono::milliseconds QLPubSubNetwork::retryDelay(int failedAttempts, double u) const
{
    // With the default cap of 1500 ms, one failure and u = 0.25 give 1 + 0.25 s = 1250 ms; two
    // failures give 2.25 s, cut to 1500 ms. A count of 0 waits like 1.
    const double seconds = std::pow(2.0, std::max(failedAttempts - 1, 0)) + std::clamp(u, 0.0, 0.999999);
    // Capped while still a double: after many failures the uncapped power would not fit the qint64
    // below.
    const double ms = std::min(seconds * 1000.0, double(maxRetryDelay.count()));
    return std::chrono::milliseconds(qint64(std::floor(ms)));
}

namespace detail {

/// One long-poll loop: hand-shake with timetoken 0, then poll with the last answer's timetoken and
/// region. A change of its channels aborts the poll in flight and polls again with the kept timetoken.
class QLPubSubLoop : public std::enable_shared_from_this<QLPubSubLoop> {
public:
    QLPubSubLoop(QLPubSubClient* client, std::optional<qint64> start) : m_client(client), m_start(start) {}

    void add(QLPubSubSubscription* subscription)
    {
        m_subscriptions.append(subscription);
        changed();
    }

    void remove(QLPubSubSubscription* subscription)
    {
        m_subscriptions.removeAll(subscription);
        changed();
    }

    void changed()
    {
        if (m_stopped)
            return;
        // A poll names its channels in its address, so a change needs a new poll. The flag is
        // raised before the abort, which can finish the reply at once and resume loop(). While
        // loop() delivers or waits between attempts nothing is done here, because it collects the
        // channels afresh each round.
        if (m_reply) {
            m_restart = true;
            abortPoll();
        } else if (!m_running) {
            // Set before run(): a QCoro task starts executing when called and may already have put
            // the flag back to false when it returns.
            m_running = true;
            spawn(run(shared_from_this()));
        }
    }

    void stop()
    {
        // Set ahead of the abort so that the resumed loop() leaves instead of counting a failure.
        // Nothing resets it: a stopped loop is replaced, not restarted.
        m_stopped = true;
        m_subscriptions.clear();
        abortPoll();
    }

    bool polling() const { return m_reply != nullptr; }
    bool isStopped() const { return m_stopped; }

private:
    // A poll that failed already only waits for its end (queued after the failure): aborting it then
    // would fail it a second time (Qt: "this method must only be called once").
    void abortPoll()
    {
        if (m_reply && m_reply->error() == QNetworkReply::NoError && !m_reply->isFinished())
            m_reply->abort();
    }

    // The channels for the next poll, each once: subscriptions to a, b and to b, c give a, b, c.
    // Destroyed subscriptions read as null and are skipped like paused ones.
    QStringList channels() const
    {
        QStringList names;
        for (const auto& subscription : m_subscriptions) {
            if (!subscription || subscription->isPaused())
                continue;
            for (const QString& channel : subscription->channels()) {
                if (!names.contains(channel))
                    names.append(channel);
            }
        }
        return names;
    }

    // The parameter lives in the coroutine's frame and keeps the loop object alive until loop()
    // returns, even after the client let go of it.
    static QCoro::Task<void> run(std::shared_ptr<QLPubSubLoop> self) { co_await self->loop(); }

    // `failures` counts failures in a row; an accepted answer resets it. After each wait m_stopped
    // must be checked before m_client is used, because the client may be gone: its destructor
    // stops the loops.
    QCoro::Task<void> loop()
    {
        int failures = 0;
        while (!m_stopped) {
            const QStringList names = channels();
            // With nothing to listen to the coroutine ends, but m_tt and m_tr stay, so a later
            // add() goes on from the same place.
            if (names.isEmpty())
                break;
            const QLPubSubKeySet& keys = m_client->keySet();
            QByteArray target = "/v2/subscribe/" + encodedSegment(keys.subscribeKey) + '/' + encodedList(names)
                                + "/0?tt=" + QByteArray::number(m_tt);
            if (!m_tr.isEmpty())
                target += "&tr=" + net::percentEncode(m_tr);
            target += '&' + m_client->identity();
            const std::shared_ptr<QLPubSubNetwork> network = m_client->m_network;
            if (network->origin.isEmpty() || !network->manager) {
                m_running = false;
                failAll(std::make_exception_ptr(QLPubSubException(0, u"No publish/subscribe origin"_s)));
                co_return;
            }
            // Cleared here because `names` already holds earlier changes. Later ones, including
            // those made by handlers that markLive() runs, find m_reply set and ask for a restart.
            m_restart = false;
            QNetworkReply* reply = network->manager->get(requestFor(network->origin, target, network->pollTimeout));
            m_reply = reply;
            // With a kept timetoken the service hands this poll everything published after it, so the
            // stream of its channels starts there; a handshake's start is known only from its answer.
            if (m_tt != 0)
                markLive(names, m_tt);
            co_await qCoro(reply).waitForFinished();
            m_reply = nullptr;
            reply->deleteLater();
            if (m_stopped)
                co_return;
            // The answer is dropped even if it arrived in full: m_tt has not moved, so the next
            // poll asks from the same point again, and the round does not count as failed.
            if (m_restart)
                continue;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
            std::exception_ptr failure;
            if (status >= 200 && status < 300) {
                try {
                    take(readSubscribeAnswer(body), names);
                    failures = 0;
                    continue;
                } catch (...) {
                    failure = std::current_exception();
                }
            } else {
                const QLPubSubException refusal = replyFailure(reply, status, body);
                failure = std::make_exception_ptr(refusal);
                // When channels were dropped the next poll goes out at once, uncounted. A refusal
                // naming none of the polled channels is an ordinary failure, so the same poll is
                // not repeated without a pause.
                if (dropRefused(refusal.refusedChannels(), names, failure))
                    continue;
            }
            ++failures;
            rest::Log::d(pubSubClientTag(), u"GET "_s + QLPubSubClient::describeTarget(target) + u" failed ("_s
                                                + QString::number(failures) + u"): "_s
                                                + QString::fromStdString(describe(failure)));
            if (failures >= network->maxAttempts) {
                m_running = false;
                failAll(failure);
                co_return;
            }
            co_await network->clock->sleep(network->retryDelay(failures, network->random->nextDouble()));
        }
        m_running = false;
    }

    void take(const QLSubscribeAnswer& answer, const QStringList& names)
    {
        // The answer to tt=0 fixes where the stream starts; its messages are not delivered. A
        // start of 500 makes the next poll ask with tt=500 whatever the answer says, while a start
        // of 0 or none takes the answer's timetoken.
        const bool handshake = m_tt == 0;
        m_tr = answer.region;
        if (handshake) {
            m_tt = m_start.value_or(0) > 0 ? *m_start : answer.timetoken;
            markLive(names, m_tt);
            return;
        }
        m_tt = answer.timetoken;
        for (const QLPubSubEnvelope& envelope : answer.messages) {
            if (!names.contains(envelope.message.channel))
                continue;
            // A handler may add, pause or destroy subscriptions, so the walk uses a copy, whose
            // entries turn null on destruction, and the conditions are checked again before each
            // delivery.
            for (const auto& subscription : QList<QPointer<QLPubSubSubscription>>(m_subscriptions)) {
                if (m_stopped)
                    return;
                if (subscription && !subscription->isPaused() && subscription->channels().contains(envelope.message.channel))
                    subscription->deliver(envelope);
            }
        }
    }

    /// Marks live, from `from`, the subscriptions all of whose channels `names` holds.
    void markLive(const QStringList& names, qint64 from)
    {
        for (const auto& subscription : QList<QPointer<QLPubSubSubscription>>(m_subscriptions)) {
            if (m_stopped)
                return;
            // channels() returns a new QStringList each time, yet both copies share one buffer, so
            // cbegin() and cend() bound the same range. With a and b polled, a subscription to a
            // and c stays waiting.
            if (subscription && !subscription->isPaused()
                && std::all_of(subscription->channels().cbegin(), subscription->channels().cend(),
                               [&](const QString& c) { return names.contains(c); }))
                subscription->markLive(from);
        }
    }

    /// Drops the refused channels that this poll named from their subscriptions (a subscription left
    /// without channels ends); false when the refusal names none of them.
    bool dropRefused(const QStringList& refused, const QStringList& names, const std::exception_ptr& failure)
    {
        if (std::none_of(refused.cbegin(), refused.cend(), [&](const QString& c) { return names.contains(c); }))
            return false;
        for (const auto& subscription : QList<QPointer<QLPubSubSubscription>>(m_subscriptions)) {
            if (m_stopped)
                return true;
            // refuse() runs handlers that may destroy the subscription, hence the second null
            // check before its channels are read.
            if (subscription && subscription->refuse(refused, failure) && subscription && subscription->channels().isEmpty())
                m_subscriptions.removeAll(subscription);
        }
        m_subscriptions.removeAll(nullptr);
        return true;
    }

    void failAll(std::exception_ptr failure)
    {
        // The list is emptied and the loop stopped before any handler runs, so a handler that
        // subscribes again gets a new loop, not this one.
        const auto subscriptions = m_subscriptions;
        m_subscriptions.clear();
        m_stopped = true;
        for (const auto& subscription : subscriptions) {
            if (subscription)
                subscription->fail(failure);
        }
    }

    QLPubSubClient* m_client;
    std::optional<qint64> m_start;
    QList<QPointer<QLPubSubSubscription>> m_subscriptions;
    // 0 until the handshake is answered; kept over channel changes, failures and idle times so
    // that polling resumes where it stood.
    qint64 m_tt = 0;
    QString m_tr;
    QNetworkReply* m_reply = nullptr;
    // True also during the waits between attempts, so that changed() does not start a second
    // coroutine.
    bool m_running = false;
    bool m_restart = false;
    bool m_stopped = false;
};

} // namespace detail

// This body runs before QObject's destructor clears the loop's QPointers, so remove() still finds
// the entry. After detach() the link is empty and nothing is left to do.
QLPubSubSubscription::~QLPubSubSubscription()
{
    if (const auto loop = m_loop.lock())
        loop->remove(this);
}

void QLPubSubSubscription::detach()
{
    m_onEnvelope = {};
    m_onError = {};
    m_onRefused = {};
    if (const auto loop = m_loop.lock())
        loop->remove(this);
    m_loop.reset();
}

void QLPubSubSubscription::setChannels(QStringList channels)
{
    m_channels = std::move(channels);
    // New channels need a new start, so the subscription is not live until a poll covers all of
    // them. The signal guard is rearmed for the next wait, except when paused or ended, which are
    // final.
    m_liveFrom.reset();
    if (!m_paused && !m_ended)
        m_settledSignalled = false;
    if (const auto loop = m_loop.lock())
        loop->changed();
}

void QLPubSubSubscription::listen(EnvelopeHandler onEnvelope, ErrorHandler onError)
{
    m_onEnvelope = std::move(onEnvelope);
    m_onError = std::move(onError);
}

void QLPubSubSubscription::pause()
{
    if (m_paused)
        return;
    m_paused = true;
    if (const auto loop = m_loop.lock())
        loop->remove(this);
    Q_EMIT ended();
    signalSettled();
    Q_EMIT stateChanged();
}

// The state is checked again after each signal, because setChannels() may have cleared the live
// start before the coroutine goes on.
QCoro::Task<void> QLPubSubSubscription::whenLive()
{
    while (!m_liveFrom && !m_paused && !m_ended)
        co_await qCoro(this, &QLPubSubSubscription::settled);
}

void QLPubSubSubscription::signalSettled()
{
    if (!std::exchange(m_settledSignalled, true))
        Q_EMIT settled();
}

void QLPubSubSubscription::deliver(const QLPubSubEnvelope& envelope)
{
    if (m_paused || m_ended || !m_onEnvelope)
        return;
    // A copy, because the handler may call listen() or let go of the subscription, which would
    // destroy the stored function while it runs.
    const EnvelopeHandler handler = m_onEnvelope;
    handler(envelope);
}

void QLPubSubSubscription::fail(std::exception_ptr error)
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_onError && !m_paused) {
        const ErrorHandler handler = m_onError;
        handler(error);
    }
    Q_EMIT ended();
    signalSettled();
    Q_EMIT stateChanged();
}

// With channels a, b, c and a refusal of b and x, a and c are kept and b alone is reported. The
// live start stays, since the kept channels lose nothing.
bool QLPubSubSubscription::refuse(const QStringList& refused, const std::exception_ptr& error)
{
    QStringList kept;
    QStringList dropped;
    for (const QString& channel : std::as_const(m_channels))
        (refused.contains(channel) ? dropped : kept).append(channel);
    if (dropped.isEmpty())
        return false;
    m_channels = kept;
    if (m_onRefused && !m_paused) {
        const RefusedHandler handler = m_onRefused;
        handler(dropped);
    }
    if (m_channels.isEmpty())
        fail(error);
    return true;
}

void QLPubSubSubscription::markLive(qint64 from)
{
    // Each poll sent with a kept timetoken calls this again; the first start stands until
    // setChannels() clears it.
    if (m_liveFrom)
        return;
    m_liveFrom = from;
    Q_EMIT becameLive();
    signalSettled();
    Q_EMIT stateChanged();
}

QLPubSubClient::QLPubSubClient(QLPubSubKeySet keySet, std::shared_ptr<QLPubSubNetwork> network)
    : m_keySet(std::move(keySet)), m_network(std::move(network))
{
}

// Loops hold a plain pointer to the client and their coroutines may outlive it, so they must be
// stopped here.
QLPubSubClient::~QLPubSubClient()
{
    unsubscribeAll();
}

std::shared_ptr<QLPubSubSubscription> QLPubSubClient::subscribe(QStringList channels, std::optional<qint64> timetoken)
{
    // deleteLater() rather than delete: the last reference may be dropped inside one of the
    // subscription's own handlers or signals, and the method that called it goes on using the
    // object.
    std::shared_ptr<QLPubSubSubscription> subscription(new QLPubSubSubscription(std::move(channels)),
                                                       [](QLPubSubSubscription* s) {
                                                           s->detach();
                                                           s->deleteLater();
                                                       });
    // Closed: ended from the start, it polls nothing.
    if (m_closed) {
        subscription->m_ended = true;
        return subscription;
    }
    std::shared_ptr<detail::QLPubSubLoop> loop;
    // A stream with its own start cannot join the shared loop, which keeps a single timetoken for
    // all its subscriptions.
    if (timetoken) {
        loop = std::make_shared<detail::QLPubSubLoop>(this, timetoken);
        m_loops.removeIf([](const auto& held) { return held->isStopped(); });
        m_loops.append(loop);
    } else {
        if (!m_sharedLoop || m_sharedLoop->isStopped())
            m_sharedLoop = std::make_shared<detail::QLPubSubLoop>(this, std::nullopt);
        loop = m_sharedLoop;
    }
    // Linked before add(), which may send the first poll before it returns. Without an origin it
    // fails just as early, and the caller receives a subscription that has already ended.
    subscription->m_loop = loop;
    loop->add(subscription.get());
    return subscription;
}

void QLPubSubClient::close()
{
    // Set first: aborted requests resume in sendOnce(), which must see a closed client and not a
    // transport failure worth another attempt.
    m_closed = true;
    unsubscribeAll();
    // The list is taken out beforehand, since a resumed sendOnce() removes its own entry and would
    // change it during the walk.
    for (const QPointer<QNetworkReply>& reply : std::exchange(m_requests, {})) {
        if (reply && reply->error() == QNetworkReply::NoError && !reply->isFinished())
            reply->abort();
    }
}

void QLPubSubClient::unsubscribeAll()
{
    const auto loops = m_loops;
    m_loops.clear();
    const auto shared = std::exchange(m_sharedLoop, nullptr);
    for (const auto& loop : loops)
        loop->stop();
    if (shared)
        shared->stop();
}

int QLPubSubClient::pendingPolls() const
{
    int count = (m_sharedLoop && m_sharedLoop->polling()) ? 1 : 0;
    for (const auto& loop : m_loops)
        count += loop->polling() ? 1 : 0;
    return count;
}

QByteArray QLPubSubClient::identity() const
{
    return "uuid=" + net::percentEncode(m_keySet.userId) + "&auth=" + net::percentEncode(m_keySet.authKey);
}

// Decoding turns escaped keys back into the spelling in which they are registered for masking. The
// result is for reading, not for sending.
QString QLPubSubClient::describeTarget(const QByteArray& target)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(target));
}

// Repeats transport failures; a refusal with a status, a closed client or a missing origin goes
// straight to the caller. With maxAttempts = 3, two failures are waited out and the third is
// thrown.
QCoro::Task<QLPubSubClient::Answer> QLPubSubClient::send(QByteArray method, QByteArray target, QByteArray body)
{
    for (int failed = 0;;) {
        std::exception_ptr failure;
        try {
            if (m_closed)
                throw closedFailure();
            co_return co_await sendOnce(method, target, body);
        } catch (const QLPubSubException& error) {
            if (!error.isTransport() || failed + 1 >= m_network->maxAttempts)
                throw;
            // Kept for the code below the block, since C++ allows no co_await inside a catch
            // handler.
            failure = std::current_exception();
        }
        ++failed;
        rest::Log::d(pubSubClientTag(), QString::fromLatin1(method) + u' ' + describeTarget(target) + u" failed ("_s
                                            + QString::number(failed) + u"): "_s + QString::fromStdString(describe(failure)));
        const std::shared_ptr<QLPubSubNetwork> network = m_network;
        co_await network->clock->sleep(network->retryDelay(failed, network->random->nextDouble()));
    }
}

QCoro::Task<QLPubSubClient::Answer> QLPubSubClient::sendOnce(QByteArray method, QByteArray target, QByteArray body)
{
    const std::shared_ptr<QLPubSubNetwork> network = m_network;
    if (network->origin.isEmpty() || !network->manager)
        throw StateError("No publish/subscribe origin is configured");
    QNetworkRequest request = requestFor(network->origin, target, network->requestTimeout);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    // The deleter frees the reply on the throwing paths too, and defers it because the coroutine
    // may be running inside the reply's own finished signal.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        body.isEmpty() ? network->manager->sendCustomRequest(request, method)
                       : network->manager->sendCustomRequest(request, method, body),
        [](QNetworkReply* r) { r->deleteLater(); });
    m_requests.removeAll(nullptr);
    m_requests.append(reply.get());
    co_await qCoro(reply.get()).waitForFinished();
    m_requests.removeAll(reply.get());
    // An aborted reply has status 0 and would pass for a transport failure. An answer that came in
    // just before the close is dropped as well.
    if (m_closed)
        throw closedFailure();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    Answer answer {status, reply->isOpen() ? reply->readAll() : QByteArray()};
    if (status < 200 || status >= 300)
        throw replyFailure(reply.get(), status, answer.body);
    co_return answer;
}

QCoro::Task<qint64> QLPubSubClient::publish(QString channel, json::Json payload)
{
    const QByteArray target = "/publish/" + encodedSegment(m_keySet.publishKey) + '/' + encodedSegment(m_keySet.subscribeKey)
                              + "/0/" + encodedSegment(channel) + "/0?" + identity();
    const Answer answer = co_await send("POST", target, json::dump(payload));
    const std::optional<qint64> timetoken = readPublishAnswer(answer.body);
    if (!timetoken)
        throw QLPubSubException(answer.status, u"Unreadable publish answer"_s);
    co_return *timetoken;
}

// Fetches a single page. To go further back, the caller passes the timetoken of the page's first,
// oldest message as the next `start`.
QCoro::Task<QLPubSubHistoryPage> QLPubSubClient::fetchHistory(QString channel, int max, std::optional<qint64> start)
{
    QByteArray target = "/v3/history/sub-key/" + encodedSegment(m_keySet.subscribeKey) + "/channel/" + encodedSegment(channel)
                        + "?max=" + QByteArray::number(max) + "&include_uuid=true";
    if (start)
        target += "&start=" + QByteArray::number(*start);
    target += '&' + identity();
    const Answer answer = co_await send("GET", target, {});
    co_return readHistoryAnswer(answer.body, channel);
}

QCoro::Task<void> QLPubSubClient::setUuidMetadata(QString userId, json::Json custom)
{
    const QByteArray target = "/v2/objects/" + encodedSegment(m_keySet.subscribeKey) + "/uuids/" + encodedSegment(userId)
                              + "?include=custom&" + identity();
    json::Json body = json::Json::object();
    body["custom"] = std::move(custom);
    co_await send("PATCH", target, json::dump(body));
}

QCoro::Task<void> QLPubSubClient::addPushChannels(QString token, QStringList channels)
{
    co_await changePushChannels(std::move(token), std::move(channels), true);
}

QCoro::Task<void> QLPubSubClient::removePushChannels(QString token, QStringList channels)
{
    co_await changePushChannels(std::move(token), std::move(channels), false);
}

// Both directions are a GET that differs in one query name: channels a and b give "?add=a,b" or
// "?remove=a,b".
QCoro::Task<void> QLPubSubClient::changePushChannels(QString token, QStringList channels, bool add)
{
    // The FCM gateway takes no topic and no environment (those belong to the APNs gateway).
    const QByteArray target = "/v1/push/sub-key/" + encodedSegment(m_keySet.subscribeKey) + "/devices/" + encodedSegment(token)
                              + (add ? "?add=" : "?remove=") + encodedList(channels) + "&type=fcm&" + identity();
    co_await send("GET", target, {});
}

} // namespace ql::sm
