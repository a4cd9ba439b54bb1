// The conversation content state against one loopback server: the fetching placeholder, history pages
// (only new ids, the delivered marker, download receipts), live texts and system lines, sending,
// resending and deleting own messages, the failed-message sheet through a fake presenter, and the QML
// list model over it.

#include "chat_fixture.h"
#include "chat_texts_fixture.h"
#include "kit/isolates.h"
#include "ql_secure_messaging/ql_secure_messaging.h"
#include "ql_secure_messaging/state/ql_content_list_model.h"
#include "ql_secure_messaging/state/ql_content_state.h"
#include "ql_secure_messaging/state/ql_fetch_messages_controller.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace QL_FILE_SCOPE {

using ql::test::withIsolates;
using namespace Qt::StringLiterals;
using namespace ql::sm;
namespace json = ql::json;
namespace rest = ql::rest;
using ql::test::ChatFixture;
using ql::test::Reply;
using ql::test::run;
using Op = ql::test::FakePubSubService::Operation;
using Status = ChatViewMessageStatus;

namespace {

const QString kPeer = u"789"_s;

ChatUser userOf(const QString& id, const QString& first)
{
    return ChatUser {id, first, u"Last"_s, ChatUserMetadata {true, {}}};
}

ChatViewMessage textAt(const QString& authorId, const QString& id, qint64 createdAt, Status status = Status::sent)
{
    return chatTextMessage(userOf(authorId, u"A"_s), createdAt, id, u"text "_s + id, status);
}

QStringList idsOf(const QList<ChatViewMessage>& messages)
{
    QStringList ids;
    for (const ChatViewMessage& message : messages)
        ids.append(message.id.isEmpty() ? u"<placeholder>"_s : message.id);
    return ids;
}

QLMessage storedText(const QString& contactId, const QString& id, qint64 createdAt, const QString& text = u"hello"_s)
{
    QLPubNubMessage record = QLPubNubMessage::text(contactId, text);
    record.id = id;
    return QLMessage {record, createdAt, QLPubNubMessageState::delivered, u"C"_s};
}

/// The screens' sheet, answering with a scripted choice and remembering what it showed.
class FakePresenter final : public QLFailedMessagePresenter {
public:
    QCoro::Task<QLSheetAction> showFailedMessageSheet(QString title, QString resend, QString deleteText, QString cancel) override
    {
        shown.append(QStringList {title, resend, deleteText, cancel});
        co_return answer;
    }
    QLSheetAction answer = QLSheetAction::cancel;
    QList<QStringList> shown;
};

} // namespace

class TestContentState : public QObject {
    Q_OBJECT

    std::unique_ptr<ql::test::ChatTexts> m_texts;
    std::unique_ptr<ChatFixture> m_fx;
    std::shared_ptr<FakePresenter> m_presenter;

    /// The download receipts published on the chat, counted per message, once `messages` messages have
    /// one and the queue is through (every record must be a download receipt).
    QMap<QString, int> downloadReceiptsPerMessage(int messages)
    {
        QMap<QString, int> perMessage;
        const auto count = [&] {
            perMessage.clear();
            for (const auto& receipt : m_fx->service.messages(u"C-utility"_s)) {
                if (receipt.payload.value("type", std::string()) != "DOWNLOAD_RECEIPT")
                    perMessage[u"<not a download receipt>"_s] += 1;
                for (const auto& id : receipt.payload.value("messageIds", ql::json::Json::array()))
                    ++perMessage[QString::fromStdString(id.get<std::string>())];
            }
            return perMessage.size() >= messages;
        };
        ChatFixture::waitFor(count);
        // A few more turns: a receipt sent twice would come now.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        count();
        return perMessage;
    }

    std::shared_ptr<QLSecureMessagingContentState> content()
    {
        return m_fx->container().notifier(QLSecureMessagingContentStateFamily(u"C"_s));
    }
    QList<ChatViewMessage> shown() { return m_fx->container().read(QLSecureMessagingContentStateFamily(u"C"_s)); }
    void receiptsOn(bool on)
    {
        rest::QLOrganizationSettingsDto settings;
        settings.organizationId = 123;
        settings.enableSecureChat = true;
        settings.enableChatReceipt = on;
        run(m_fx->cache()->saveOrganizationSettings(settings));
    }
    QStringList errors(const QString& text) const { return m_fx->fx->log->linesAt(ql::LogLevel::Error).filter(text); }
    QStringList infos(const QString& text) const { return m_fx->fx->log->lines().filter(text); }

private slots:
    void init()
    {
        m_texts = std::make_unique<ql::test::ChatTexts>();
        m_presenter = std::make_shared<FakePresenter>();
        m_fx = std::make_unique<ChatFixture>(true, std::vector<ql::Override> {qlFailedMessagePresenterProvider.overrideWithValue(
                                                       std::static_pointer_cast<QLFailedMessagePresenter>(m_presenter))});
        m_fx->fx->container->read(ql::rest::qlInterceptorCacheProvider);
        run(m_fx->fx->accounts()->saveMe(
            rest::QLMyContactDto {u"a-1"_s, ChatFixture::contactId(), u"Me"_s, u"Member"_s, u"Active"_s, QString()}));
        m_fx->cacheChat(u"C"_s);
        rest::QLContact peer;
        peer.dto = rest::QLContactDto {kPeer, u"Olga"_s, u"Other"_s, {}, true};
        peer.organizationId = u"123"_s;
        run(m_fx->cache()->saveContacts({peer}));
        receiptsOn(false);
    }
    void cleanup()
    {
        m_fx.reset();
        m_texts.reset();
    }

    // The placeholder shows until the first page, which removes it; it is never a failed message.
    void placeholderUntilFirstPage()
    {
        QList<ChatViewMessage> before = shown();
        QCOMPARE(before.size(), 1);
        QCOMPARE(before[0].text, u"Fetching chat history..."_s);
        QCOMPARE(before[0].createdAt, 0);
        QVERIFY(before[0].id.isEmpty());
        QVERIFY(content()->failedMessages().isEmpty());

        // Offered to the sheet, resent or deleted, it does nothing.
        run(content()->showActionSheetForErrorMessage(before[0]));
        QVERIFY(m_presenter->shown.isEmpty());
        run(content()->resendMessage(before[0]));
        QVERIFY(m_fx->service.requestsOf(Op::publish).isEmpty());
        run(content()->deleteMessage(before[0]));
        QCOMPARE(idsOf(shown()), QStringList {u"<placeholder>"_s});

        run(content()->onReceiveBatchHistory({textAt(kPeer, u"h-1"_s, 1000)}));
        QCOMPARE(idsOf(shown()), QStringList {u"h-1"_s});
        QVERIFY(content()->historyReceived());
    }

    // An empty chat's first history page, through the pager, ends the placeholder.
    void emptyHistoryEndsPlaceholder()
    {
        QCOMPARE(shown().size(), 1);
        QVERIFY(run(m_fx->container().notifier(QLFetchMessagesControllerFamily(u"C"_s))->getMore()).isEmpty());
        QVERIFY(ChatFixture::waitFor([&] { return shown().isEmpty(); }));
        QVERIFY(content()->historyReceived());
    }

    // A repeated page adds only unknown ids; each message gets one download receipt, also when a
    // second page repeats it.
    void repeatedPage()
    {
        run(content()->onReceiveBatchHistory({textAt(kPeer, u"h-2"_s, 2000), textAt(kPeer, u"h-1"_s, 1000)}));
        run(content()->onReceiveBatchHistory({textAt(kPeer, u"h-3"_s, 3000), textAt(kPeer, u"h-2"_s, 2000)}));
        QCOMPARE(idsOf(shown()), (QStringList {u"h-3"_s, u"h-2"_s, u"h-1"_s}));
        // h-1, h-2, h-3 once each.
        QCOMPARE(downloadReceiptsPerMessage(3), (QMap<QString, int> {{u"h-1"_s, 1}, {u"h-2"_s, 1}, {u"h-3"_s, 1}}));
    }

    // Messages of one event-loop turn share a download receipt; a flood makes receipts of at most 100
    // messages each, one under way at a time.
    void downloadReceiptsAreShared()
    {
        run(content()->onReceiveBatchHistory({}));
        for (int i = 0; i < 250; ++i)
            ql::test::observe(content()->onReceiveTextMessage(storedText(kPeer, u"l-%1"_s.arg(i), 1000 + i)));
        QCOMPARE(downloadReceiptsPerMessage(250).size(), 250);
        const auto receipts = m_fx->service.messages(u"C-utility"_s);
        QCOMPARE(receipts.size(), 3);
        for (const auto& receipt : receipts)
            QVERIFY(receipt.payload.at("messageIds").size() <= 100);
    }

    // After a catch-up (live messages), the history page holding the newest of them sends no second
    // download receipt; a receipt that failed is sent again by the page.
    void oneDownloadReceiptEachAfterACatchUp_data()
    {
        QTest::addColumn<bool>("liveReceiptFails");
        QTest::newRow("sent live") << false;
        QTest::newRow("live one refused") << true;
    }
    void oneDownloadReceiptEachAfterACatchUp()
    {
        QFETCH(bool, liveReceiptFails);
        run(content()->onReceiveTextMessage(storedText(kPeer, u"l-1"_s, 1000)));
        if (liveReceiptFails)
            m_fx->service.failNext(Op::publish, 403);
        ql::test::runToEnd(content()->onReceiveTextMessage(storedText(kPeer, u"l-2"_s, 2000)));
        // The receipt goes out after the turn; the page comes once it was sent or refused.
        if (liveReceiptFails)
            QVERIFY(ChatFixture::waitFor([&] { return errors(u"sendDownloadReceipt"_s).size() == 1; }));
        else
            QVERIFY(ChatFixture::waitFor([&] { return m_fx->service.messages(u"C-utility"_s).size() == 1; }));
        run(content()->onReceiveBatchHistory(
            {textAt(kPeer, u"l-2"_s, 2000), textAt(kPeer, u"l-1"_s, 1000), textAt(kPeer, u"h-0"_s, 500)}));
        QCOMPARE(downloadReceiptsPerMessage(3), (QMap<QString, int> {{u"l-1"_s, 1}, {u"l-2"_s, 1}, {u"h-0"_s, 1}}));
    }

    // The marker goes directly before the member's newest own message that did not fail, only with
    // receipts on and when none is present.
    void deliveredMarker_data()
    {
        QTest::addColumn<bool>("receipts");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("on") << true << QStringList {u"p-3"_s, u"Last_Delivered_Message"_s, u"o-2"_s, u"p-1"_s, u"o-1"_s};
        QTest::newRow("off") << false << QStringList {u"p-3"_s, u"o-2"_s, u"p-1"_s, u"o-1"_s};
    }
    void deliveredMarker()
    {
        QFETCH(bool, receipts);
        QFETCH(QStringList, ids);
        receiptsOn(receipts);
        const QString me = ChatFixture::contactId();
        run(content()->onReceiveBatchHistory({textAt(kPeer, u"p-3"_s, 5000), textAt(me, u"o-3"_s, 4000, Status::error),
                                              textAt(me, u"o-2"_s, 3000), textAt(kPeer, u"p-1"_s, 2000),
                                              textAt(me, u"o-1"_s, 1000)}));
        QStringList got = idsOf(shown());
        got.removeAll(u"o-3"_s); // the failed one keeps its place by time
        QCOMPARE(got, ids);
        if (receipts) {
            const ChatViewMessage marker = shown()[idsOf(shown()).indexOf(u"Last_Delivered_Message"_s)];
            QCOMPARE(marker.metadata.value(u"messageId"_s).toString(), u"o-2"_s);
            QCOMPARE(marker.createdAt, 3000);
            // A later page keeps the one marker, still before its message.
            run(content()->onReceiveBatchHistory({textAt(kPeer, u"p-0"_s, 500)}));
            QCOMPARE(idsOf(shown()).count(u"Last_Delivered_Message"_s), 1);
        }
    }

    // Live texts: a duplicate is ignored; an own message from another device gets the marker; a 400
    // sender shows as the deactivated user.
    void liveTexts()
    {
        receiptsOn(true);
        run(content()->onReceiveBatchHistory({}));
        run(content()->onReceiveTextMessage(storedText(kPeer, u"l-1"_s, 1000)));
        run(content()->onReceiveTextMessage(storedText(kPeer, u"l-1"_s, 1000)));
        QCOMPARE(infos(u"Text message already recieved, ignoring."_s).size(), 1);
        QCOMPARE(idsOf(shown()), QStringList {u"l-1"_s});
        QCOMPARE(shown()[0].author.firstName, u"Olga"_s);

        run(content()->onReceiveTextMessage(storedText(ChatFixture::contactId(), u"own-1"_s, 2000)));
        QCOMPARE(idsOf(shown()), (QStringList {u"Last_Delivered_Message"_s, u"own-1"_s, u"l-1"_s}));
        QCOMPARE(shown()[1].status, Status::sent);

        m_fx->service.on("GET", "/api/v2/secure-chats/contacts/555", Reply::json(400, "{}"));
        run(content()->onReceiveTextMessage(storedText(u"555"_s, u"l-2"_s, 3000)));
        QCOMPARE(shown()[0].id, u"l-2"_s);
        QVERIFY(!shown()[0].author.metadata.isActive.value_or(true));
    }

    // Live system lines go in front, unsorted.
    void liveSystemLines()
    {
        run(content()->onReceiveBatchHistory({textAt(kPeer, u"h-1"_s, 5000)}));
        QLMessage join = storedText(kPeer, u"j-1"_s, 1000);
        join.payload.type = QLPubNubMessageType::join;
        run(content()->onReceiveJoinOrLeaveMessage(join));
        QLMessage rename = storedText(ChatFixture::contactId(), u"n-1"_s, 2000);
        rename.payload.type = QLPubNubMessageType::nameChange;
        run(content()->onReceiveNameChange(rename, u"Night"_s));
        QLMessage invite = storedText(kPeer, u"i-1"_s, 3000);
        invite.payload.type = QLPubNubMessageType::chatInvitation;
        run(content()->onReceiveChatInvitation(invite)); // no newToChatIds: nothing
        QCOMPARE(idsOf(shown()), (QStringList {u"n-1"_s, u"j-1"_s, u"h-1"_s}));
        QCOMPARE(shown()[0].text, withIsolates(u"You changed the chat name to: [Night]"_s));
        QCOMPARE(shown()[1].text, withIsolates(u"[Olga Other] has joined the chat."_s));
        QCOMPARE(shown()[1].author.id, u"system"_s);
    }

    // Sending: published and sent with the chat push; refused: error, "sendMessage", no push.
    void sending_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("published") << false;
        QTest::newRow("refused") << true;
    }
    void sending()
    {
        QFETCH(bool, refused);
        run(content()->onReceiveBatchHistory({}));
        if (refused)
            m_fx->service.failNext(Op::publish, 403);
        run(content()->sendMessage(u"hello there"_s));
        const QList<ChatViewMessage> list = shown();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].text, u"hello there"_s);
        QCOMPARE(list[0].author.id, ChatFixture::contactId());
        QCOMPARE(list[0].status, refused ? Status::error : Status::sent);
        QCOMPARE(errors(u"sendMessage"_s).size(), refused ? 1 : 0);
        QCOMPARE(m_fx->service.messages(u"C-push"_s).size(), refused ? 0 : 1);
        QCOMPARE(content()->failedMessages().size(), refused ? 1 : 0);
    }

    // A resend makes the failed message the newest, delivered, without a push; the sheet offers it.
    void resendThroughSheet()
    {
        run(content()->onReceiveBatchHistory({textAt(kPeer, u"h-1"_s, 1000)}));
        m_fx->service.failNext(Op::publish, 403);
        run(content()->sendMessage(u"retry me"_s));
        run(content()->onReceiveTextMessage(storedText(kPeer, u"l-9"_s, m_fx->fx->clock.nowMsSinceEpoch() - 1)));
        const ChatViewMessage failed = content()->failedMessages().value(0);
        QCOMPARE(failed.status, Status::error);

        m_fx->fx->clock.advance(std::chrono::seconds(5)); // the member taps some time later
        m_presenter->answer = QLSheetAction::resend;
        const qsizetype publishes = m_fx->service.requestsOf(Op::publish).size();
        run(content()->showActionSheetForErrorMessage(failed));
        QCOMPARE(m_presenter->shown.size(), 1);
        QCOMPARE(m_presenter->shown[0],
                 (QStringList {u"An error occurred. Please try again."_s, u"Resend"_s, u"Delete"_s, u"Cancel"_s}));
        const QList<ChatViewMessage> list = shown();
        QCOMPARE(list[0].id, failed.id); // newest now
        QCOMPARE(list[0].status, Status::delivered);
        QVERIFY(list[0].createdAt > failed.createdAt);
        QVERIFY(content()->failedMessages().isEmpty());
        QCOMPARE(m_fx->service.messages(u"C-push"_s).size(), 0);
        QVERIFY(m_fx->service.requestsOf(Op::publish).size() > publishes);

        // Sheets for messages that did not fail never open; cancel only logs.
        run(content()->showActionSheetForErrorMessage(list[0]));
        QCOMPARE(m_presenter->shown.size(), 1);
    }

    // Deleting removes only error records from the store; a message not shown only logs its id.
    void deleting()
    {
        run(content()->onReceiveBatchHistory({}));
        m_fx->service.failNext(Op::publish, 403);
        run(content()->sendMessage(u"secret words"_s));
        const ChatViewMessage failed = content()->failedMessages().value(0);
        run(content()->deleteMessage(failed));
        QVERIFY(shown().isEmpty());
        QVERIFY(content()->failedMessages().isEmpty());
        QVERIFY(!m_fx->cache()->database()->get(QLSecureMessagingCache::messagesStoreName(), failed.id));

        run(content()->deleteMessage(failed));
        const QStringList lines = infos(u"did not remove the message: "_s);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].contains(failed.id));
        QVERIFY(!lines[0].contains(u"secret words"_s));
    }

    // A message that failed in an earlier run is restored from the store; the first history page (which
    // cannot hold it: it was never published) keeps it shown, so it can still be resent or deleted.
    void failedMessageFromAnEarlierRunStaysShown()
    {
        run(content()->onReceiveBatchHistory({}));
        m_fx->service.failNext(Op::publish, 403);
        run(content()->sendMessage(u"not sent"_s));
        const QString failedId = content()->failedMessages().value(0).id;
        QVERIFY(!failedId.isEmpty());

        m_fx->container().invalidate(QLSecureMessagingContentStateFamily(u"C"_s)); // the screen's next run
        QCOMPARE(idsOf(shown()), QStringList {u"<placeholder>"_s});
        run(content()->onReceiveBatchHistory({textAt(kPeer, u"h-1"_s, 1000)}));
        const QList<ChatViewMessage> list = shown();
        QCOMPARE(idsOf(list), (QStringList {failedId, u"h-1"_s}));
        QCOMPARE(list[0].status, Status::error);
        QCOMPARE(list[0].text, u"not sent"_s);
        QCOMPARE(content()->failedMessages().size(), 1);
        // A second page does not add it again.
        run(content()->onReceiveBatchHistory({textAt(kPeer, u"h-0"_s, 500)}));
        QCOMPARE(idsOf(shown()), (QStringList {failedId, u"h-1"_s, u"h-0"_s}));
    }

    // Sorting is stable and keeps the marker directly before its message.
    void stableSort()
    {
        QList<ChatViewMessage> list {textAt(kPeer, u"a"_s, 1000), textAt(kPeer, u"b"_s, 2000), textAt(kPeer, u"c"_s, 1000)};
        list.prepend(QLSecureMessagingContentState::deliveredMarker(list[2]));
        QCOMPARE(idsOf(QLSecureMessagingContentState::sorted(list)),
                 (QStringList {u"b"_s, u"a"_s, u"Last_Delivered_Message"_s, u"c"_s}));
    }

    // A message added to a list puts it where sorting the list with the message first would: in its place
    // in a list in order, by a sort in one that is not (live system lines go in front unsorted).
    void addedWhereSortingPutsIt_data()
    {
        QTest::addColumn<QList<ChatViewMessage>>("list");
        QTest::addColumn<ChatViewMessage>("added");
        const ChatViewMessage a = textAt(kPeer, u"a"_s, 3000);
        const ChatViewMessage b = textAt(kPeer, u"b"_s, 2000);
        const ChatViewMessage c = textAt(kPeer, u"c"_s, 1000);
        const ChatViewMessage markerOfB = QLSecureMessagingContentState::deliveredMarker(b);
        const ChatViewMessage markerOfGone = QLSecureMessagingContentState::deliveredMarker(textAt(kPeer, u"x"_s, 9000));
        QTest::newRow("empty") << QList<ChatViewMessage> {} << textAt(kPeer, u"n"_s, 500);
        QTest::newRow("newest") << QList {a, b, c} << textAt(kPeer, u"n"_s, 4000);
        QTest::newRow("oldest") << QList {a, b, c} << textAt(kPeer, u"n"_s, 500);
        QTest::newRow("between") << QList {a, b, c} << textAt(kPeer, u"n"_s, 2500);
        QTest::newRow("same time as one") << QList {a, b, c} << textAt(kPeer, u"n"_s, 2000);
        QTest::newRow("same time as the marked one") << QList {a, markerOfB, b, c} << textAt(kPeer, u"n"_s, 2000);
        QTest::newRow("just newer than the marked one") << QList {a, markerOfB, b, c} << textAt(kPeer, u"n"_s, 2001);
        QTest::newRow("marker of a message gone") << QList {markerOfGone, a, b} << textAt(kPeer, u"n"_s, 4000);
        QTest::newRow("no creation time") << QList {a, b} << textAt(kPeer, u"n"_s, 0);
        QTest::newRow("not in order") << QList {c, a, b} << textAt(kPeer, u"n"_s, 2500);
        QTest::newRow("marker out of place") << QList {a, b, markerOfB, c} << textAt(kPeer, u"n"_s, 1500);
    }
    void addedWhereSortingPutsIt()
    {
        QFETCH(QList<ChatViewMessage>, list);
        QFETCH(ChatViewMessage, added);
        QList<ChatViewMessage> first = list;
        first.prepend(added);
        QCOMPARE(idsOf(QLSecureMessagingContentState::withMessage(list, added)),
                 idsOf(QLSecureMessagingContentState::sorted(first)));
    }

    // The list model follows the state row by row (inserts, removals, moves, changed rows), never
    // by a reset once it has rows: the view keeps the delegates, and their laid-out texts, of rows that
    // stay. After each step its rows are the state's.
    void listModelUpdatesRows()
    {
        QLChatMessageListModel model(m_fx->container(), u"C"_s);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        const auto rowsAreTheState = [&] {
            QStringList rows;
            for (int i = 0; i < model.rowCount(); ++i) {
                const QString id = model.data(model.index(i), QLChatMessageListModel::MessageIdRole).toString();
                rows.append(id.isEmpty() ? u"<placeholder>"_s : id);
            }
            return rows == idsOf(shown());
        };
        receiptsOn(true);

        // The first page replaces the placeholder: a removal and one insert of the page.
        run(content()->onReceiveBatchHistory(
            {textAt(kPeer, u"h-3"_s, 3000), textAt(kPeer, u"h-2"_s, 2000), textAt(kPeer, u"h-1"_s, 1000)}));
        QVERIFY(rowsAreTheState());
        QCOMPARE(removals.size(), 1);
        QCOMPARE(inserts.size(), 1);
        // A live message: one row inserted at the top.
        run(content()->onReceiveTextMessage(storedText(kPeer, u"l-1"_s, 4000)));
        QVERIFY(rowsAreTheState());
        QCOMPARE(inserts.size(), 2);
        QCOMPARE(inserts.last().at(1).toInt(), 0);
        // An older page: inserted at the bottom.
        run(content()->onReceiveBatchHistory({textAt(kPeer, u"h-0"_s, 500)}));
        QVERIFY(rowsAreTheState());
        QCOMPARE(inserts.last().at(1).toInt(), model.rowCount() - 1);
        // Sending fails: the row is inserted sending, then changed in place to error.
        m_fx->service.failNext(Op::publish, 403);
        const qsizetype changesBefore = changes.size();
        run(content()->sendMessage(u"retry me"_s));
        QVERIFY(rowsAreTheState());
        QVERIFY(changes.size() > changesBefore);
        const ChatViewMessage failed = content()->failedMessages().value(0);
        QCOMPARE(model.data(model.index(int(idsOf(shown()).indexOf(failed.id))), QLChatMessageListModel::StatusRole).toString(),
                 u"error"_s);
        // A later live message, then the resend: the failed row moves to the top with the marker.
        m_fx->fx->clock.advance(std::chrono::seconds(5));
        run(content()->onReceiveTextMessage(storedText(kPeer, u"l-2"_s, m_fx->fx->clock.nowMsSinceEpoch() - 1)));
        QVERIFY(rowsAreTheState());
        m_fx->fx->clock.advance(std::chrono::seconds(5));
        run(content()->resendMessage(failed));
        QVERIFY(rowsAreTheState());
        QVERIFY(!moves.isEmpty() || inserts.size() > 4);
        QCOMPARE(model.data(model.index(1), QLChatMessageListModel::MessageIdRole).toString(), failed.id);
        // Deleting a failed one: a removal.
        m_fx->service.failNext(Op::publish, 403);
        run(content()->sendMessage(u"delete me"_s));
        const qsizetype removalsBefore = removals.size();
        run(content()->deleteMessage(content()->failedMessages().value(0)));
        QVERIFY(rowsAreTheState());
        QCOMPARE(removals.size(), removalsBefore + 1);
        QCOMPARE(resets.size(), 0);
    }

    // A row shows a long text cut, with an ellipsis, after its characters or lines; the whole stays
    // readable in the full-text role.
    void listModelCutsLongTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<int>("shownLength"); // without the ellipsis
        const int most = int(QLChatMessageListModel::kShownCharacters);
        QTest::newRow("short") << u"hello"_s << false << 5;
        QTest::newRow("at the limit") << QString(most, u'a') << false << most;
        QTest::newRow("one past") << QString(most + 1, u'a') << true << most;
        QTest::newRow("1 MB") << QString(1048576, u'a') << true << most;
        QTest::newRow("many short lines") << u"line\n"_s.repeated(100) << true
                                          << int(QLChatMessageListModel::kShownLines) * 5 - 1;
        QTest::newRow("surrogate pair at the cut")
            << QString(most - 1, u'a') + QString::fromUcs4(U"\U0001F600") << true << most - 1;
    }
    void listModelCutsLongTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        QFETCH(int, shownLength);
        QLChatMessageListModel model(m_fx->container(), u"C"_s);
        ChatViewMessage message = textAt(kPeer, u"long"_s, 1000);
        message.text = text;
        run(content()->onReceiveBatchHistory({message}));
        QCOMPARE(model.rowCount(), 1);
        const QString shownText = model.data(model.index(0), QLChatMessageListModel::TextRole).toString();
        QCOMPARE(model.data(model.index(0), QLChatMessageListModel::TextCutRole).toBool(), cut);
        QCOMPARE(model.data(model.index(0), QLChatMessageListModel::FullTextRole).toString(), text);
        QCOMPARE(model.roleNames().value(QLChatMessageListModel::FullTextRole), QByteArray("fullText"));
        QCOMPARE(model.roleNames().value(QLChatMessageListModel::TextCutRole), QByteArray("textCut"));
        if (!cut) {
            QCOMPARE(shownText, text);
            return;
        }
        QVERIFY(shownText.endsWith(QChar(0x2026)));
        QCOMPARE(shownText.size() - 1, shownLength);
        QVERIFY(text.startsWith(shownText.chopped(1)));
    }

    // The QML list model follows the state with one roles enum.
    void listModel()
    {
        QLChatMessageListModel model(m_fx->container(), u"C"_s);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0), QLChatMessageListModel::TextRole).toString(), u"Fetching chat history..."_s);
        run(content()->onReceiveBatchHistory({textAt(kPeer, u"h-2"_s, 2000), textAt(kPeer, u"h-1"_s, 1000)}));
        QCOMPARE(model.count(), 2);
        QCOMPARE(model.data(model.index(0), QLChatMessageListModel::MessageIdRole).toString(), u"h-2"_s);
        QCOMPARE(model.data(model.index(0), QLChatMessageListModel::StatusRole).toString(), u"sent"_s);
        QCOMPARE(model.data(model.index(0), QLChatMessageListModel::KindRole).toString(), u"text"_s);
        QCOMPARE(model.roleNames().value(QLChatMessageListModel::AuthorIdRole), QByteArray("authorId"));
    }
};

#include "tst_sm_content_state.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestContentState)
