// The chat wire records written and read string-exactly: message records, receipts, typing, the push
// payload, the away metadata, the getters on received messages and timetokens.

#include "../rest_api/record_test_util.h"
#include "kernel/errors.h"
#include "ql_secure_messaging/models/ql_base_message.h"
#include "ql_secure_messaging/models/ql_conversation.h"
#include "ql_secure_messaging/models/ql_pubnub_message.h"
#include "ql_secure_messaging/models/ql_push_payload.h"

#include <QRegularExpression>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::sm;
using ql::test::j;
using ql::test::sq;
using ql::test::text;

// Holds each record to the exact bytes of its JSON, so member order and the difference between a
// null and an absent member count as much as the values. The slots are independent and share no
// state. A slot with a twin ending in `_data` runs once per row of that twin's table. Expected
// JSON is written with single quotes and turned into real JSON by `sq`, or parsed as well by `j`.
// Records that can be read are also fed back through `fromJson`, and the received-message getters
// are tried on odd input, where they answer with nothing instead of throwing.
class TestWireRecords : public QObject {
    Q_OBJECT

private slots:
    // An unset `content` is still written, as null, while the other optional members are left out
    // when unset. A contact id made only of digits goes out as a number if that loses nothing,
    // otherwise as text.
    void messageRecordsAreWrittenExactly_data()
    {
        QTest::addColumn<QLPubNubMessage>("message");
        QTest::addColumn<QByteArray>("expected");

        QLPubNubMessage away = QLPubNubMessage::away(u"1042"_s, u"Back at 3"_s, true);
        away.id = u"m-1"_s;
        QTest::newRow("away: content null, no from_os") << away
                                                        << sq("{'id':'m-1','contactId':1042,'type':'AWAY_MESSAGE','content':null,"
                                                              "'away_message':'Back at 3','away_enabled':true}");
        // No text drops `away_message` entirely, but `away_enabled` stays: false is a set value,
        // not a missing one.
        QLPubNubMessage awayCleared = QLPubNubMessage::away(u"1042"_s, std::nullopt, false);
        awayCleared.id = u"m-2"_s;
        QTest::newRow("away without text")
            << awayCleared << sq("{'id':'m-2','contactId':1042,'type':'AWAY_MESSAGE','content':null,'away_enabled':false}");

        QLPubNubMessage textFromA17 = QLPubNubMessage::text(u"A17"_s, u"hi"_s);
        textFromA17.id = u"m-3"_s;
        QTest::newRow("letters-and-digits contact id stays text")
            << textFromA17 << sq("{'id':'m-3','contactId':'A17','type':'TEXT','from_os':'macos','content':'hi'}");
        // As a number "007" would become 7 and read back as a different contact, so the zeros
        // force the text form.
        QLPubNubMessage leadingZero = textFromA17;
        leadingZero.contactId = u"007"_s;
        QTest::newRow("leading zero stays text")
            << leadingZero << sq("{'id':'m-3','contactId':'007','type':'TEXT','from_os':'macos','content':'hi'}");

        // Filled in by hand instead of through `text()`, so `fromOs` stays unset and no `from_os`
        // is expected; the id "5" is written as the number 5.
        QLPubNubMessage join;
        join.id = u"m-4"_s;
        join.contactId = u"5"_s;
        join.type = QLPubNubMessageType::join;
        QTest::newRow("unset content written as null") << join << sq("{'id':'m-4','contactId':5,'type':'JOIN','content':null}");

        // Copied from `join`, so the id `m-4` and contact 5 carry over. With every optional member
        // set, this row fixes the complete order, including the hyphen in `mime-type` among
        // otherwise camel-case or underscored names.
        QLPubNubMessage every = join;
        every.type = QLPubNubMessageType::chatInvitation;
        every.fromOs = u"web"_s;
        every.content = u"c"_s;
        every.preview = u"p"_s;
        every.attachmentReady = false;
        every.attachmentID = u"a"_s;
        every.mimeType = u"image/png"_s;
        every.newName = u"new"_s;
        every.oldName = u"old"_s;
        every.awayMessage = u"away"_s;
        every.awayEnabled = true;
        every.contextString = u"ctx"_s;
        every.invitedIds = QList<qint64> {1, 2};
        // An empty list counts as set and is written as `[]`; only an unset list is left out.
        every.newToChatIds = QList<qint64> {};
        QTest::newRow("every member in order")
            << every
            << sq("{'id':'m-4','contactId':5,'type':'CHAT_INVITATION','from_os':'web','content':'c','preview':'p',"
                  "'attachmentReady':false,'attachmentID':'a','mime-type':'image/png','newName':'new',"
                  "'oldName':'old','away_message':'away','away_enabled':true,'contextString':'ctx',"
                  "'invitedIds':[1,2],'newToChatIds':[]}");
    }

    void messageRecordsAreWrittenExactly()
    {
        QFETCH(QLPubNubMessage, message);
        QFETCH(QByteArray, expected);
        QCOMPARE(text(message.toJson()), expected);
        // The way back must give an equal record: the number 1042 becomes the text "1042" again,
        // and absent members become unset again.
        QCOMPARE(QLPubNubMessage::fromJson(message.toJson()), message);
    }

    // Two records with the same sender and text must still differ by id, since receipts name
    // messages by id alone.
    void ownTextRecordHasANewUuid()
    {
        const QLPubNubMessage a = QLPubNubMessage::text(u"1042"_s, u"hello"_s);
        const QLPubNubMessage b = QLPubNubMessage::text(u"1042"_s, u"hello"_s);
        // Version 4 form in lower case without braces: the third group starts with 4, the fourth
        // with 8, 9, a or b.
        static const QRegularExpression uuid(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
        QVERIFY2(uuid.match(a.id).hasMatch(), qPrintable(a.id));
        QVERIFY(a.id != b.id);
        // The id is random, so the expected bytes are built around the one just generated.
        QCOMPARE(text(a.toJson()), "{\"id\":\"" + a.id.toUtf8()
                                       + "\",\"contactId\":1042,\"type\":\"TEXT\",\"from_os\":\"macos\",\"content\":\"hello\"}");
    }

    // `written` is what comes out when the record read from `json` is written again, so it shows
    // what reading keeps, drops or normalises.
    void messageRecordsAreRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("written");

        // Reading adds no `from_os`; a record that came without one is written without one.
        QTest::newRow("integer contact id reads as text") << sq("{'id':'x','contactId':1042,'type':'TEXT','content':'a'}")
                                                          << sq("{'id':'x','contactId':1042,'type':'TEXT','content':'a'}");
        // Both nulls read as unset, yet only `content` returns as null on writing, because
        // `preview` is omitted when unset.
        QTest::newRow("unknown members ignored, null members absent")
            << sq("{'extra':{'a':1},'id':'x','contactId':'A1','type':'LEAVE','preview':null,'content':null}")
            << sq("{'id':'x','contactId':'A1','type':'LEAVE','content':null}");
        // Truncation goes toward zero, so -2.5 becomes -2, not -3. The input has no `content`, and
        // the output gains it as null.
        QTest::newRow("list elements truncated to integers")
            << sq("{'id':'x','contactId':1,'type':'CHAT_INVITATION','newToChatIds':[5.9,-2.5,7]}")
            << sq("{'id':'x','contactId':1,'type':'CHAT_INVITATION','content':null,'newToChatIds':[5,-2,7]}");
    }

    void messageRecordsAreRead()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, written);
        QCOMPARE(text(QLPubNubMessage::fromJson(ql::json::parse(json)).toJson()), written);
    }

    // Each row breaks one rule in JSON that is itself well formed, so the failure comes from
    // reading the record, not from parsing the text.
    void badMessageRecordsFail_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("unknown type") << sq("{'id':'x','contactId':1,'type':'SHOUT'}");
        // The wire text is `AWAY_MESSAGE`; the shorter form must not be accepted as an alias.
        QTest::newRow("type AWAY is not a wire value") << sq("{'id':'x','contactId':1,'type':'AWAY'}");
        QTest::newRow("no id") << sq("{'contactId':1,'type':'TEXT'}");
        QTest::newRow("id not text") << sq("{'id':7,'contactId':1,'type':'TEXT'}");
        // A contact id is not truncated the way list elements are: 1.5 is refused, where 5.9 in
        // `newToChatIds` becomes 5.
        QTest::newRow("contact id a real") << sq("{'id':'x','contactId':1.5,'type':'TEXT'}");
        QTest::newRow("contact id a bool") << sq("{'id':'x','contactId':true,'type':'TEXT'}");
        QTest::newRow("content a number") << sq("{'id':'x','contactId':1,'type':'TEXT','content':5}");
        QTest::newRow("away_enabled a text") << sq("{'id':'x','contactId':1,'type':'TEXT','away_enabled':'yes'}");
        // Id lists take numbers only; the text '1' is not converted, even though a contact id may
        // come as either.
        QTest::newRow("ids not numbers") << sq("{'id':'x','contactId':1,'type':'TEXT','invitedIds':['1']}");
        QTest::newRow("not an object") << sq("[1]");
    }

    void badMessageRecordsFail()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(ql::Error, QLPubNubMessage::fromJson(ql::json::parse(json)));
    }

    // Matching is exact and case-sensitive. Types and receipts are upper case and states lower
    // case, so "text" and "ERROR" fail, as does the shortened "READ".
    void enumsBothWays()
    {
        QCOMPARE(wireValue(QLPubNubMessageType::chatInvitation), u"CHAT_INVITATION"_s);
        QCOMPARE(messageTypeFromWire(u"NAME_CHANGE"_s), QLPubNubMessageType::nameChange);
        QCOMPARE(wireValue(QLPubNubReceiptType::downloaded), u"DOWNLOAD_RECEIPT"_s);
        QCOMPARE(receiptTypeFromWire(u"READ_RECEIPT"_s), QLPubNubReceiptType::read);
        QCOMPARE(wireValue(QLPubNubMessageState::delivered), u"delivered"_s);
        QCOMPARE(messageStateFromWire(u"seen"_s), QLPubNubMessageState::seen);
        // `enumText` gives the qualified name of the enumerator, which is not the text sent on the
        // wire.
        QCOMPARE(ql::json::enumText(QLPubNubMessageType::time), u"QLPubNubMessageType.time"_s);
        QVERIFY_THROWS_EXCEPTION(ql::ArgumentError, messageTypeFromWire(u"text"_s));
        QVERIFY_THROWS_EXCEPTION(ql::ArgumentError, receiptTypeFromWire(u"READ"_s));
        QVERIFY_THROWS_EXCEPTION(ql::ArgumentError, messageStateFromWire(u"ERROR"_s));
    }

    // The rows sit on the edges of the limit: 750 ids fill one record, 751 spill a single id into
    // a second, and 1600 give 750 + 750 + 100. No ids give no record at all, not one with an empty
    // list.
    void receiptsAreSplitBy750_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("none") << 0 << QList<int> {};
        QTest::newRow("one") << 1 << QList<int> {1};
        QTest::newRow("750") << 750 << QList<int> {750};
        QTest::newRow("751") << 751 << QList<int> {750, 1};
        QTest::newRow("1600") << 1600 << QList<int> {750, 750, 100};
    }

    void receiptsAreSplitBy750()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, sizes);
        QList<QString> ids;
        for (int i = 0; i < count; ++i)
            ids.append(QString::number(i));
        // Each piece repeats the type and contact id, so a receiver can handle it without the
        // others.
        const auto records = QLPubNubReceiptPayload::split(QLPubNubReceiptType::read, u"9"_s, ids);
        QList<int> got;
        QList<QString> joined;
        for (const auto& record : records) {
            got.append(int(record.messageIds.size()));
            joined += record.messageIds;
            QCOMPARE(record.type, QLPubNubReceiptType::read);
            QCOMPARE(record.contactId, u"9"_s);
        }
        QCOMPARE(got, sizes);
        // The ids are distinct and in order, so equality here proves that none is lost, doubled or
        // moved where the list is cut.
        QCOMPARE(joined, ids);
    }

    void receiptAndTypingRecordsAreWrittenExactly()
    {
        const QLPubNubReceiptPayload receipt {QLPubNubReceiptType::downloaded, u"12"_s, {u"a"_s, u"b"_s}};
        QCOMPARE(text(receipt.toJson()), sq("{'type':'DOWNLOAD_RECEIPT','contactId':12,'messageIds':['a','b']}"));
        QCOMPARE(QLPubNubReceiptPayload::fromJson(receipt.toJson()), receipt);
        // The typing record follows the same contact id rule as messages and writes its empty
        // `messageIds` list instead of omitting it.
        QCOMPARE(text(QLTypingPayload {u"A17"_s, true, {}}.toJson()), sq("{'contactId':'A17','typing':true,'messageIds':[]}"));
        // Message ids must be text; a number fails the whole receipt and is not converted.
        QVERIFY_THROWS_EXCEPTION(ql::Error,
                                 QLPubNubReceiptPayload::fromJson(j("{'type':'READ_RECEIPT','contactId':1,'messageIds':[1]}")));
    }

    // Typing records and receipts both arrive on the utility channel, so the members of the
    // payload have to tell them apart.
    void utilityPayloadsAreToldApart_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("kind");
        // `typing` is false here and still wins: what counts is that the member holds a value, not
        // which one.
        QTest::newRow("typing wins over a receipt type")
            << sq("{'contactId':5,'typing':false,'type':'READ_RECEIPT'}") << u"typing"_s;
        QTest::newRow("typing null is no typing record")
            << sq("{'contactId':5,'typing':null,'type':'READ_RECEIPT','messageIds':['m']}") << u"receipt"_s;
        QTest::newRow("download receipt") << sq("{'type':'DOWNLOAD_RECEIPT','contactId':5,'messageIds':[]}") << u"receipt"_s;
        QTest::newRow("other type ignored") << sq("{'type':'TEXT','contactId':5}") << u"none"_s;
        // A bare JSON string has no members, so both checks must simply say no without throwing.
        QTest::newRow("not an object") << sq("\"typing\"") << u"none"_s;
    }

    void utilityPayloadsAreToldApart()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, kind);
        const BaseMessage message {u"ch-utility"_s, ql::json::parse(payload), 1};
        // Typing is asked first, the order that a payload carrying both `typing` and a receipt
        // type depends on.
        const QString got = BaseMessageX::typing(message)          ? u"typing"_s
                            : BaseMessageX::isReceiptType(message) ? u"receipt"_s
                                                                   : u"none"_s;
        QCOMPARE(got, kind);
    }

    void receivedMessageGetters()
    {
        // The title and nonce are expected back exactly as sent, still encoded, while the numeric
        // contact id is handed over as text.
        const BaseMessage message {u"org"_s,
                                   j("{'contactId':1042,'type':'CHAT_INVITATION','title':'dGl0bGU=','nonce':'bm9uY2U=',"
                                     "'contextString':'ibc_7','callerDisplayName':'Ada','ciphertext':5}"),
                                   16000000000000000};
        QCOMPARE(BaseMessageX::contactId(message), u"1042"_s);
        QCOMPARE(BaseMessageX::type(message), u"CHAT_INVITATION"_s);
        QCOMPARE(BaseMessageX::title(message), u"dGl0bGU="_s);
        QCOMPARE(BaseMessageX::nonce(message), u"bm9uY2U="_s);
        QCOMPARE(BaseMessageX::contextString(message), u"ibc_7"_s);
        QCOMPARE(BaseMessageX::callerDisplayName(message), u"Ada"_s);
        QVERIFY(!BaseMessageX::cipherText(message)); // not text
        // This holds although `ciphertext` is the number 5, which `cipherText` has just refused:
        // presence is enough here, whatever the type.
        QVERIFY(BaseMessageX::isEncrypted(message)); // both members present
        QVERIFY(!BaseMessageX::typing(message));
        QVERIFY(!BaseMessageX::receiptPayload(message));

        // A list as contact id yields nothing, where `fromJson` would throw on a bad one.
        // Ciphertext without a nonce does not count as encrypted.
        const BaseMessage odd {u"c"_s, j("{'contactId':[1],'ciphertext':'x'}"), 0};
        QVERIFY(!BaseMessageX::contactId(odd));
        QVERIFY(!BaseMessageX::isEncrypted(odd));
        QVERIFY(!BaseMessageX::type(odd));

        const BaseMessage receipt {u"c-utility"_s, j("{'type':'READ_RECEIPT','contactId':'7','messageIds':['m1','m2']}"), 0};
        QCOMPARE(BaseMessageX::receiptPayload(receipt),
                 (QLPubNubReceiptPayload {QLPubNubReceiptType::read, u"7"_s, {u"m1"_s, u"m2"_s}}));
    }

    // The conversation and sender appear twice, inside the Android `data` and beside `aps`, and
    // both copies must agree. The sender stays text ('1042') here, unlike the contact id of a
    // message record.
    void pushPayloadHasItsExactNesting_data()
    {
        QTest::addColumn<QString>("conversation");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("context string")
            << u"ibc_42"_s << u"1042"_s
            << sq("{'pn_fcm':{'android':{'data':{'conversation':'ibc_42','senderContactId':'1042',"
                  "'push_purpose':'Secure Collaboration','alert':'New Secure Message'},'priority':'high'}},"
                  "'pn_apns':{'aps':{'alert':{'loc-key':'New Secure Message','loc-args':['none']},"
                  "'sound':'IncidentPushTone.wav'},'conversation':'ibc_42','senderContactId':'1042',"
                  "'push_purpose':'Secure Collaboration'},'isQlx':true}");
        // Null strings are written as empty text, so both members are present in either half of
        // the payload.
        QTest::newRow("no context string, no device")
            << QString() << QString()
            << sq("{'pn_fcm':{'android':{'data':{'conversation':'','senderContactId':'',"
                  "'push_purpose':'Secure Collaboration','alert':'New Secure Message'},'priority':'high'}},"
                  "'pn_apns':{'aps':{'alert':{'loc-key':'New Secure Message','loc-args':['none']},"
                  "'sound':'IncidentPushTone.wav'},'conversation':'','senderContactId':'',"
                  "'push_purpose':'Secure Collaboration'},'isQlx':true}");
    }

    void pushPayloadHasItsExactNesting()
    {
        QFETCH(QString, conversation);
        QFETCH(QString, sender);
        QFETCH(QByteArray, expected);
        // The third argument ends up in two places: as the Android `alert` and as the `loc-key` of
        // the Apple alert.
        QCOMPARE(text(QlNotificationPayload::make(conversation, sender, u"New Secure Message"_s).toJson()), expected);
    }

    void awayMetadata()
    {
        // The user id joins region, organization and contact with hyphens. A missing away text is
        // written as null here, whereas a message record leaves the member out, and a contact id
        // of digits stays text.
        const QLAwayMetadata eu = QLAwayMetadata::make(ql::rest::QLRegion::eu, u"123"_s, u"456"_s, std::nullopt, false);
        QCOMPARE(eu.userId, u"eu-123-456"_s);
        QCOMPARE(text(eu.custom.toJson()),
                 sq("{'organization_id':'123','contact_id':'456','away_message':null,'away_enabled':false}"));
        const QLAwayMetadata us = QLAwayMetadata::make(ql::rest::QLRegion::us, u"9"_s, u"A1"_s, u"Out"_s, true);
        QCOMPARE(us.userId, u"us-9-A1"_s);
        QCOMPARE(text(us.custom.toJson()),
                 sq("{'organization_id':'9','contact_id':'A1','away_message':'Out','away_enabled':true}"));
    }

    // A timetoken counts tenths of a microsecond. Microseconds are rounded to the nearest, so
    // ...4566 gives ...457, but `createdAt` drops everything below the millisecond.
    void timetokens_data()
    {
        QTest::addColumn<qint64>("timetoken");
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<qint64>("createdAt");
        QTest::newRow("multiple of 10") << Q_INT64_C(17000000001234560) << Q_INT64_C(1700000000123456)
                                        << Q_INT64_C(1700000000123);
        QTest::newRow("rounded up") << Q_INT64_C(17000000001234566) << Q_INT64_C(1700000000123457) << Q_INT64_C(1700000000123);
        QTest::newRow("rounded down") << Q_INT64_C(17000000001234562) << Q_INT64_C(1700000000123456) << Q_INT64_C(1700000000123);
        // 123999 microseconds would round up to 124 milliseconds; 123 shows that the rest is cut
        // off.
        QTest::newRow("sub-millisecond rest dropped")
            << Q_INT64_C(17000000001239990) << Q_INT64_C(1700000000123999) << Q_INT64_C(1700000000123);
        QTest::newRow("zero") << Q_INT64_C(0) << Q_INT64_C(0) << Q_INT64_C(0);
    }

    void timetokens()
    {
        QFETCH(qint64, timetoken);
        QFETCH(qint64, micros);
        QFETCH(qint64, createdAt);
        QCOMPARE(Timetoken::toMicros(timetoken), micros);
        QCOMPARE(Timetoken::toCreatedAt(timetoken), createdAt);
        QCOMPARE(Timetoken::toDateTime(timetoken).toMSecsSinceEpoch(), createdAt);
        // Starts from the microseconds, not the timetoken: a last digit such as the 6 in ...4566
        // is already rounded away and cannot come back.
        QCOMPARE(Timetoken::toMicros(Timetoken::fromMicros(micros)), micros);
    }

    void timeOfADateTime()
    {
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(Q_INT64_C(1700000000123), Qt::UTC);
        // One millisecond is 10,000 timetoken units, so 1700000000123 gains four zeros. A time in
        // whole milliseconds therefore survives the way back unchanged.
        QCOMPARE(Timetoken::fromDateTime(time), Q_INT64_C(17000000001230000));
        QCOMPARE(Timetoken::toDateTime(Timetoken::fromDateTime(time)), time);
    }

    // Unlike message records, cached conversations write their unset `dto` members as null, so the
    // stored form always has the same members.
    void cacheRecordsKeepTheirMemberOrder()
    {
        QLConversation conversation;
        conversation.dto.channel = u"ch"_s;
        conversation.dto.contextString = u"ibc_77"_s;
        conversation.dto.channelName = u"Fire"_s;
        conversation.symmetricKey = u"a2V5"_s;
        QCOMPARE(text(conversation.toJson()),
                 sq("{'dto':{'channel':'ch','contextString':'ibc_77','channelName':'Fire','chatStatus':null,"
                    "'chatType':'INCIDENT','joinedAt':null,'invitedAt':null,'lastMessageTimestamp':null,'cipher':null,"
                    "'invitedContactIds':[]},'symmetricKey':'a2V5','mutedNotifications':false,'organizationId':'',"
                    "'accountId':'','hasBeenClosed':false}"));
        // The incident id is the context string without its `ibc_` prefix: "ibc_77" gives "77".
        QCOMPARE(conversation.incidentId(), u"77"_s);
        QCOMPARE(conversation.pushChannel(), u"ch-push"_s);
        // The key belongs in the stored JSON but must stay out of `toString`, whose text may end
        // up in a log.
        QVERIFY(!conversation.toString().contains(u"a2V5"_s));
        // The context string is still "ibc_77"; the chat type alone now makes the incident id
        // empty.
        conversation.dto.chatType = ql::rest::QLChatType::directory;
        QCOMPARE(conversation.incidentId(), QString());

        // Only four `dto` members are given; everything absent has to fall back to its default
        // instead of failing the read.
        const QLConversation minimal =
            QLConversation::fromJson(j("{'dto':{'channel':'c','contextString':'x','channelName':'n','chatType':'DIRECTORY'}}"));
        QVERIFY(!minimal.symmetricKey);
        QVERIFY(!minimal.mutedNotifications);
        QCOMPARE(minimal.organizationId, QString());
        QVERIFY(!minimal.hasBeenClosed);

        QLMessage message {QLPubNubMessage::fromJson(j("{'id':'m','contactId':3,'type':'TEXT','content':'secret words'}")),
                           1700000000123, QLPubNubMessageState::error, u"ch"_s};
        QCOMPARE(text(message.toJson()),
                 sq("{'payload':{'id':'m','contactId':3,'type':'TEXT','content':'secret words'},'createdAt':1700000000123,"
                    "'state':'error','channel':'ch'}"));
        // As with the key above, the message text is stored but must not show in the printable
        // form.
        QVERIFY(!message.toString().contains(u"secret words"_s));

        ql::rest::QLOrganizationSettingsDto settings;
        settings.organizationId = 42;
        settings.organizationName = u"North"_s;
        settings.enableSecureChat = true;
        settings.enableChatReceipt = true;
        // The numeric organization id 42 becomes the text '42', and switches never set on the
        // source are written as false, not left out.
        QCOMPARE(text(QLChatOrgSettings::fromOrganizationSettings(settings).toJson()),
                 sq("{'organizationId':'42','organizationName':'North','enableIncidentChat':false,"
                    "'enableDirectoryChat':false,'enableSecureChat':true,'enableVideoChat':false,'enableChatReceipt':true}"));
    }
};

#include "tst_sm_wire_records.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestWireRecords)
