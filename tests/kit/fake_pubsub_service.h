#pragma once

#include "kit/fake_api_server.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace ql::test {

/// A loopback publish/subscribe service speaking the REST subset the client uses:
///   GET   /v2/subscribe/<sub key>/<channel,channel>/0?tt=&tr=&uuid=&auth=   (long poll)
///   POST  /publish/<pub key>/<sub key>/0/<channel>/0?uuid=&auth=            (JSON body)
///   GET   /v3/history/sub-key/<sub key>/channel/<channel>?max=&include_uuid=&start=&uuid=&auth=
///   PATCH /v2/objects/<sub key>/uuids/<user id>?include=custom&uuid=&auth=  ({"custom": {…}})
///   GET   /v1/push/sub-key/<sub key>/devices/<token>?add=|remove=<a,b>&type=fcm&uuid=&auth=
/// A poll with timetoken 0 is answered at once with the present timetoken; a later one is answered with
/// the messages after its timetoken, or held until one is published or the hold time passes (then empty).
/// Auth keys are issued with a user id and channels: an unknown key, a channel outside the grant or
/// another "uuid" is refused with 403, so a message's publisher ("i") is the authenticated user id.
/// Scripted routes of the base server still go first; every request stays in `requests()` (the journal).
class FakePubSubService : public FakeApiServer {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    enum class Operation { subscribe, publish, history, objects, push, unknown };

    struct Message {
        QString channel;
        Json payload;
        qint64 timetoken = 0;
        QString publisher;
    };

    explicit FakePubSubService(QObject* parent = nullptr);
    ~FakePubSubService() override;

    /// Accepts a key set; once one is added, requests with other keys are refused (400).
    void addKeySet(const QString& publishKey, const QString& subscribeKey);
    /// Issues `authKey` to `userId` for `channels` ("*" grants every channel); a later grant of the same
    /// key replaces it.
    void grant(const QString& authKey, const QString& userId, const QStringList& channels);
    /// Publishes as `publisher`, as if that member's device had; the timetoken given or the next one.
    qint64 publish(const QString& channel, const Json& payload, const QString& publisher,
                   std::optional<qint64> timetoken = std::nullopt);
    /// How long a poll without news is held before its empty answer (default 280 s).
    void setHoldTime(std::chrono::milliseconds hold) { m_hold = hold; }
    /// The present as a timetoken (default: the wall clock's milliseconds × 10,000); answers never go back.
    void setNow(std::function<qint64()> now) { m_now = std::move(now); }
    /// The next `count` requests of `operation` are answered with `status` (0: the connection is closed);
    /// with `channel`, only publishes to that channel, or push changes that remove it.
    void failNext(Operation operation, int status, int count = 1, const QString& channel = {});

    /// Handshakes (polls with timetoken 0) wait unanswered until `releaseHandshakes()`.
    void holdHandshakes() { m_holdHandshakes = true; }
    /// Answers the held handshakes with the present as it is now; holds no more.
    void releaseHandshakes();
    /// Handshakes held now.
    int heldHandshakes() const;
    /// Every handshake is answered this long after it came (a slow network or a busy service).
    void setHandshakeDelay(std::chrono::milliseconds delay) { m_handshakeDelay = delay; }

    /// Every history request is answered this long after it came, as it stands then.
    void setHistoryDelay(std::chrono::milliseconds delay) { m_historyDelay = delay; }

    /// History requests asking for `max` messages wait unanswered until `releaseHistory()`.
    void holdHistory(int max) { m_heldHistoryMax = max; }
    /// Answers the held history requests, as if they came now, or fails them with `status`; holds no more.
    void releaseHistory(int status = 200);
    /// History requests held now.
    int heldHistory() const { return int(m_heldHistory.size()); }
    /// Publishes to `channel` after the next `pass` of them wait unanswered and unstored (a publish whose
    /// answer never comes), for as long as the client waits.
    void holdPublishes(const QString& channel, int pass)
    {
        m_heldPublishChannel = channel;
        m_publishesToPass = pass;
    }
    /// Holds no further publishes (those held stay unanswered).
    void stopHoldingPublishes() { m_heldPublishChannel.clear(); }
    /// Publishes held now.
    int heldPublishes() const;

    const QList<Message>& messages() const { return m_messages; }
    QList<Message> messages(const QString& channel) const;
    /// Polls held now.
    int heldPolls() const;
    /// The custom metadata last set for a user id (null when none).
    Json metadata(const QString& userId) const { return m_metadata.value(userId, Json()); }
    /// The channels registered for a device token.
    QStringList pushChannels(const QString& token) const { return m_push.value(token); }
    /// The recorded requests of one operation, in order.
    QList<RecordedRequest> requestsOf(Operation operation) const;
    static Operation operationOf(const RecordedRequest& request);
    /// A query value of a request, decoded; none when absent.
    static std::optional<QString> queryValue(const RecordedRequest& request, const QString& name);

signals:
    /// A message was stored on `channel`, by a client's publish or by `publish`.
    void published(const QString& channel, const QString& publisher, qint64 timetoken);

protected:
    bool answerUnrouted(const std::shared_ptr<HeldReply>& pending) override;

private:
    struct Grant {
        QString userId;
        QStringList channels;
    };
    struct Poll {
        std::shared_ptr<HeldReply> reply;
        QStringList channels;
        qint64 timetoken = 0;
        QString subscribeKey;
    };

    qint64 nextTimetoken();
    /// The refusal of a request's identity for `channels`; none when allowed.
    std::optional<Reply> refusal(const RecordedRequest& request, const QStringList& channels) const;
    bool knownSubscribeKey(const QString& key) const;
    Reply subscribeAnswer(const QStringList& channels, qint64 after, const QString& subscribeKey) const;
    void answerHeld(const QString& channel);
    void answerHandshake(const std::shared_ptr<HeldReply>& pending);
    bool handle(const std::shared_ptr<HeldReply>& pending);

    QList<QPair<QString, QString>> m_keySets;
    QHash<QString, Grant> m_grants;
    QList<Message> m_messages;
    QList<Poll> m_polls;
    bool m_holdHandshakes = false;
    std::chrono::milliseconds m_handshakeDelay {0};
    std::chrono::milliseconds m_historyDelay {0};
    QSet<const HeldReply*> m_delayedHistory;
    QList<std::shared_ptr<HeldReply>> m_heldHandshakes;
    std::optional<int> m_heldHistoryMax;
    QList<std::shared_ptr<HeldReply>> m_heldHistory;
    QString m_heldPublishChannel;
    int m_publishesToPass = 0;
    QList<std::shared_ptr<HeldReply>> m_heldPublishes;
    QHash<QString, Json> m_metadata;
    QHash<QString, QStringList> m_push;
    struct Failure {
        int status = 0;
        QString channel; // empty: any
    };
    QHash<int, QList<Failure>> m_failures; // operation → failures to answer, in order
    std::chrono::milliseconds m_hold {280'000};
    std::function<qint64()> m_now;
    qint64 m_last = 0;
    int m_region = 7;
};

} // namespace ql::test
