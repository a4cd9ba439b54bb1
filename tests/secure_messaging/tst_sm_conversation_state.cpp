// A chat's receipts, typing line, participants, away status, name and closed flag against one loopback
// server (the kit's publish/subscribe service answering the member API's scripted routes): records go
// through the program's own hand-over from the publish/subscribe client, stores are the real chat cache.

#include "chat_fixture.h"
#include "ql_secure_messaging/extensions/ql_chat_display.h"
#include "ql_secure_messaging/l10n/lookup_ql_chat_l10n.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/state/ql_participants_state.h"
#include "ql_secure_messaging/state/ql_receipts_state.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::sm;
namespace json = ql::json;
namespace rest = ql::rest;
using ql::test::Action;
using ql::test::ChatFixture;
using ql::test::Reply;
using ql::test::run;

namespace {

/// One record of a test row: a receipt or typing record from a contact (a JSON id: number or text).
struct UtilityRecord {
    // Sent only by receiptEnvelope. A typing record carries no type, so there the text just labels
    // the row.
    QString type; // "READ_RECEIPT", "DOWNLOAD_RECEIPT" or "typing"
    // Kept as JSON so that a row can send 9 or "9"; both must mean the same contact.
    json::Json contactId;
    bool typing = false;
    qint64 timetoken = 0;
};
using UtilityRecords = QList<UtilityRecord>;

// One record can name several messages. Its timetoken is what the program stores as the download
// or read time, depending on the type.
BaseMessage receiptEnvelope(const UtilityRecord& record, const QStringList& ids)
{
    json::Json messageIds = json::Json::array();
    for (const QString& id : ids)
        messageIds.push_back(id.toStdString());
    return BaseMessage {
        u"c1-utility"_s,
        json::Json {{"type", record.type.toStdString()}, {"contactId", record.contactId}, {"messageIds", messageIds}},
        record.timetoken};
}

// Has no type and an empty list of messages; the typing flag is what sets it apart from a receipt.
BaseMessage typingEnvelope(const UtilityRecord& record)
{
    return BaseMessage {
        u"c1-utility"_s,
        json::Json {{"contactId", record.contactId}, {"typing", record.typing}, {"messageIds", json::Json::array()}},
        record.timetoken};
}

// Names follow from the id, as N9 L for contact 9. The organization is the one the conversations
// here use.
rest::QLContact knownContact(const QString& id, bool active = true)
{
    rest::QLContact made;
    made.dto.id = id;
    made.dto.firstName = u"N"_s + id;
    made.dto.lastName = u"L"_s;
    made.organizationId = u"123"_s;
    made.isActive = active;
    return made;
}

// Keeps the order, so comparing the result checks the order of the users as well as who is there.
QStringList idsOf(const QList<ChatUser>& users)
{
    QStringList ids;
    for (const ChatUser& user : users)
        ids.append(user.id);
    return ids;
}

// Writes the receipts with the program's own toJson, so the scripted reply has the field names and
// number forms of the real type.
QByteArray receiptsJson(const QList<rest::QLMessageReceiptDto>& receipts)
{
    json::Json list = json::Json::array();
    for (const rest::QLMessageReceiptDto& receipt : receipts)
        list.push_back(json::parse(json::dump(receipt.toJson())));
    return json::dump(list);
}

// The message is fixed to m1, so these receipts fit only tests on that message. An absent time
// stays unset.
rest::QLMessageReceiptDto receiptOf(const QString& contactId, std::optional<qint64> downloadedAt, std::optional<qint64> readAt)
{
    rest::QLMessageReceiptDto receipt;
    receipt.messageId = u"m1"_s;
    receipt.contactId = contactId;
    if (downloadedAt)
        receipt.downloadedAt = json::Number(*downloadedAt);
    if (readAt)
        receipt.readAt = json::Number(*readAt);
    return receipt;
}

// Each message gets the same time and channel c1, so callers must pass different ids to make
// messages distinct.
QLMessage storedMessage(QLPubNubMessageType type, const QString& contactId, const QString& id)
{
    QLMessage message;
    message.payload.id = id;
    message.payload.contactId = contactId;
    message.payload.type = type;
    message.createdAt = 1'700'000'000'000;
    message.state = QLPubNubMessageState::sent;
    message.channel = u"c1"_s;
    return message;
}

} // namespace

// Records enter in two ways. handOver() passes them directly to the chat state; pubSub() takes a
// whole envelope and checks its publisher first, so that envelope must name the record's own
// contact. Each test starts its own fixture, scripts the server's replies before the state that
// asks for them is built, and then reads both the shown state and the cache.
class TestConversationState : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatFixture> m_fx;

    /// The fixture, with the member's own contact 456 on the account.
    void startFixture()
    {
        m_fx = std::make_unique<ChatFixture>();
        // The account has to be saved before the provider is invalidated: a user built earlier
        // would otherwise stay in use, and contact 456 would not be recognised as the member.
        run(m_fx->fx->accounts()->saveMe(rest::QLMyContactDto {u"a-1"_s, u"456"_s, u"Mia"_s, u"Moss"_s, u"Active"_s, {}}));
        m_fx->container().invalidate(qlChatUserProvider);
    }

    QString me() { return m_fx->container().read(qlChatUserProvider).id; }

    // The hand-over the publish/subscribe client itself uses, read from the container, so it works
    // on the same states as the tests.
    std::shared_ptr<QLPubSubChatState> handOver() { return m_fx->container().read(qlPubSubChatStateProvider); }

    // The signed-in user is part of the key. Watching, checking and building must all use this
    // key, or they would reach different states of one message.
    QLReceiptsKey receiptsKey(const QString& messageId)
    {
        return {u"c1"_s, messageId, m_fx->container().read(qlChatUserProvider)};
    }

    /// The receipts state of `messageId` once its build is done.
    std::shared_ptr<QLSecureMessagingReceiptsState> builtReceipts(const QString& messageId)
    {
        // Asking for the notifier creates the state if there is none, and that starts its request
        // to the server. Replies must therefore be scripted before this call.
        const auto state = m_fx->container().notifier(QLSecureMessagingReceiptsStateFamily(receiptsKey(messageId)));
        // QVERIFY returns without a value on failure, which does not fit a function that returns
        // one; inside the lambda it does. After a time-out the state is still returned and the
        // test is already marked as failed.
        [&] { QVERIFY(ChatFixture::waitFor([&] { return !state->state().isLoading(); })); }();
        return state;
    }

    // Makes these ids known to the cache. Ids left out are the unknown people of the typing and
    // participant tests.
    void saveContacts(const QStringList& ids)
    {
        QList<rest::QLContact> contacts;
        for (const QString& id : ids)
            contacts.append(knownContact(id));
        run(m_fx->cache()->saveContacts(contacts));
    }

    /// Caches chat "c1" with these invited ids.
    void cacheChatWithInvited(const QList<qint64>& invited, bool closed = false)
    {
        m_fx->cacheChat(u"c1"_s);
        // A copy is changed and stored again. The closed flag is set afterwards on a fresh lookup,
        // because setting it on this copy after the store would not reach the cache.
        QLConversation conversation = *m_fx->cache()->getConversationByChannel(u"c1"_s);
        conversation.dto.invitedContactIds = invited;
        run(m_fx->cache()->upsertChat(conversation));
        // The cache holds its conversations and changes them in place.
        m_fx->cache()->getConversationByChannel(u"c1"_s)->hasBeenClosed = closed;
    }

private slots:
    // Runs after each row, so no state, cached receipt or recorded request reaches the next one.
    void cleanup() { m_fx.reset(); }

    // Receipts

    void receiptRecords_data()
    {
        QTest::addColumn<UtilityRecords>("records");
        QTest::addColumn<QList<rest::QLMessageReceiptDto>>("expected");
        QTest::addColumn<int>("delivered");
        QTest::addColumn<int>("seen");
        // The second record fills in its own field and leaves the other: readAt 100 comes from the
        // first timetoken and downloadedAt 200 from the second.
        QTest::newRow("read, then download keeps both")
            << UtilityRecords {{u"READ_RECEIPT"_s, 9, false, 100}, {u"DOWNLOAD_RECEIPT"_s, 9, false, 200}}
            << QList {receiptOf(u"9"_s, 200, 100)} << 1 << 1;
        // Delivered counts download times only, so a read without one gives 0 delivered and 1
        // seen.
        QTest::newRow("read only: seen, not delivered")
            << UtilityRecords {{u"READ_RECEIPT"_s, 9, false, 100}} << QList {receiptOf(u"9"_s, std::nullopt, 100)} << 0 << 1;
        // Contact 9 is heard first and yet stands last, since its later read moves it behind 10.
        // Two have a download time and one a read time, hence 2 and 1. The order matters, as the
        // lists are compared index by index.
        QTest::newRow("two contacts, one each")
            << UtilityRecords {{u"DOWNLOAD_RECEIPT"_s, 9, false, 100},
                               {u"DOWNLOAD_RECEIPT"_s, "10", false, 150},
                               {u"READ_RECEIPT"_s, 9, false, 300}}
            << QList {receiptOf(u"10"_s, 150, std::nullopt), receiptOf(u"9"_s, 100, 300)} << 2 << 1;
        // The member is recognised whether the id comes as a number or as text.
        QTest::newRow("the member's own never listed")
            << UtilityRecords {{u"READ_RECEIPT"_s, 456, false, 100}, {u"DOWNLOAD_RECEIPT"_s, "456", false, 100}}
            << QList<rest::QLMessageReceiptDto> {} << 0 << 0;
        QTest::newRow("a timetoken beyond 2^53 kept exactly")
            << UtilityRecords {{u"READ_RECEIPT"_s, 9, false, 17'654'321'012'345'678}}
            << QList {receiptOf(u"9"_s, std::nullopt, 17'654'321'012'345'678)} << 0 << 1;
    }
    void receiptRecords()
    {
        QFETCH(UtilityRecords, records);
        QFETCH(QList<rest::QLMessageReceiptDto>, expected);
        QFETCH(int, delivered);
        QFETCH(int, seen);
        startFixture();
        QCOMPARE(me(), u"456"_s);
        // An empty reply, so whatever the list holds at the end came from the records.
        m_fx->service.on("GET", "/api/v2/secure-chats/receipts/m1", Reply::json(200, "[]"));
        // Built before the records arrive, so they update a state that is already shown.
        const auto state = builtReceipts(u"m1"_s);
        QVERIFY(state->state().hasValue());

        for (const UtilityRecord& record : records)
            run(handOver()->onReceiveReceiptPayload(u"c1"_s, u"m1"_s, receiptEnvelope(record, {u"m1"_s})));

        const ReceiptList value = *state->state().valueOrNull();
        // Checked before the loop, which indexes the expected list by the size of the shown one.
        QCOMPARE(value.size(), expected.size());
        for (qsizetype i = 0; i < value.size(); ++i) {
            QCOMPARE(value[i].contactId, expected[i].contactId);
            QCOMPARE(value[i].downloadedAt, expected[i].downloadedAt);
            QCOMPARE(value[i].readAt, expected[i].readAt);
            // Stored as shown.
            const auto stored = m_fx->cache()->getReceiptFromMemory(u"m1"_s, value[i].contactId);
            QVERIFY(stored);
            QCOMPARE(stored->downloadedAt, expected[i].downloadedAt);
            QCOMPARE(stored->readAt, expected[i].readAt);
        }
        QCOMPARE(deliveredCount(value), delivered);
        QCOMPARE(seenCount(value), seen);
    }

    // One download record that names three messages must reach the state of each, with the
    // record's one timetoken.
    void oneRecordUpdatesEachMessage()
    {
        startFixture();
        for (const QString& id : {u"m1"_s, u"m2"_s, u"m3"_s})
            m_fx->service.on("GET", (u"/api/v2/secure-chats/receipts/"_s + id).toUtf8(), Reply::json(200, "[]"));
        QList<std::shared_ptr<QLSecureMessagingReceiptsState>> states;
        for (const QString& id : {u"m1"_s, u"m2"_s, u"m3"_s})
            states.append(builtReceipts(id));

        // Through the publish/subscribe client, which checks the publisher.
        QLPubSubEnvelope envelope;
        envelope.message = receiptEnvelope({u"DOWNLOAD_RECEIPT"_s, 9, false, 555}, {u"m1"_s, u"m2"_s, u"m3"_s});
        // Must be the contact the record speaks for.
        envelope.publisher = u"9"_s;
        run(m_fx->pubSub()->handleUtilityEnvelopeChannel(envelope));

        for (const auto& state : states) {
            QCOMPARE(state->state().valueOrNull()->size(), 1);
            QCOMPARE(state->state().valueOrNull()->first().downloadedAt, std::optional(json::Number(555)));
        }
    }

    // A screen watching a message's receipts hears of a contact's read after its download.
    void watchersHearReadAfterDownload()
    {
        startFixture();
        m_fx->service.on("GET", "/api/v2/secure-chats/receipts/m1",
                         Reply::json(200, "[{\"messageId\":\"m1\",\"contactId\":9,\"downloadedAt\":100}]"));
        // No state exists yet, so this record only goes to the cache. The build then gets the same
        // download time from the server, where the contact id is a number.
        run(handOver()->onReceiveReceiptPayload(u"c1"_s, u"m1"_s,
                                                receiptEnvelope({u"DOWNLOAD_RECEIPT"_s, 9, false, 100}, {u"m1"_s})));
        const auto watched = builtReceipts(u"m1"_s);
        // Starts at -1, so a listener that was not called differs from one that counted 0.
        int seenByListener = -1;
        const auto subscription = m_fx->container().listen(QLSecureMessagingReceiptsStateFamily(receiptsKey(u"m1"_s)),
                                                           [&](const auto&, const ql::AsyncValue<ReceiptList>& next) {
                                                               if (next.hasValue())
                                                                   seenByListener = seenCount(next.value());
                                                           });
        run(handOver()->onReceiveReceiptPayload(u"c1"_s, u"m1"_s,
                                                receiptEnvelope({u"READ_RECEIPT"_s, 9, false, 200}, {u"m1"_s})));
        // The read time joins the receipt that holds the download time: one is seen, and the list
        // still has one entry rather than two for contact 9.
        QCOMPARE(seenCount(*watched->state().valueOrNull()), 1);
        QCOMPARE(watched->state().valueOrNull()->size(), 1);
        QCOMPARE(seenByListener, 1);
    }

    // Receipts arriving for messages no screen shows ask the server nothing (a flood made one request per
    // message): the member's own receipt coming back is dropped before anything is read, another's is
    // stored. A screen that shows a message's receipts asks once; later records update it in place.
    void receiptsAskTheServerOnlyForAScreen()
    {
        startFixture();
        m_fx->service.on("GET", "/api/v2/secure-chats/receipts/m2",
                         Reply::json(200, "[{\"messageId\":\"m2\",\"contactId\":9,\"downloadedAt\":100}]"));
        const auto receiptRequests = [this] {
            // Counts by the start of the path, so a request for the receipts of any message is
            // noticed and not only those scripted for m2.
            return std::count_if(m_fx->service.requests().cbegin(), m_fx->service.requests().cend(),
                                 [](const ql::test::RecordedRequest& request) {
                                     return request.path.startsWith(u"/api/v2/secure-chats/receipts/"_s);
                                 });
        };
        const auto hand = [this](const UtilityRecord& record, const QStringList& ids) {
            QLPubSubEnvelope envelope;
            envelope.message = receiptEnvelope(record, ids);
            // Dumping gives the plain digits for a number, while a text id would come out in
            // quotes. This helper is therefore for number ids only.
            envelope.publisher = QString::fromStdString(record.contactId.dump());
            run(m_fx->pubSub()->handleUtilityEnvelopeChannel(envelope));
        };

        // From the member itself: nothing may be stored for it, which the next line checks in the
        // cache.
        hand({u"DOWNLOAD_RECEIPT"_s, 456, false, 100}, {u"m1"_s, u"m2"_s});
        QVERIFY(!m_fx->cache()->getReceiptFromMemory(u"m1"_s, u"456"_s));
        hand({u"DOWNLOAD_RECEIPT"_s, 9, false, 100}, {u"m1"_s, u"m2"_s, u"m3"_s});
        hand({u"READ_RECEIPT"_s, 9, false, 300}, {u"m3"_s});
        // Gives work that was queued by the records a chance to run, so that a late request would
        // be counted.
        QCoreApplication::processEvents();
        QCOMPARE(receiptRequests(), 0);
        // Only asks whether the state exists. Reading it would build it and cause the very request
        // that must not happen.
        for (const QString& id : {u"m1"_s, u"m2"_s, u"m3"_s})
            QVERIFY(!m_fx->container().exists(QLSecureMessagingReceiptsStateFamily(receiptsKey(id))));
        const auto stored = m_fx->cache()->getReceiptFromMemory(u"m3"_s, u"9"_s);
        QVERIFY(stored);
        // The two records for m3 came without a state to merge them, so the cache has put both
        // times into one receipt.
        QCOMPARE(stored->downloadedAt, std::optional(json::Number(100)));
        QCOMPARE(stored->readAt, std::optional(json::Number(300)));
        QCOMPARE(run(m_fx->cache()->getReceipt(u"m1"_s, u"9"_s))->downloadedAt, std::optional(json::Number(100)));

        // The screen of m2's marker: one request; a read then updates what it shows.
        const auto watched = builtReceipts(u"m2"_s);
        // Building the state for a shown message makes the first request, and for m2 alone.
        QCOMPARE(receiptRequests(), 1);
        QCOMPARE(deliveredCount(*watched->state().valueOrNull()), 1);
        hand({u"READ_RECEIPT"_s, 9, false, 400}, {u"m2"_s});
        QCOMPARE(seenCount(*watched->state().valueOrNull()), 1);
        // The count is still 1: the read went into the state in place, without building it again.
        QCOMPARE(receiptRequests(), 1);
    }

    void receiptsBuild_data()
    {
        QTest::addColumn<int>("status"); // 0: the connection closes unanswered
        QTest::addColumn<QStringList>("expected");
        // Contact 456 is taken out and the others keep the server's order.
        QTest::newRow("online: the server's, without the member's") << 200 << QStringList {u"9"_s, u"10"_s};
        QTest::newRow("offline: the cache's") << 0 << QStringList {u"11"_s};
        // An error answered by the server is not the same as being offline: the cached receipt of
        // 11 is not used, and the result is an empty list and not an error.
        QTest::newRow("another failure: none") << 500 << QStringList {};
    }
    void receiptsBuild()
    {
        QFETCH(int, status);
        QFETCH(QStringList, expected);
        startFixture();
        // Contact 11 is only in the cache and not in the server's reply, so the ids shown tell
        // where the list came from.
        run(m_fx->cache()->upsertReceipt(receiptOf(u"11"_s, 5, std::nullopt)));
        const QByteArray body =
            receiptsJson({receiptOf(u"9"_s, 1, std::nullopt), receiptOf(u"456"_s, 1, 2), receiptOf(u"10"_s, std::nullopt, 3)});
        // Status 0 closes the connection without an answer, which counts as offline. An error
        // status gets an empty object as its body.
        m_fx->service.on("GET", "/api/v2/secure-chats/receipts/m1",
                         status == 0 ? Action::close() : Action(Reply::json(status, status == 200 ? body : "{}")));

        const auto state = builtReceipts(u"m1"_s);
        // Holds for each row, the failing ones too: the state falls back to a list and does not
        // end in an error.
        QVERIFY(state->state().hasValue());
        QStringList contacts;
        for (const rest::QLMessageReceiptDto& receipt : *state->state().valueOrNull())
            contacts.append(receipt.contactId);
        QCOMPARE(contacts, expected);
    }

    // Typing

    void typing_data()
    {
        QTest::addColumn<UtilityRecords>("records");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("true adds") << UtilityRecords {{u"typing"_s, 9, true}} << QStringList {u"9"_s};
        QTest::newRow("in the order they started")
            << UtilityRecords {{u"typing"_s, 10, true}, {u"typing"_s, 9, true}} << QStringList {u"10"_s, u"9"_s};
        // Contact 10 repeats its start twice and is neither listed again nor moved behind 9.
        QTest::newRow("a repeated true keeps the member in place")
            << UtilityRecords {{u"typing"_s, 10, true}, {u"typing"_s, 9, true}, {u"typing"_s, 10, true}, {u"typing"_s, 10, true}}
            << QStringList {u"10"_s, u"9"_s};
        QTest::newRow("true, false removes")
            << UtilityRecords {{u"typing"_s, 10, true}, {u"typing"_s, 9, true}, {u"typing"_s, 9, false}} << QStringList {u"10"_s};
        // Contact 77 is not among the saved contacts, so there is no name to show.
        QTest::newRow("unknown sender never listed") << UtilityRecords {{u"typing"_s, 77, true}} << QStringList {};
        QTest::newRow("the member never listed") << UtilityRecords {{u"typing"_s, 456, true}} << QStringList {};
        // The start comes with the text "9" and the end with the number 9. Compared as they stand
        // they would differ, and the line would stay.
        QTest::newRow("number and text ids are one sender")
            << UtilityRecords {{u"typing"_s, "9", true}, {u"typing"_s, 9, false}} << QStringList {};
    }
    void typing()
    {
        QFETCH(UtilityRecords, records);
        QFETCH(QStringList, expected);
        startFixture();
        // Saved before the first record, because a sender is looked up when the record arrives.
        saveContacts({u"9"_s, u"10"_s});
        const auto state = m_fx->container().notifier(QLSecureMessagingTypingStateFamily(u"c1"_s));
        QVERIFY(state->state().isEmpty());
        for (const UtilityRecord& record : records) {
            QLPubSubEnvelope envelope;
            envelope.message = typingEnvelope(record);
            // A text id is taken out as it is, since dumping it would add quotes and the publisher
            // would no longer match the sender.
            envelope.publisher = QString::fromStdString(record.contactId.is_string() ? record.contactId.get<std::string>()
                                                                                     : record.contactId.dump());
            run(m_fx->pubSub()->handleUtilityEnvelopeChannel(envelope));
        }
        QCOMPARE(idsOf(state->state()), expected);
    }

    // A peer's typing that no record ends goes after the time-out, counted from its start on the app
    // clock; a false in between ends the count, and a new start or a repeated true counts anew.
    void typingWithoutItsEndTimesOut()
    {
        using std::chrono::milliseconds;
        startFixture();
        saveContacts({u"9"_s, u"10"_s});
        const auto state = m_fx->container().notifier(QLSecureMessagingTypingStateFamily(u"c1"_s));
        ql::test::FakeClock& clock = m_fx->fx->clock;
        const auto typing = [this](int contact, bool on) {
            run(handOver()->onReceiveTypingPayload(u"c1"_s, typingEnvelope({u"typing"_s, contact, on})));
        };
        typing(9, true);
        // The steps need a time-out longer than 20 s, or contact 9 would be gone before the first
        // check.
        clock.advance(milliseconds(20'000));
        typing(10, true);
        // With T for the time-out, the clock now stands at T - 1 ms. One more ends the typing of
        // 9, started at 0, and leaves 10, started at 20 s, which has 20 s to go.
        clock.advance(kTypingTimeout - milliseconds(20'000) - milliseconds(1));
        QCOMPARE(idsOf(state->state()), (QStringList {u"9"_s, u"10"_s}));
        clock.advance(milliseconds(1));
        QCOMPARE(idsOf(state->state()), QStringList {u"10"_s});
        clock.advance(milliseconds(20'000));
        QVERIFY(state->state().isEmpty());

        // Ended by its record, then started again: the new start counts.
        typing(9, true);
        clock.advance(milliseconds(10'000));
        // The count from the first start must end here. If it went on, it would run out 10 s
        // before the second one and remove the contact ahead of the check below.
        typing(9, false);
        typing(9, true);
        clock.advance(kTypingTimeout - milliseconds(1));
        QCOMPARE(idsOf(state->state()), QStringList {u"9"_s});
        clock.advance(milliseconds(1));
        QVERIFY(state->state().isEmpty());

        // A peer that goes on typing repeats "typing": each repeat counts anew.
        typing(9, true);
        clock.advance(kTypingTimeout - milliseconds(1));
        // The repeat comes 1 ms before the end and starts the full time again. At the next check
        // 2T - 2 ms have passed since the first start, and the contact is still listed.
        typing(9, true);
        clock.advance(kTypingTimeout - milliseconds(1));
        QCOMPARE(idsOf(state->state()), QStringList {u"9"_s});
        clock.advance(milliseconds(1));
        QVERIFY(state->state().isEmpty());
    }

    // Both kinds of state are filled first, so finding them empty or loading afterwards shows that
    // they were discarded.
    void signOutDiscardsReceiptsAndTyping()
    {
        startFixture();
        saveContacts({u"9"_s});
        m_fx->service.on("GET", "/api/v2/secure-chats/receipts/m1", Reply::json(200, "[]"));
        builtReceipts(u"m1"_s);
        run(handOver()->onReceiveTypingPayload(u"c1"_s, typingEnvelope({u"typing"_s, 9, true})));
        run(handOver()->onReceiveReceiptPayload(u"c1"_s, u"m1"_s, receiptEnvelope({u"READ_RECEIPT"_s, 9, false, 1}, {u"m1"_s})));
        // Confirms that there is something to discard.
        QCOMPARE(m_fx->container().read(QLSecureMessagingTypingStateFamily(u"c1"_s)).size(), 1);

        m_fx->facade()->invalidateChatStateProviders();
        QVERIFY(m_fx->container().read(QLSecureMessagingTypingStateFamily(u"c1"_s)).isEmpty());
        // Read at once, without waiting: a new state is still asking the server, while one that
        // had been kept would have its value.
        const auto receipts = m_fx->container().notifier(QLSecureMessagingReceiptsStateFamily(receiptsKey(u"m1"_s)));
        QVERIFY(receipts->state().isLoading()); // built anew
    }

    // Participants

    void participantsOfACachedChat()
    {
        startFixture();
        saveContacts({u"9"_s});
        // One invited id for each case: a known contact, the member, who is left out, and 77, who
        // has no cached contact and stays in the list without a name.
        cacheChatWithInvited({9, 456, 77});
        const auto users = m_fx->container().notifier(QLSecureMessagingUsersStateFamily(u"c1"_s));
        QVERIFY(ChatFixture::waitFor([&] { return users->state().hasValue(); }));
        const ChatUserSet value = *users->state().valueOrNull();
        QCOMPARE(idsOf(value), (QStringList {u"9"_s, u"77"_s}));
        // The first name is present but empty, not absent. Together with the inactive flag it
        // leads to the deactivated text.
        QCOMPARE(value[1].firstName, std::optional(QString()));
        QVERIFY(!isActive(value[1]));
        const auto texts = ql::lookupQLChatL10n(ql::LocaleId::parse(u"en"_s));
        QCOMPARE(fullNameActivated(value[1], *texts), u"(Deactivated User)"_s);
        // The cached invited ids are enough, so the chat is neither joined nor are its contacts
        // fetched.
        QVERIFY(m_fx->apiRequests().isEmpty()); // no join
    }

    // A channel the cache does not know must end in an empty list, and neither in an error nor in
    // loading without end.
    void participantsOfAnUncachedChat()
    {
        startFixture();
        const auto users = m_fx->container().notifier(QLSecureMessagingUsersStateFamily(u"nope"_s));
        QVERIFY(ChatFixture::waitFor([&] { return users->state().hasValue(); }));
        QVERIFY(users->state().valueOrNull()->isEmpty());
    }

    void chatWithoutInvitedIdsIsJoinedFirst()
    {
        startFixture();
        saveContacts({u"1"_s, u"2"_s});
        // An empty list of invited ids is what makes the state join the chat before it can tell
        // who takes part.
        cacheChatWithInvited({});
        const json::Json cipher = json::parse(json::dump(m_fx->chatEntry(u"c1"_s).at("cipher")));
        // The participants come from both lists of the reply: 1 and 456 from the contacts and 2
        // from the invited. Without the member that leaves 1 and 2, in that order.
        const json::Json reply {{"channelName", "Team"},
                                {"contextString", "ctx-c1"},
                                {"chatType", "DIRECTORY"},
                                {"cipher", cipher},
                                {"contactIds", json::Json::array({1, 456})},
                                {"invitedContactIds", json::Json::array({2})},
                                {"pubNub", json::Json {{"authKey", "a"},
                                                       {"channel", "c1"},
                                                       {"publishKey", "pk-1"},
                                                       {"subscribeKey", "sk-1"},
                                                       {"devKeySet", json::Json {{"publishKey", "p"}, {"subscribeKey", "s"}}}}}};
        // The join is addressed by the chat's context string, not by its channel.
        m_fx->service.on("PUT", "/api/v2/secure-chats/chats/ctx-c1", Reply::json(200, json::dump(reply)));
        const auto users = m_fx->container().notifier(QLSecureMessagingUsersStateFamily(u"c1"_s));
        // Waits for the end of loading and not for a value, so a failed join shows up in the next
        // check and not as a time-out.
        QVERIFY(ChatFixture::waitFor([&] { return !users->state().isLoading(); }));
        QVERIFY(users->state().hasValue());
        QCOMPARE(idsOf(*users->state().valueOrNull()), (QStringList {u"1"_s, u"2"_s}));
        // The join is the only request; both contacts were in the cache.
        QCOMPARE(m_fx->apiRequests().size(), 1);
    }

    void joinsLeavesAndInvitations()
    {
        startFixture();
        saveContacts({u"9"_s, u"10"_s});
        cacheChatWithInvited({9});
        // Contact 77 is not cached, so the invitation below has to fetch it. Without this reply
        // its name could not be had.
        m_fx->service.on("GET", "/api/v2/secure-chats/contacts/77",
                         Reply::json(200, ql::test::sq("{'id': '77', 'firstName': 'Ana', 'lastName': 'B'}")));
        const auto users = m_fx->container().notifier(QLSecureMessagingUsersStateFamily(u"c1"_s));
        QVERIFY(ChatFixture::waitFor([&] { return users->state().hasValue(); }));

        // A join adds the contact at the end of the list and also stores its message.
        run(handOver()->onReceiveJoinMessage(u"c1"_s, storedMessage(QLPubNubMessageType::join, u"10"_s, u"j1"_s)));
        QCOMPARE(idsOf(*users->state().valueOrNull()), (QStringList {u"9"_s, u"10"_s}));
        QVERIFY(m_fx->cache()->getLastMessageTimestamp(u"c1"_s)); // stored
        // The member's own join and a second join of 10 under another message id must both leave
        // the list as it is.
        run(handOver()->onReceiveJoinMessage(u"c1"_s, storedMessage(QLPubNubMessageType::join, u"456"_s, u"j2"_s)));
        run(handOver()->onReceiveJoinMessage(u"c1"_s, storedMessage(QLPubNubMessageType::join, u"10"_s, u"j3"_s)));
        QCOMPARE(idsOf(*users->state().valueOrNull()), (QStringList {u"9"_s, u"10"_s}));

        // Only the one who left is taken out; the others keep their places.
        run(handOver()->onReceiveLeaveMessage(u"c1"_s, storedMessage(QLPubNubMessageType::leave, u"9"_s, u"l1"_s)));
        QCOMPARE(idsOf(*users->state().valueOrNull()), (QStringList {u"10"_s}));

        QLMessage invitation = storedMessage(QLPubNubMessageType::chatInvitation, u"10"_s, u"i1"_s);
        // Of the three ids 456 is the member and is skipped, 77 is fetched, and 9, who left above,
        // comes back. The two are added behind 10 in the order of the invitation.
        invitation.payload.newToChatIds = QList<qint64> {456, 77, 9};
        run(users->onReceiveInviteMessage(invitation));
        QCOMPARE(idsOf(*users->state().valueOrNull()), (QStringList {u"10"_s, u"77"_s, u"9"_s}));
    }

    void reloadedChatsDiscardParticipants()
    {
        startFixture();
        cacheChatWithInvited({9});
        // Holding the old state keeps its address in use, so a new state cannot get the same one
        // and the comparison below is reliable.
        const auto before = m_fx->container().notifier(QLSecureMessagingUsersStateFamily(u"c1"_s));
        QVERIFY(ChatFixture::waitFor([&] { return before->state().hasValue(); }));
        m_fx->service.on("GET", "/api/v2/secure-chats/chats", Reply::json(200, m_fx->chatPage({u"c1"_s}, 1)));
        run(m_fx->facade()->getAllChats());
        // Other pointers mean that loading the chats threw the old state away and the next read
        // built another.
        QVERIFY(m_fx->container().notifier(QLSecureMessagingUsersStateFamily(u"c1"_s)) != before);
    }

    // Away, names, closed

    void awayStatus()
    {
        startFixture();
        rest::QLContact away = knownContact(u"9"_s);
        away.awayEnabled = true;
        away.awayMessage = u"Back at 3"_s;
        run(m_fx->cache()->saveContacts({away}));
        // The server refuses the unknown contact. The state must then say not away, without a
        // message, and not end in an error.
        m_fx->service.on("GET", "/api/v2/secure-chats/contacts/77", Reply::json(400, "{}"));

        const auto known = m_fx->container().notifier(QLSMUserAwayStateFamily(u"9"_s));
        QVERIFY(ChatFixture::waitFor([&] { return known->state().hasValue(); }));
        QCOMPARE(*known->state().valueOrNull(), (QLAwayStatus {true, u"Back at 3"_s}));

        const auto unknown = m_fx->container().notifier(QLSMUserAwayStateFamily(u"77"_s));
        QVERIFY(ChatFixture::waitFor([&] { return !unknown->state().isLoading(); }));
        QCOMPARE(*unknown->state().valueOrNull(), (QLAwayStatus {false, std::nullopt}));

        // A live away message rebuilds it from the cache.
        run(m_fx->cache()->saveContacts({knownContact(u"9"_s)}));
        // The new contact is saved before this call, since the next build reads it from the cache.
        handOver()->invalidateUserAwayState(u"9"_s);
        // The notifier is asked for again because the one above belongs to the state before the
        // invalidation.
        const auto rebuilt = m_fx->container().notifier(QLSMUserAwayStateFamily(u"9"_s));
        QVERIFY(ChatFixture::waitFor([&] { return rebuilt->state().hasValue(); }));
        // Neither the flag nor the message of the earlier status may be left over.
        QCOMPARE(*rebuilt->state().valueOrNull(), (QLAwayStatus {false, std::nullopt}));
    }

    void chatNames()
    {
        startFixture();
        m_fx->cacheChat(u"c1"_s);
        QCOMPARE(m_fx->container().read(QLChatNameStateFamily(u"c1"_s)), u"Chat c1"_s);
        QCOMPARE(m_fx->container().read(QLChatNameStateFamily(u"nope"_s)), QString());
        // One line for the unknown channel; the read of the known one must not have logged it.
        QCOMPARE(m_fx->fx->log->linesAt(ql::LogLevel::Info).filter(u"Chat object built with null.. will return blank."_s).size(),
                 1);
        // The new name goes into the state and is there at the next read, with nothing loaded
        // again.
        m_fx->container().notifier(QLChatNameStateFamily(u"c1"_s))->setName(u"Renamed"_s);
        QCOMPARE(m_fx->container().read(QLChatNameStateFamily(u"c1"_s)), u"Renamed"_s);
    }

    void closedChats()
    {
        startFixture();
        // The flag starts from the cached conversation: closed for c1, open for c2, and open as
        // well for a channel that is not cached.
        cacheChatWithInvited({9}, true);
        m_fx->cacheChat(u"c2"_s);
        QVERIFY(m_fx->container().read(QlConversationHasBeenClosedStateFamily(u"c1"_s)));
        QVERIFY(!m_fx->container().read(QlConversationHasBeenClosedStateFamily(u"c2"_s)));
        QVERIFY(!m_fx->container().read(QlConversationHasBeenClosedStateFamily(u"nope"_s)));

        // Closes the chat in the state alone; the cached conversation is not changed by the test.
        m_fx->container().notifier(QlConversationHasBeenClosedStateFamily(u"c2"_s))->setHasBeenClosed();
        QVERIFY(m_fx->container().read(QlConversationHasBeenClosedStateFamily(u"c2"_s)));
        // Built again from a reloaded (open) conversation: still closed.
        m_fx->cacheChat(u"c2"_s);
        // Without this the state would not be built again, and the check would only see the value
        // set above.
        m_fx->container().invalidate(QlConversationHasBeenClosedStateFamily(u"c2"_s));
        QVERIFY(m_fx->container().read(QlConversationHasBeenClosedStateFamily(u"c2"_s)));

        // Discarding the chat states also forgets which chats were closed, so c2 is open again, as
        // its cached conversation says.
        m_fx->facade()->invalidateChatStateProviders();
        QVERIFY(!m_fx->container().read(QlConversationHasBeenClosedStateFamily(u"c2"_s)));
    }

    void closedIncidentFromTheServer()
    {
        startFixture();
        QLConversation conversation;
        conversation.dto = rest::QLChatInfoDto::fromJson(m_fx->chatEntry(u"c9"_s, u"INCIDENT"_s));
        // The incident's number is taken from this text: ibc_42 leads to the request for incident
        // 42 scripted below.
        conversation.dto.contextString = u"ibc_42"_s;
        conversation.organizationId = u"123"_s;
        conversation.accountId = u"a-1"_s;
        run(m_fx->cache()->upsertChat(conversation));
        // Read once before the answer, so the state exists and is open. The later change must
        // therefore reach a state that has already been built.
        QVERIFY(!m_fx->container().read(QlConversationHasBeenClosedStateFamily(u"c9"_s)));
        // A closing date in the reply is what marks the conversation as closed.
        m_fx->service.on("GET", "/api/v2/incidents/42", Reply::json(200, ql::test::sq("{'incidentClosedDate': 1700000000000}")));
        run(m_fx->facade()->getIncidentDetailForConversation(conversation));
        QVERIFY(m_fx->container().read(QlConversationHasBeenClosedStateFamily(u"c9"_s)));
    }
};

#include "tst_sm_conversation_state.moc"

} // namespace QL_FILE_SCOPE

// No window is needed, so a core application is enough for the event loop that the loopback server
// and the states run on.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestConversationState)
