// The history pager against the loopback publish/subscribe service: chat pages of fifteen as chat view
// messages (stored, a bad record costing only itself), the system lines, the organisation channel read
// whole, the chat's first page through the publish/subscribe client, the away statuses rebuilt from the
// organisation history, and the controllers dropped at sign-out.

#include "chat_fixture.h"
#include "chat_texts_fixture.h"
#include "kit/isolates.h"
#include "ql_secure_messaging/ql_secure_messaging.h"
#include "ql_secure_messaging/state/ql_fetch_messages_controller.h"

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

namespace {

// The sender used by default. It is not the signed-in member, and init() caches it as Olga Other,
// so author names and system lines can be checked exactly.
const QString kOther = u"789"_s;
// Milliseconds since the epoch. Tests compare createdAt against this value, while the service is
// given timetokens in units of 100 ns.
const qint64 kBaseMs = 1'700'000'000'000;

// Gives message i a publish time i seconds after kBaseMs, so a higher i is a newer message. The
// factor 10'000 turns milliseconds into 100 ns units: i = 26 gives 1700000026000 ms, hence
// 17000000260000000. Widening i to 64 bits first keeps the product from overflowing an int.
qint64 timetokenAt(int i)
{
    return (kBaseMs + qint64(i) * 1000) * 10'000;
}

rest::QLContact contactOf(const QString& id, const QString& first, const QString& last, bool active = true)
{
    rest::QLContact contact;
    contact.dto.id = id;
    contact.dto.firstName = first;
    contact.dto.lastName = last;
    contact.organizationId = u"123"_s;
    contact.isActive = active;
    return contact;
}

// Sets just the id, sender and type and leaves other fields at their defaults. The "text without
// content" row relies on that, so don't add a default content here.
QLPubNubMessage recordOf(QLPubNubMessageType type, const QString& contactId, const QString& id)
{
    QLPubNubMessage record;
    record.id = id;
    record.contactId = contactId;
    record.type = type;
    return record;
}

QLPubNubMessage textOf(const QString& contactId, const QString& id, const QString& text = u"hi"_s)
{
    QLPubNubMessage record = recordOf(QLPubNubMessageType::text, contactId, id);
    record.content = text;
    return record;
}

QStringList idsOf(const QList<ChatViewMessage>& messages)
{
    QStringList ids;
    for (const ChatViewMessage& message : messages)
        ids.append(message.id);
    return ids;
}

} // namespace

class TestHistory : public QObject {
    Q_OBJECT

    std::unique_ptr<ql::test::ChatTexts> m_texts;
    // Declared after m_texts, so it would also be destroyed first if cleanup() did not reset the
    // two explicitly.
    std::unique_ptr<ChatFixture> m_fx;

    // Encrypts through the fixture's own cache, so the pager can open the result with the same
    // channel key. A key missing from the envelope would become an empty string here, not an
    // error.
    json::Json sealed(const QString& channel, const QLPubNubMessage& record)
    {
        const QMap<QString, QString> envelope = run(m_fx->cache()->encryptMessage(channel, record));
        return json::Json {{"ciphertext", envelope.value(u"ciphertext"_s).toStdString()},
                           {"nonce", envelope.value(u"nonce"_s).toStdString()}};
    }
    // Publisher and record.contactId are separate on purpose. The default publisher fits records
    // sent by kOther; a record from anyone else needs its sender passed as publisher, or the pager
    // refuses it as forged.
    void publish(const QString& channel, const QLPubNubMessage& record, int at, const QString& publisher = kOther)
    {
        m_fx->service.publish(channel, sealed(channel, record), publisher, timetokenAt(at));
    }
    // Asks the container on each call instead of keeping the pointer. Calls for one channel reach
    // the same state until sign-out invalidates it, which signOutStartsOver() depends on.
    std::shared_ptr<QLFetchMessagesController> controller(const QString& channel)
    {
        return m_fx->container().notifier(QLFetchMessagesControllerFamily(channel));
    }
    bool stored(const QString& id)
    {
        return m_fx->cache()->database()->get(QLSecureMessagingCache::messagesStoreName(), id).has_value();
    }
    /// Waits for the conversation's download receipts of the shown page messages, so that nothing
    /// of a page is still on its way when the fixture goes.
    /// Whether download receipts went out for `count` messages (several messages share a receipt).
    bool receiptsSent(qsizetype count)
    {
        return ChatFixture::waitFor([&] {
            qsizetype receipted = 0;
            for (const auto& receipt : m_fx->service.messages(u"C-utility"_s))
                receipted += qsizetype(receipt.payload.value("messageIds", ql::json::Json::array()).size());
            return receipted >= count;
        });
    }
    // Narrows the error log to lines that mention getMore, so errors logged by other parts of the
    // fixture do not fail a paging test.
    QStringList getMoreErrors() const { return m_fx->fx->log->linesAt(ql::LogLevel::Error).filter(u"getMore"_s); }

private slots:
    // Runs before each test and each data row, so rows can reuse ids such as "r" and "m-8" without
    // meeting records stored by an earlier row. Caching both contacts lets their names resolve
    // locally; 555 and 999 are left out so that tests can use them as unknown people.
    void init()
    {
        m_texts = std::make_unique<ql::test::ChatTexts>();
        m_fx = std::make_unique<ChatFixture>();
        run(m_fx->fx->accounts()->saveMe(
            rest::QLMyContactDto {u"a-1"_s, ChatFixture::contactId(), u"Me"_s, u"Member"_s, u"Active"_s, QString()}));
        m_fx->cacheChat(u"C"_s);
        run(m_fx->cache()->saveContacts(
            {contactOf(ChatFixture::contactId(), u"Me"_s, u"Member"_s), contactOf(kOther, u"Olga"_s, u"Other"_s)}));
    }
    // Tears down in the reverse order of init(), so the texts outlive the fixture that was created
    // after them.
    void cleanup()
    {
        m_fx.reset();
        m_texts.reset();
    }

    // 40 messages come back as 15, 15 and 10, newest first, each page stored; the fourth call asks nothing.
    void pagesOfFifteen()
    {
        for (int i = 1; i <= 40; ++i)
            publish(u"C"_s, textOf(kOther, u"m-"_s + QString::number(i)), i);
        const auto pager = controller(u"C"_s);
        QVERIFY(pager->isEmpty());

        // The newest 15 of 40 are m-26 to m-40. The next call takes m-11 to m-25 and the third m-1
        // to m-10.
        const QList<ChatViewMessage> first = run(pager->getMore());
        QCOMPARE(first.size(), 15);
        QVERIFY(!pager->isEmpty());
        QVERIFY(idsOf(first).contains(u"m-40"_s));
        QVERIFY(idsOf(first).contains(u"m-26"_s));
        QCOMPARE(first.first().author.id, kOther);
        QCOMPARE(first.first().author.firstName, u"Olga"_s);
        QCOMPARE(first.first().status, ChatViewMessageStatus::sent);
        QCOMPARE(first.first().kind, ChatViewMessageKind::text);
        QVERIFY(stored(u"m-30"_s));
        // m-25 is the first message beyond the page, so its absence shows that storing goes no
        // further than what was fetched.
        QVERIFY(!stored(u"m-25"_s));

        QCOMPARE(run(pager->getMore()).size(), 15);
        const QList<ChatViewMessage> third = run(pager->getMore());
        QCOMPARE(third.size(), 10);
        QVERIFY(idsOf(third).contains(u"m-1"_s));
        QVERIFY(stored(u"m-1"_s));
        // The third page held 10 of a possible 15, which marks the end of the history. This call
        // therefore returns empty without a request, and the count of 3 below confirms it.
        QVERIFY(run(pager->getMore()).isEmpty());
        QVERIFY(receiptsSent(40));

        const auto history = m_fx->service.requestsOf(Op::history);
        QCOMPARE(history.size(), 3);
        QVERIFY(history[0].rawQuery.startsWith("max=15&include_uuid=true&"));
        QVERIFY(!ql::test::FakePubSubService::queryValue(history[0], u"start"_s));
        // The second request starts from the oldest timetoken of the first page, that of m-26. The
        // first request has no start and so begins at the newest message.
        QCOMPARE(ql::test::FakePubSubService::queryValue(history[1], u"start"_s), QString::number(timetokenAt(26)));
        QCOMPARE(pager->state().oldestTimetoken, timetokenAt(1));
        QVERIFY(getMoreErrors().isEmpty());
    }

    // A record that does not open, a plain record, a TEXT or membership record whose sender is not its
    // publisher and a sender the server cannot give each cost only themselves: the rest are shown and stored.
    void badRecordsSkipped_data()
    {
        QTest::addColumn<QString>("kind");
        // The number of error lines expected from getMore. Refused records are logged elsewhere
        // and count as 0 here; a failed contact request is a real error and counts as 1.
        QTest::addColumn<int>("errors");
        QTest::newRow("undecryptable") << u"undecryptable"_s << 0;
        QTest::newRow("plain") << u"plain"_s << 0;
        QTest::newRow("forged sender") << u"forged"_s << 0;
        QTest::newRow("the member's LEAVE from another member") << u"forgedLeave"_s << 0;
        QTest::newRow("a name change in another's name") << u"forgedRename"_s << 0;
        QTest::newRow("sender not fetched") << u"unfetchable"_s << 1;
    }
    void badRecordsSkipped()
    {
        QFETCH(QString, kind);
        QFETCH(int, errors);
        for (int i = 1; i <= 15; ++i) {
            // The bad record sits in the middle of exactly one page, so the 14 good ones lie on
            // both sides of it. A pager that stopped at the failure would lose some of them.
            if (i != 8) {
                publish(u"C"_s, textOf(kOther, u"m-"_s + QString::number(i)), i);
                continue;
            }
            if (kind == u"undecryptable"_s) {
                // Has the shape of an envelope but was not produced by encryptMessage(), so it
                // reaches decryption and fails there.
                m_fx->service.publish(u"C"_s, json::Json {{"ciphertext", "AAAA"}, {"nonce", "AAAA"}}, kOther, timetokenAt(i));
            } else if (kind == u"plain"_s) {
                // The record's own JSON with no envelope around it. It is skipped without either
                // of the refusal lines checked at the end.
                m_fx->service.publish(u"C"_s, textOf(kOther, u"m-8"_s).toJson(), kOther, timetokenAt(i));
            } else if (kind == u"forged"_s) {
                // Properly encrypted, but it names the signed-in member as sender while kOther
                // published it. Decryption succeeds, so the comparison with the publisher is what
                // must stop it.
                publish(u"C"_s, textOf(ChatFixture::contactId(), u"m-8"_s), i, kOther);
            } else if (kind == u"forgedLeave"_s) {
                publish(u"C"_s, recordOf(QLPubNubMessageType::leave, ChatFixture::contactId(), u"m-8"_s), i, kOther);
            } else if (kind == u"forgedRename"_s) {
                // Names 555 as sender although kOther publishes it. The refusal has to come from
                // the publisher check, as with the other forged kinds.
                QLPubNubMessage rename = recordOf(QLPubNubMessageType::nameChange, u"555"_s, u"m-8"_s);
                rename.newName = u"Taken"_s;
                publish(u"C"_s, rename, i, kOther);
            } else {
                // Here the publisher matches the sender, so the record passes that check and fails
                // on the contact lookup. Status 500 means the sender could not be fetched; a 400
                // is treated differently, as unknownSenderDeactivated() shows.
                m_fx->service.on("GET", "/api/v2/secure-chats/contacts/555", Reply::json(500, "{}"));
                publish(u"C"_s, textOf(u"555"_s, u"m-8"_s), i, u"555"_s);
            }
        }
        const QList<ChatViewMessage> page = run(controller(u"C"_s)->getMore());
        QCOMPARE(page.size(), 14);
        QVERIFY(!idsOf(page).contains(u"m-8"_s));
        QVERIFY(stored(u"m-7"_s));
        // The skipped record must not reach the database either, or it could show up later from
        // there.
        QVERIFY(!stored(u"m-8"_s));
        QCOMPARE(getMoreErrors().size(), errors);
        QVERIFY(receiptsSent(14));
        // A forged or unreadable record is refused: any member can publish one, so it never becomes a crash
        // report.
        const QStringList refused = m_fx->fx->log->refusedLines().filter(u"not its publisher"_s);
        // The three kinds whose names start with "forged" share this one log line, so a new forged
        // row should keep the prefix.
        QCOMPARE(refused.size(), kind.startsWith(u"forged"_s) ? 1 : 0);
        QCOMPARE(m_fx->fx->log->refusedLines().filter(u"getMore: skipped a record"_s).size(), kind == u"undecryptable"_s ? 1 : 0);
    }

    // The type table: texts (one without content is stored, not shown) and the system lines.
    void typeTable_data()
    {
        // Each row gives a record, the text it should show and whether that text is a system line.
        // An empty text means the record is stored but yields no chat message.
        QTest::addColumn<QLPubNubMessage>("record");
        QTest::addColumn<QString>("text"); // empty: nothing shown
        QTest::addColumn<bool>("system");
        const QString me = ChatFixture::contactId();
        QLPubNubMessage empty = recordOf(QLPubNubMessageType::text, kOther, u"r"_s);
        QTest::newRow("text") << textOf(kOther, u"r"_s, u"hello"_s) << u"hello"_s << false;
        QTest::newRow("text without content") << empty << QString() << false;
        QTest::newRow("own join") << recordOf(QLPubNubMessageType::join, me, u"r"_s) << u"You joined the chat."_s << true;
        QTest::newRow("join") << recordOf(QLPubNubMessageType::join, kOther, u"r"_s)
                              << withIsolates(u"[Olga Other] has joined the chat."_s) << true;
        QTest::newRow("own leave") << recordOf(QLPubNubMessageType::leave, me, u"r"_s) << u"You left the chat."_s << true;
        QTest::newRow("leave") << recordOf(QLPubNubMessageType::leave, kOther, u"r"_s)
                               << withIsolates(u"[Olga Other] has left the chat."_s) << true;
        QLPubNubMessage rename = recordOf(QLPubNubMessageType::nameChange, kOther, u"r"_s);
        rename.newName = u"Night shift"_s;
        QTest::newRow("name change") << rename << withIsolates(u"[Olga Other] changed the chat name to: [Night shift]"_s) << true;
        // The row above already holds its own copy of the record, so changing the sender here does
        // not affect it. The invitation rows below reuse their record in the same way.
        rename.contactId = me;
        QTest::newRow("own name change") << rename << withIsolates(u"You changed the chat name to: [Night shift]"_s) << true;
        QLPubNubMessage invite = recordOf(QLPubNubMessageType::chatInvitation, kOther, u"r"_s);
        // 456 is the id that the expected text renders as "you".
        invite.newToChatIds = QList<qint64> {456};
        QTest::newRow("invitation") << invite << withIsolates(u"[Olga Other] invited you to the chat."_s) << true;
        // 999 is not among the contacts cached by init(), so it appears as the deactivated user
        // after "you".
        invite.newToChatIds = QList<qint64> {456, 999};
        QTest::newRow("invitation, unknown last")
            << invite << withIsolates(u"[Olga Other] invited you and (Deactivated User) to the chat."_s) << true;
        QTest::newRow("attachment") << recordOf(QLPubNubMessageType::attachment, kOther, u"r"_s) << QString() << false;
        QTest::newRow("away") << recordOf(QLPubNubMessageType::awayMessage, kOther, u"r"_s) << QString() << false;
    }
    void typeTable()
    {
        QFETCH(QLPubNubMessage, record);
        QFETCH(QString, text);
        QFETCH(bool, system);
        // Publishes under the record's own sender, so that rows sent by the signed-in member pass
        // the publisher check too.
        publish(u"C"_s, record, 1, record.contactId);
        const QList<ChatViewMessage> page = run(controller(u"C"_s)->getMore());
        // Checked before the branch on text because it holds for both outcomes: a record that
        // shows nothing is still stored.
        QVERIFY(stored(u"r"_s));
        // For a row that shows nothing the page size is 0, so this passes without any receipt.
        QVERIFY(receiptsSent(page.size()));
        if (text.isEmpty()) {
            QVERIFY(page.isEmpty());
            return;
        }
        QCOMPARE(page.size(), 1);
        QCOMPARE(page[0].text, text);
        QCOMPARE(page[0].id, u"r"_s);
        // The record was published in slot 1, one second after kBaseMs. The timetoken must have
        // been turned back from 100 ns units into milliseconds.
        QCOMPARE(page[0].createdAt, kBaseMs + 1000);
        QCOMPARE(page[0].kind, system ? ChatViewMessageKind::system : ChatViewMessageKind::text);
        // System lines carry the fixed author id "system" instead of the person they describe,
        // whose name appears in the text alone.
        QCOMPARE(page[0].author.id, system ? u"system"_s : kOther);
    }

    // A sender the server answers with 400 shows as the deactivated user.
    void unknownSenderDeactivated()
    {
        // With 400 the record is kept and the name replaced, whereas the 500 in
        // badRecordsSkipped() costs the record itself.
        m_fx->service.on("GET", "/api/v2/secure-chats/contacts/555", Reply::json(400, "{}"));
        publish(u"C"_s, recordOf(QLPubNubMessageType::join, u"555"_s, u"r"_s), 1, u"555"_s);
        const QList<ChatViewMessage> page = run(controller(u"C"_s)->getMore());
        QCOMPARE(page.size(), 1);
        QCOMPARE(page[0].text, withIsolates(u"[(Deactivated User)] has joined the chat."_s));
        QVERIFY(receiptsSent(1));
    }

    // The organisation channel read whole: 7 pages for 100 messages, all delivered, then nothing more.
    void organisationWhole()
    {
        const QString org = ChatFixture::orgChannel();
        for (int i = 1; i <= 100; ++i)
            publish(org, QLPubNubMessage::away(kOther, u"a-"_s + QString::number(i), true), i);
        const auto pager = controller(org);
        const QList<QLMessage> all = run(pager->getAll());
        QCOMPARE(all.size(), 100);
        // 100 messages make six full pages of 15 and a last one of 10. That short page ends the
        // reading, so no eighth request is needed.
        QCOMPARE(m_fx->service.requestsOf(Op::history).size(), 7);
        for (const QLMessage& message : all) {
            QCOMPARE(message.state, QLPubNubMessageState::delivered);
            QCOMPARE(message.channel, org);
        }
        // getAll() hands its messages to the caller and keeps none in the state. Later calls to
        // getAll() or getMore() return empty, and the request count stays at 7.
        QVERIFY(pager->state().fetched.isEmpty());
        QVERIFY(run(pager->getAll()).isEmpty());
        QVERIFY(run(pager->getMore()).isEmpty());
        QCOMPARE(m_fx->service.requestsOf(Op::history).size(), 7);
    }

    // The client's first page of a chat comes from its controller, once.
    void firstPageThroughClient()
    {
        for (int i = 1; i <= 3; ++i)
            publish(u"C"_s, textOf(kOther, u"m-"_s + QString::number(i)), i);
        QCOMPARE(run(m_fx->pubSub()->getChannelHistory(u"C"_s)).size(), 3);
        QVERIFY(stored(u"m-2"_s));
        // The second call finds the history already exhausted, since 3 messages are fewer than a
        // page of 15. It returns empty and the request count stays at 1.
        QVERIFY(run(m_fx->pubSub()->getChannelHistory(u"C"_s)).isEmpty());
        QCOMPARE(m_fx->service.requestsOf(Op::history).size(), 1);
        QVERIFY(receiptsSent(3));
    }

    // Away statuses: the newest away record of each sender wins; the member's own also sets the cache.
    void awayHistory()
    {
        const QString org = ChatFixture::orgChannel();
        publish(org, QLPubNubMessage::away(kOther, u"first"_s, true), 1);
        publish(org, QLPubNubMessage::away(kOther, u"newest"_s, true), 3);
        // Published last but with an earlier timetoken than "newest". If publishing order decided,
        // the contact would end up with "older" and its away status off.
        publish(org, QLPubNubMessage::away(kOther, u"older"_s, false), 2);
        publish(org, QLPubNubMessage::away(ChatFixture::contactId(), u"On leave"_s, true), 4, ChatFixture::contactId());
        // The newest record from kOther is a text, so the rebuild has to pass over it and still
        // find the away record in slot 3.
        publish(org, textOf(kOther, u"t-1"_s), 5);
        run(m_fx->facade()->handleAwayMessageHistory());

        const auto other = m_fx->cache()->getContactById(kOther);
        QVERIFY(other);
        QCOMPARE(other->awayMessage, u"newest"_s);
        QVERIFY(other->awayEnabled);
        // The member's own status is read from the cache's separate fields, not from a contact as
        // for kOther above.
        QCOMPARE(m_fx->cache()->chatAwayMessage(), u"On leave"_s);
        QVERIFY(m_fx->cache()->chatAwayMessageEnabled());
    }

    // Sign-out drops the controllers: the next one starts over with nothing fetched.
    void signOutStartsOver()
    {
        publish(u"C"_s, textOf(kOther, u"m-1"_s), 1);
        QCOMPARE(run(controller(u"C"_s)->getMore()).size(), 1);
        QVERIFY(receiptsSent(1));
        // A fresh lookup still sees the fetched page, which proves that the state was kept until
        // the invalidation below. Without this check the last line could pass for the wrong
        // reason.
        QVERIFY(!controller(u"C"_s)->isEmpty());
        m_fx->facade()->invalidateChatStateProviders();
        QVERIFY(controller(u"C"_s)->isEmpty());
    }

    // A page still on its way when sign-out drops its controller is dropped quietly: no error, no state.
    void pageArrivingAfterSignOut()
    {
        publish(u"C"_s, textOf(kOther, u"m-1"_s), 1);
        // Holding the pointer keeps the controller object alive after the container drops it, so
        // the pending page still has an object to return to.
        const auto pager = controller(u"C"_s);
        // The result is kept without running it to the end, which puts the invalidation between
        // the request for the page and its completion.
        auto pending = pager->getMore();
        m_fx->facade()->invalidateChatStateProviders();
        QVERIFY(run(std::move(pending)).isEmpty());
        QVERIFY2(getMoreErrors().isEmpty(), qPrintable(getMoreErrors().join(u'\n')));
        // Looks the controller up again, so this checks the new one: the late page must not have
        // leaked into it.
        QVERIFY(controller(u"C"_s)->isEmpty());
    }
};

#include "tst_sm_history.moc"

} // namespace QL_FILE_SCOPE

// Stands outside the namespace because the macro defines main(). The guiless form creates a
// QCoreApplication, which gives the asynchronous calls an event loop without needing a display.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestHistory)
