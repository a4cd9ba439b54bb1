#pragma once

// A signed-in member (456, Mia Moss) whose chat engine talks to the loopback chat server: the
// organisation's contacts, a chat list of six chats (one with only failed messages, one without a last
// message, one of eight people, an incident), their unread ids and their newest messages, on the fixed
// clock of 15 March 2024 09:30 local time. The chat states are the program's own.

#include "chat_fixture.h"
#include "chat_texts_fixture.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/state/ql_content_state.h"

#include <QDateTime>

namespace ql::test {

class ChatListRun {
public:
    /// Milliseconds since the epoch of a local time on the fixture's day (15 March 2024) plus `days`.
    static qint64 localMs(int days, int hour, int minute)
    {
        return QDateTime(QDate(2024, 3, 15).addDays(days), QTime(hour, minute), Qt::LocalTime).toMSecsSinceEpoch();
    }
    /// A publish/subscribe time token (100 ns units) of `ms`.
    static qint64 timetoken(qint64 ms) { return ms * 10'000; }

    /// Without `ownTexts` the caller installs the chat texts (a screen test's, following its language).
    explicit ChatListRun(bool scriptServer = true, std::vector<Override> overrides = {}, bool ownTexts = true)
        : texts(ownTexts ? std::make_unique<ChatTexts>() : nullptr), fx(std::make_unique<ChatFixture>(true, std::move(overrides)))
    {
        run(fx->fx->accounts()->saveMe(rest::QLMyContactDto {QStringLiteral("a-1"),
                                                             QStringLiteral("456"),
                                                             QStringLiteral("Mia"),
                                                             QStringLiteral("Moss"),
                                                             QStringLiteral("Active"),
                                                             {}}));
        fx->container().invalidate(sm::qlChatUserProvider);
        fx->fx->clock.setNow(QDateTime(QDate(2024, 3, 15), QTime(9, 30), Qt::LocalTime));
        if (scriptServer) {
            fx->service.on("GET", "/api/v2/secure-chats/contacts", Reply::json(200, contactsPage()));
            fx->service.on("GET", "/api/v2/secure-chats/chats", Reply::json(200, chatsPage()));
            fx->service.on("POST", "/api/v2/secure-chats/chats/me", Reply::json(200, unreadRecords()));
        }
        fx->service.on("POST", "/api/v2/organizations/settings", Reply::json(200, sq("{'organizationId': 123}")));
    }

    ProviderContainer& container() { return fx->container(); }

    /// Runs the chat start-up (contacts, chats, unread ids) to its end. The failed messages of "failed"
    /// are stored first: the engine fetches every chat's history once the chats are in.
    void startChat()
    {
        for (int i = 0; i < 2; ++i) {
            sm::QLPubNubMessage record = sm::QLPubNubMessage::text(QStringLiteral("456"), QStringLiteral("lost"));
            record.id = QStringLiteral("f-%1").arg(i);
            run(fx->cache()->saveMessage(
                sm::QLMessage {record, localMs(0, 9, i), sm::QLPubNubMessageState::error, QStringLiteral("failed")}));
        }
        runToEnd(container().notifier(sm::qLAllUnreadMessageStateProvider)->future());
    }

    /// The newest messages of the chats as their first history page brings them.
    void loadMessages()
    {
        const sm::ChatUser ann {QStringLiteral("1"), QStringLiteral("Ann"), QStringLiteral("Lee"),
                                sm::ChatUserMetadata {true, {}}};
        const sm::ChatUser me = container().read(sm::qlChatUserProvider);
        // The member has read what the history brings (else each would count as unread).
        for (const QString& id :
             {QStringLiteral("t-1"), QStringLiteral("d-1"), QStringLiteral("q-1"), QStringLiteral("b-1"), QStringLiteral("i-1")})
            run(fx->cache()->upsertReceipt(
                rest::QLMessageReceiptDto {id, QStringLiteral("456"), json::Number(1), json::Number(2)}));
        history(QStringLiteral("team"),
                {sm::chatTextMessage(ann, localMs(0, 8, 15), QStringLiteral("t-1"), QStringLiteral("hello"))});
        history(QStringLiteral("duo"),
                {sm::chatTextMessage(me, localMs(-1, 17, 0), QStringLiteral("d-1"), QStringLiteral("hi"))});
        history(QStringLiteral("failed"), {});
        history(QStringLiteral("quiet"),
                {sm::chatTextMessage(ann, localMs(-2, 12, 0), QStringLiteral("q-1"), QStringLiteral("ping"))});
        history(QStringLiteral("big"),
                {sm::chatTextMessage(ann, localMs(-3, 12, 0), QStringLiteral("b-1"), QStringLiteral("all"))});
        history(QStringLiteral("inc"),
                {sm::chatTextMessage(ann, localMs(-8, 12, 0), QStringLiteral("i-1"), QStringLiteral("fire"))});
    }

    void history(const QString& channel, QList<sm::ChatViewMessage> page)
    {
        run(container().notifier(sm::QLSecureMessagingContentStateFamily(channel))->onReceiveBatchHistory(page));
    }

    QByteArray contactsPage() const
    {
        json::Json active = json::Json::array();
        const QStringList first {QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cy"),  QStringLiteral("Di"),
                                 QStringLiteral("Ed"),  QStringLiteral("Flo"), QStringLiteral("Gus"), QStringLiteral("Hal")};
        const QStringList last {QStringLiteral("Lee"), QStringLiteral("Ray"), QStringLiteral("Orr"), QStringLiteral("Poe"),
                                QStringLiteral("Roe"), QStringLiteral("Sim"), QStringLiteral("Tam"), QStringLiteral("Uhl")};
        for (int i = 0; i < first.size(); ++i)
            active.push_back(json::Json {{"id", QString::number(i + 1).toStdString()},
                                         {"firstName", first[i].toStdString()},
                                         {"lastName", last[i].toStdString()},
                                         {"groupsName", json::Json::array()},
                                         {"smUser", true}});
        return json::dump(json::Json {{"active", active},
                                      {"inactive", json::Json::array()},
                                      {"pageSize", 500},
                                      {"totalPageCount", 1},
                                      {"pageNo", 1},
                                      {"resultTimestamp", "2024-03-15T10:00:00Z"}});
    }

    json::Json entry(const QString& channel, const QString& name, const QString& type, const QList<qint64>& invited,
                     std::optional<qint64> lastMs)
    {
        json::Json made = fx->chatEntry(channel, type);
        made["channelName"] = name.toStdString();
        json::Json ids = json::Json::array();
        for (qint64 id : invited)
            ids.push_back(id);
        made["invitedContactIds"] = ids;
        if (lastMs)
            made["lastMessageTimestamp"] = timetoken(*lastMs);
        return made;
    }

    /// Team (Ann, Bob, Cy), Duo (Ann), Failed (Bob, Cy), Quiet (Ann, Bob; no last message time),
    /// Big (eight people), Incident 7 (Ann, an incident chat).
    QByteArray chatsPage()
    {
        json::Json content = json::Json::array();
        content.push_back(entry(QStringLiteral("team"), QStringLiteral("Team"), QStringLiteral("DIRECTORY"), {456, 1, 2, 3},
                                localMs(0, 8, 15)));
        content.push_back(
            entry(QStringLiteral("duo"), QStringLiteral("Duo"), QStringLiteral("DIRECTORY"), {1, 456}, localMs(-1, 17, 0)));
        content.push_back(
            entry(QStringLiteral("failed"), QStringLiteral("Failed"), QStringLiteral("DIRECTORY"), {2, 3}, localMs(0, 9, 1)));
        content.push_back(
            entry(QStringLiteral("quiet"), QStringLiteral("Quiet"), QStringLiteral("DIRECTORY"), {1, 2}, std::nullopt));
        content.push_back(entry(QStringLiteral("big"), QStringLiteral("Big"), QStringLiteral("DIRECTORY"),
                                {1, 2, 3, 4, 5, 6, 7, 8, 456}, localMs(-3, 12, 0)));
        content.push_back(
            entry(QStringLiteral("inc"), QStringLiteral("Incident 7"), QStringLiteral("INCIDENT"), {1}, localMs(-8, 12, 0)));
        return json::dump(
            json::Json {{"content", content}, {"pageNumber", 0}, {"pageSize", 50}, {"totalElements", 6}, {"totalPages", 1}});
    }

    static QByteArray unreadRecords()
    {
        return sq("[{'contextString': 'ctx-team', 'unread': ['t-8', 't-9']}, {'contextString': 'ctx-quiet', 'unread': ['q-9']}, "
                  "{'contextString': 'ctx-inc', 'unread': ['i-9']}]");
    }

    /// Requests of `method` to `path` so far.
    int requestsTo(const QByteArray& method, const QString& path) const
    {
        int count = 0;
        for (const RecordedRequest& request : fx->apiRequests())
            count += request.method == method && request.path == path ? 1 : 0;
        return count;
    }

    std::unique_ptr<ChatTexts> texts;
    std::unique_ptr<ChatFixture> fx;
};

} // namespace ql::test
