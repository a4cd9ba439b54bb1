/*
 * Plays a publish/subscribe service over HTTP: a request is sorted by method and path, spends a
 * scripted failure if one matches, and is otherwise answered from memory. Publishes made by
 * request or by direct call meet in `publish`, which stamps the message, files it in one log
 * sorted by timetoken and wakes the long polls on its channel. Subscribe and history both read
 * that log and rely on its order or its timetokens. In `handle`, the key and grant checks come
 * before messages, metadata or push registrations are touched.
 */
#include "kit/fake_pubsub_service.h"

#include "kernel/errors.h"
#include "kernel/net/percent_encoding.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace ql::test {

namespace {

QByteArray dumpJson(const nlohmann::ordered_json& value)
{
    return QByteArray::fromStdString(value.dump());
}

Reply jsonReply(int status, const nlohmann::ordered_json& body)
{
    return Reply::json(status, dumpJson(body));
}

Reply errorReply(int status, const QString& message, const QStringList& channels = {})
{
    if (channels.isEmpty())
        return jsonReply(status, {{"message", message.toStdString()}, {"error", true}, {"status", status}});
    // An access refusal names the channels the key may not use.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString& channel : channels)
        list.push_back(channel.toStdString());
    return jsonReply(status, {{"message", message.toStdString()},
                              {"payload", {{"channels", list}}},
                              {"error", true},
                              {"service", "Access Manager"},
                              {"status", status}});
}

QString decoded(QByteArrayView raw)
{
    // A malformed escape becomes an empty string instead of an exception, so the request then
    // fails the ordinary path, key or grant comparisons.
    try {
        return net::percentDecode(raw);
    } catch (const Exception&) {
        return {};
    }
}

/// Raw path segments, each decoded.
QStringList segmentsOf(const RecordedRequest& request)
{
    // Split before decoding, so an encoded slash stays inside its segment. The leading slash makes
    // the first entry empty: "/v2/subscribe/k/c/0" gives six entries, with "v2" at index 1.
    QStringList out;
    for (const QByteArray& raw : request.rawPath.split('/'))
        out.append(decoded(raw));
    return out;
}

/// A list written "a,b" with each name encoded on its own.
QStringList listOf(QByteArrayView raw)
{
    // Commas are split before decoding: "a%2Cb,c" yields the two names "a,b" and "c". Empty parts
    // are dropped, so an empty value gives an empty list.
    QStringList out;
    for (const QByteArray& part : raw.toByteArray().split(',')) {
        if (!part.isEmpty())
            out.append(decoded(part));
    }
    return out;
}

// The first item with this name wins, and names are compared undecoded. An item without "=" counts
// as present with an empty value, which differs from the nullopt of an absent one.
std::optional<QByteArray> rawQueryValue(const RecordedRequest& request, QByteArrayView name)
{
    for (const QByteArray& item : request.rawQuery.split('&')) {
        const qsizetype equals = item.indexOf('=');
        const QByteArray key = equals < 0 ? item : item.left(equals);
        if (key == name)
            return equals < 0 ? QByteArray() : item.mid(equals + 1);
    }
    return std::nullopt;
}

// Absent text and text that is not a whole number both give nullopt, so callers handle the two
// with a single value_or.
std::optional<qint64> numberOf(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

FakePubSubService::FakePubSubService(QObject* parent) : FakeApiServer(parent)
{
    // Timetokens run at 10,000 per millisecond, which leaves room to number messages published
    // within the same millisecond.
    m_now = [] { return QDateTime::currentMSecsSinceEpoch() * 10'000; };
}

FakePubSubService::~FakePubSubService() = default;

void FakePubSubService::addKeySet(const QString& publishKey, const QString& subscribeKey)
{
    m_keySets.append({publishKey, subscribeKey});
}

void FakePubSubService::grant(const QString& authKey, const QString& userId, const QStringList& channels)
{
    // A second grant for the same auth key replaces the first one entirely; the channel lists are
    // not merged.
    m_grants.insert(authKey, Grant {userId, channels});
}

void FakePubSubService::failNext(Operation operation, int status, int count, const QString& channel)
{
    // One entry per failure, since answerUnrouted removes an entry when it uses it: a count of 3
    // fails three matching requests.
    for (int i = 0; i < count; ++i)
        m_failures[int(operation)].append(Failure {status, channel});
}

qint64 FakePubSubService::nextTimetoken()
{
    // Strictly increasing even when the clock stands still or lies behind: with m_last at 500 and
    // the clock at 500 the result is 501, with the clock at 900 it is 900.
    m_last = std::max(m_last + 1, m_now());
    return m_last;
}

qint64 FakePubSubService::publish(const QString& channel, const Json& payload, const QString& publisher,
                                  std::optional<qint64> timetoken)
{
    const qint64 at = timetoken ? *timetoken : nextTimetoken();
    // An explicit timetoken in the future pushes later automatic ones past it; one in the past
    // leaves m_last alone.
    m_last = std::max(m_last, at);
    Message message {channel, payload, at, publisher};
    // Kept in timetoken order, as the service's history is.
    const auto place =
        std::upper_bound(m_messages.begin(), m_messages.end(), at, [](qint64 t, const Message& m) { return t < m.timetoken; });
    // upper_bound puts a message after those with an equal timetoken, so ties keep their
    // publishing order. The insertion must come before answerHeld, which builds its answers from
    // m_messages.
    m_messages.insert(place, message);
    answerHeld(channel);
    emit published(channel, publisher, at);
    return at;
}

QList<FakePubSubService::Message> FakePubSubService::messages(const QString& channel) const
{
    QList<Message> out;
    for (const Message& message : m_messages) {
        if (message.channel == channel)
            out.append(message);
    }
    return out;
}

void FakePubSubService::answerHandshake(const std::shared_ptr<HeldReply>& pending)
{
    if (!pending->isWaiting())
        return;
    // The present when it answers: whatever is published from now on comes after it.
    m_last = std::max(m_last, m_now());
    // Since m_last now equals the timetoken handed out, nextTimetoken gives at least one more, and
    // the strict "newer than" test of the next poll will not miss that message.
    pending->reply(jsonReply(200, {{"t", {{"t", std::to_string(m_last)}, {"r", m_region}}}, {"m", Json::array()}}));
}

void FakePubSubService::releaseHandshakes()
{
    // Cleared first, so that handshakes arriving from here on are no longer held; the exchange
    // empties the list before any reply goes out.
    m_holdHandshakes = false;
    for (const auto& pending : std::exchange(m_heldHandshakes, {}))
        answerHandshake(pending);
}

int FakePubSubService::heldHandshakes() const
{
    // The list may still contain requests that stopped waiting, so its size alone would count too
    // many.
    return int(std::count_if(m_heldHandshakes.cbegin(), m_heldHandshakes.cend(),
                             [](const auto& pending) { return pending->isWaiting(); }));
}

void FakePubSubService::releaseHistory(int status)
{
    // Reset before the loop, or `handle` would put a request with the same page size straight back
    // on hold. Status 200 builds the page now, so it includes messages published while the request
    // was held.
    m_heldHistoryMax.reset();
    for (const auto& pending : std::exchange(m_heldHistory, {})) {
        if (status == 200)
            handle(pending);
        else
            pending->reply(errorReply(status, QStringLiteral("Scripted failure")));
    }
}

int FakePubSubService::heldPublishes() const
{
    return int(std::count_if(m_heldPublishes.cbegin(), m_heldPublishes.cend(),
                             [](const auto& pending) { return pending->isWaiting(); }));
}

int FakePubSubService::heldPolls() const
{
    // A poll ended by its hold timer stays in m_polls until the next publish sweeps it out, hence
    // the check on each entry.
    return int(std::count_if(m_polls.cbegin(), m_polls.cend(), [](const Poll& poll) { return poll.reply->isWaiting(); }));
}

QList<RecordedRequest> FakePubSubService::requestsOf(Operation operation) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest& request : requests()) {
        if (operationOf(request) == operation)
            out.append(request);
    }
    return out;
}

// Sorts by method, fixed words and exact segment count. `handle` indexes the segments without
// checking bounds, up to s[6] for publish, history and push, so these sizes must stay in step with
// the indexes used there.
FakePubSubService::Operation FakePubSubService::operationOf(const RecordedRequest& request)
{
    const QStringList s = segmentsOf(request);
    if (request.method == "GET" && s.size() == 6 && s[1] == QLatin1String("v2") && s[2] == QLatin1String("subscribe"))
        return Operation::subscribe;
    if (request.method == "POST" && s.size() == 7 && s[1] == QLatin1String("publish"))
        return Operation::publish;
    if (request.method == "GET" && s.size() == 7 && s[1] == QLatin1String("v3") && s[2] == QLatin1String("history"))
        return Operation::history;
    if (request.method == "PATCH" && s.size() == 6 && s[1] == QLatin1String("v2") && s[2] == QLatin1String("objects"))
        return Operation::objects;
    if (request.method == "GET" && s.size() == 7 && s[1] == QLatin1String("v1") && s[2] == QLatin1String("push"))
        return Operation::push;
    return Operation::unknown;
}

std::optional<QString> FakePubSubService::queryValue(const RecordedRequest& request, const QString& name)
{
    const std::optional<QByteArray> raw = rawQueryValue(request, name.toUtf8());
    if (!raw)
        return std::nullopt;
    return decoded(*raw);
}

// Until a key set has been added, every subscribe key is accepted.
bool FakePubSubService::knownSubscribeKey(const QString& key) const
{
    return m_keySets.isEmpty()
           || std::any_of(m_keySets.cbegin(), m_keySets.cend(), [&](const auto& set) { return set.second == key; });
}

// Returns the 403 to send, or nullopt when access is granted. The auth key must exist and belong
// to the request's uuid; failing that, all requested channels are named. Otherwise only those
// outside the grant are: a grant for a and b asked for a and c names c. With no channels, only key
// and user are checked.
std::optional<Reply> FakePubSubService::refusal(const RecordedRequest& request, const QStringList& channels) const
{
    const QString auth = queryValue(request, QStringLiteral("auth")).value_or(QString());
    const QString uuid = queryValue(request, QStringLiteral("uuid")).value_or(QString());
    const auto grant = m_grants.constFind(auth);
    if (auth.isEmpty() || grant == m_grants.cend() || grant->userId != uuid)
        return errorReply(403, QStringLiteral("Forbidden"), channels);
    if (grant->channels.contains(QStringLiteral("*")))
        return std::nullopt;
    QStringList outside;
    for (const QString& channel : channels) {
        if (!grant->channels.contains(channel))
            outside.append(channel);
    }
    if (!outside.isEmpty())
        return errorReply(403, QStringLiteral("Forbidden"), outside);
    return std::nullopt;
}

// Returns what is newer than `after` on the given channels, with the highest timetoken among it as
// the next cursor. With after = 100 and messages at 90, 120 and 150, it sends the last two and the
// cursor 150; with nothing newer, the cursor stays at 100.
Reply FakePubSubService::subscribeAnswer(const QStringList& channels, qint64 after, const QString& subscribeKey) const
{
    Json items = Json::array();
    qint64 latest = after;
    for (const Message& message : m_messages) {
        if (message.timetoken <= after || !channels.contains(message.channel))
            continue;
        latest = std::max(latest, message.timetoken);
        items.push_back({{"a", "1"},
                         {"f", 0},
                         {"i", message.publisher.toStdString()},
                         {"p", {{"t", std::to_string(message.timetoken)}, {"r", m_region}}},
                         {"k", subscribeKey.toStdString()},
                         {"c", message.channel.toStdString()},
                         {"d", message.payload},
                         {"b", message.channel.toStdString()}});
    }
    return jsonReply(200, {{"t", {{"t", std::to_string(latest)}, {"r", m_region}}}, {"m", items}});
}

void FakePubSubService::answerHeld(const QString& channel)
{
    QList<Poll> still;
    const QList<Poll> polls = m_polls;
    // Emptied before replying, so a poll that gets added during the loop goes into the fresh list
    // and is kept by the join at the end.
    m_polls.clear();
    for (const Poll& poll : polls) {
        if (!poll.reply->isWaiting())
            continue;
        if (poll.channels.contains(channel))
            poll.reply->reply(subscribeAnswer(poll.channels, poll.timetoken, poll.subscribeKey));
        else
            still.append(poll);
    }
    m_polls = still + m_polls;
}

bool FakePubSubService::answerUnrouted(const std::shared_ptr<HeldReply>& pending)
{
    const Operation operation = operationOf(pending->request());
    auto failures = m_failures.find(int(operation));
    // Scripted failures come before key and grant checks, so they also hit requests that would
    // have been refused. The first matching entry in scripting order is used.
    if (operation != Operation::unknown && failures != m_failures.end()) {
        const QString channel = operation == Operation::publish ? segmentsOf(pending->request()).value(5) : QString();
        const QStringList removed = operation == Operation::push
                                        ? listOf(rawQueryValue(pending->request(), "remove").value_or(QByteArray()))
                                        : QStringList();
        for (qsizetype i = 0; i < failures->size(); ++i) {
            const QString& wanted = failures->at(i).channel;
            // An entry without a channel matches any request of its operation. For a push request
            // the channel is looked up among the removed ones only; for a publish it must equal
            // the target channel.
            if (!wanted.isEmpty() && (operation == Operation::push ? !removed.contains(wanted) : wanted != channel))
                continue;
            const int status = failures->takeAt(i).status;
            // Status 0 stands for a dropped connection: no HTTP answer is sent.
            if (status == 0)
                pending->close();
            else
                pending->reply(errorReply(status, QStringLiteral("Scripted failure")));
            return true;
        }
    }
    return handle(pending);
}

bool FakePubSubService::handle(const std::shared_ptr<HeldReply>& pending)
{
    const RecordedRequest& request = pending->request();
    const QStringList s = segmentsOf(request);
    switch (operationOf(request)) {
    case Operation::subscribe: {
        const QString subscribeKey = s[3];
        // Taken from the raw path again because s[4] is already decoded, and an encoded comma in a
        // name could no longer be told from a separator.
        const QStringList channels = listOf(request.rawPath.split('/').value(4));
        // The comma expression drops the result of reply() and returns true: a refused request
        // still counts as handled.
        if (!knownSubscribeKey(subscribeKey))
            return pending->reply(errorReply(400, QStringLiteral("Invalid Subscribe Key"))), true;
        if (const auto refused = refusal(request, channels))
            return pending->reply(*refused), true;
        // A missing or unreadable "tt" counts as 0, which makes the request a handshake rather
        // than a long poll.
        const qint64 tt = numberOf(queryValue(request, QStringLiteral("tt"))).value_or(0);
        if (tt == 0) {
            if (m_holdHandshakes) {
                m_heldHandshakes.append(pending);
            } else if (m_handshakeDelay.count() > 0) {
                // Held by the timer: nothing else keeps an unanswered request.
                QTimer::singleShot(m_handshakeDelay, this, [this, pending] { answerHandshake(pending); });
            } else {
                answerHandshake(pending);
            }
            return true;
        }
        // Messages published between two polls must be answered here, because answerHeld runs only
        // on a new publish and would leave them waiting.
        const bool news = std::any_of(m_messages.cbegin(), m_messages.cend(),
                                      [&](const Message& m) { return m.timetoken > tt && channels.contains(m.channel); });
        if (news) {
            pending->reply(subscribeAnswer(channels, tt, subscribeKey));
            return true;
        }
        m_polls.append(Poll {pending, channels, tt, subscribeKey});
        // The timer holds only a weak reference, so it does not prolong a poll that a publish has
        // answered. On expiry the client gets its own timetoken back with no messages, and its
        // next poll resumes from the same point.
        const std::weak_ptr<HeldReply> held = pending;
        const int region = m_region;
        QTimer::singleShot(m_hold, this, [held, tt, region] {
            if (const auto reply = held.lock(); reply && reply->isWaiting())
                reply->reply(jsonReply(200, {{"t", {{"t", std::to_string(tt)}, {"r", region}}}, {"m", Json::array()}}));
        });
        return true;
    }
    case Operation::publish: {
        const QString publishKey = s[2];
        const QString subscribeKey = s[3];
        const QString channel = s[5];
        if (!m_keySets.isEmpty() && !m_keySets.contains({publishKey, subscribeKey}))
            return pending->reply(errorReply(400, QStringLiteral("Invalid Key"))), true;
        if (const auto refused = refusal(request, {channel}))
            return pending->reply(*refused), true;
        // Parsing without exceptions: bad JSON comes back as a discarded value and turns into a
        // 400.
        const auto payload = Json::parse(request.body.toStdString(), nullptr, false);
        if (payload.is_discarded())
            return pending->reply(errorReply(400, QStringLiteral("Invalid JSON"))), true;
        // The counter falls only for publishes on the held channel: starting at 2, two pass and
        // the third is held. A held one is not in the log yet, so neither subscribers nor history
        // see it.
        if (!m_heldPublishChannel.isEmpty() && channel == m_heldPublishChannel && m_publishesToPass-- <= 0) {
            m_heldPublishes.append(pending);
            return true;
        }
        // Waiting subscribers are answered inside this call, before the publisher gets its own
        // reply with the same timetoken.
        const qint64 at = publish(channel, payload, queryValue(request, QStringLiteral("uuid")).value_or(QString()));
        pending->reply(jsonReply(200, Json::array({1, "Sent", std::to_string(at)})));
        return true;
    }
    case Operation::history: {
        const QString channel = s[6];
        if (!knownSubscribeKey(s[4]))
            return pending->reply(errorReply(400, QStringLiteral("Invalid Subscribe Key"))), true;
        if (const auto refused = refusal(request, {channel}))
            return pending->reply(*refused), true;
        // A missing "max" means 100, 0 becomes 1 and 500 becomes 100.
        const int max = int(std::clamp<qint64>(numberOf(queryValue(request, QStringLiteral("max"))).value_or(100), 1, 100));
        // Holds only pages of exactly this size, so other history requests go on being answered;
        // an unset hold matches nothing.
        if (m_heldHistoryMax == max) {
            m_heldHistory.append(pending);
            return true;
        }
        // The set marks requests that have served their delay: the timer calls `handle` again,
        // which finds the mark and goes on. The lambda's shared pointer keeps the address from
        // being reused while it is in the set.
        if (m_historyDelay.count() > 0 && !m_delayedHistory.contains(pending.get())) {
            m_delayedHistory.insert(pending.get());
            QTimer::singleShot(m_historyDelay, this, [this, pending] {
                if (pending->isWaiting())
                    handle(pending);
                m_delayedHistory.remove(pending.get());
            });
            return true;
        }
        const std::optional<qint64> start = numberOf(queryValue(request, QStringLiteral("start")));
        const bool withUuid = queryValue(request, QStringLiteral("include_uuid")) == QStringLiteral("true");
        // The newest `max` before `start`, found from the end: a long history is not copied per page.
        auto end = m_messages.cend();
        // `start` is exclusive: with messages at 10, 20 and 30, start = 30 and max = 1, the walk
        // back begins before 30 and returns 20.
        if (start)
            end = std::lower_bound(m_messages.cbegin(), m_messages.cend(), *start,
                                   [](const Message& m, qint64 t) { return m.timetoken < t; });
        QList<const Message*> newestFirst;
        for (auto it = end; it != m_messages.cbegin() && newestFirst.size() < max;) {
            --it;
            if (it->channel == channel)
                newestFirst.append(&*it);
        }
        Json list = Json::array();
        // Collected newest first but sent oldest first, hence the reverse walk. The pointers stay
        // valid because nothing is inserted into m_messages in between.
        for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
            const Message& message = **it;
            Json item = {{"message", message.payload}, {"timetoken", std::to_string(message.timetoken)}};
            if (withUuid)
                item["uuid"] = message.publisher.toStdString();
            list.push_back(item);
        }
        Json channels = Json::object();
        channels[channel.toStdString()] = list;
        pending->reply(jsonReply(200, {{"status", 200}, {"error", false}, {"error_message", ""}, {"channels", channels}}));
        return true;
    }
    case Operation::objects: {
        const QString userId = s[5];
        if (!knownSubscribeKey(s[3]))
            return pending->reply(errorReply(400, QStringLiteral("Invalid Subscribe Key"))), true;
        // No channel is involved, so any grant issued to this uuid is enough.
        if (const auto refused = refusal(request, {}))
            return pending->reply(*refused), true;
        const auto body = Json::parse(request.body.toStdString(), nullptr, false);
        if (body.is_discarded() || !body.is_object() || !body.contains("custom") || !body.at("custom").is_object())
            return pending->reply(errorReply(400, QStringLiteral("Invalid body"))), true;
        // Replaces the user's earlier custom object as a whole; fields absent from the new one are
        // not carried over.
        m_metadata.insert(userId, body.at("custom"));
        pending->reply(jsonReply(200, {{"status", 200},
                                       {"data",
                                        {{"id", userId.toStdString()},
                                         {"custom", body.at("custom")},
                                         {"updated", "2026-01-01T00:00:00.000000Z"},
                                         {"eTag", "fake"}}}}));
        return true;
    }
    case Operation::push: {
        const QString token = s[6];
        if (!knownSubscribeKey(s[4]))
            return pending->reply(errorReply(400, QStringLiteral("Invalid Subscribe Key"))), true;
        const QString type = queryValue(request, QStringLiteral("type")).value_or(QString());
        if (type != QLatin1String("fcm") && type != QLatin1String("gcm"))
            return pending->reply(errorReply(400, QStringLiteral("Invalid type argument"))), true;
        const QStringList added = listOf(rawQueryValue(request, "add").value_or(QByteArray()));
        const QStringList removed = listOf(rawQueryValue(request, "remove").value_or(QByteArray()));
        // Only an addition needs access to its channels: a member whose access to a chat ended (left)
        // still removes that chat's push channel.
        if (const auto refused = refusal(request, added))
            return pending->reply(*refused), true;
        // Creates an empty list on the token's first use. Additions run before removals, so a
        // channel named in both ends up unregistered, and repeating an addition makes no
        // duplicate.
        QStringList& registered = m_push[token];
        for (const QString& channel : added) {
            if (!registered.contains(channel))
                registered.append(channel);
        }
        for (const QString& channel : removed)
            registered.removeAll(channel);
        pending->reply(jsonReply(200, Json::array({1, "Modified Channels"})));
        return true;
    }
    case Operation::unknown:
        break;
    }
    // Nothing has been replied at this point; false tells the caller that the request matched no
    // operation.
    return false;
}

} // namespace ql::test
