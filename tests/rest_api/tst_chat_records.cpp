/*
 * Checks that the chat and contact records keep their JSON form: what is read, which defaults fill
 * the gaps, what is written back and which input is refused. Most tests parse a short literal with
 * fromJson, look at the typed fields, and compare the text of toJson with the exact expected text,
 * so key order and explicit nulls count as well as values. Literals use single quotes and pass
 * through the helpers j for parsing and sq for expected text. The tests share no state and can run
 * in any order.
 */
#include "record_test_util.h"

#include "ql_rest_api/models/body/ql_chat_bodies.h"
#include "ql_rest_api/models/database/ql_contact.h"
#include "ql_rest_api/models/responses/ql_chat_dto.h"
#include "ql_rest_api/models/responses/ql_paginated_dto.h"

#include <QSet>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::rest;
using ql::test::j;
using ql::test::sq;
using ql::test::text;

class TestChatRecords : public QObject {
    Q_OBJECT

private slots:
    void contactIds()
    {
        // The id is held as text but goes back out in the form it came in: 42 is written as a
        // number, x7 as a string. Keys that are absent here, groupsName and smUser, are written
        // with their defaults.
        const auto contact = QLContactDto::fromJson(j("{'id': 42, 'firstName': 'A', 'lastName': 'B'}"));
        QCOMPARE(contact.id, u"42"_s);
        QCOMPARE(text(contact.toJson()), sq("{'id':42,'firstName':'A','lastName':'B','groupsName':[],'smUser':false}"));
        const auto lettered = QLContactDto::fromJson(j("{'id': 'x7', 'firstName': '', 'lastName': 'B'}"));
        // Eleven characters reach just past the comma after the id, enough to see that the
        // lettered id is still quoted.
        QCOMPARE(text(lettered.toJson()).left(11), sq("{'id':'x7',"));
        // The names are joined with a space even when the first one is empty, so the space stays
        // in front.
        QCOMPARE(lettered.fullName(), u" B"_s);
    }

    void chatInfo()
    {
        const auto chat =
            QLChatInfoDto::fromJson(j("{'channel': 'ch', 'contextString': 'ctx', 'channelName': 'Room', 'chatType': 'DIRECTORY',"
                                      " 'joinedAt': 1.9, 'lastMessageTimestamp': 17096334721234567}"));
        QVERIFY(!chat.chatStatus);
        // A fractional time is cut, not rounded: 1.9 becomes 1, and 1 is what toJson writes below.
        QCOMPARE(chat.joinedAt, 1);
        QVERIFY(chat.invitedContactIds.isEmpty());
        // This timestamp lies above 2^53, where a double can hold just even numbers, and it is
        // odd. A detour through double would change its last digit, so the number has to stay an
        // integer from parsing to writing.
        QVERIFY(chat.lastMessageTimestamp->isInteger());
        QCOMPARE(chat.lastMessageTimestamp->toInteger(), Q_INT64_C(17096334721234567));
        // Fields that were absent are written as explicit nulls and the list of invited contacts
        // as an empty array.
        QCOMPARE(text(chat.toJson()),
                 sq("{'channel':'ch','contextString':'ctx','channelName':'Room','chatStatus':null,'chatType':'DIRECTORY',"
                    "'joinedAt':1,'invitedAt':null,'lastMessageTimestamp':17096334721234567,'cipher':null,"
                    "'invitedContactIds':[]}"));
        // Reading the written form again must treat those nulls like absent keys, or the two
        // records would differ.
        QCOMPARE(QLChatInfoDto::fromJson(chat.toJson()), chat);

        // A record built in code with the remaining fields left out must equal the parsed one, so
        // the defaults of the type and those of the parser have to agree. Equal records must also
        // have equal hashes.
        const QLChatInfoDto built {.channel = u"ch"_s,
                                   .contextString = u"ctx"_s,
                                   .channelName = u"Room"_s,
                                   .chatType = QLChatType::directory,
                                   .joinedAt = 1,
                                   .lastMessageTimestamp = ql::json::Number(Q_INT64_C(17096334721234567))};
        QCOMPARE(built, chat);
        QCOMPARE(qHash(built), qHash(chat));
        // The wire text and the text form are separate: video is VIDEO_CALL on the wire but keeps
        // its enumerator name in enumText.
        QCOMPARE(jsonValue(QLChatType::video), u"VIDEO_CALL"_s);
        QCOMPARE(enumText(QLChatType::audio), u"QLChatType.audio"_s);
        QCOMPARE(enumText(QLChatStatus::opened), u"QLChatStatus.opened"_s);
    }

    // Each chat type and status by its wire text, read and written back, with its text form.
    void wireTexts_data()
    {
        QTest::addColumn<QByteArray>("chatType");
        QTest::addColumn<QByteArray>("chatStatus");
        QTest::addColumn<QString>("typeText");
        QTest::addColumn<QString>("statusText");
        QTest::newRow("incident, open") << "INCIDENT"_ba
                                        << "OPEN"_ba << u"QLChatType.incident"_s << u"QLChatStatus.open"_s;
        QTest::newRow("directory, closed") << "DIRECTORY"_ba
                                           << "CLOSED"_ba << u"QLChatType.directory"_s << u"QLChatStatus.closed"_s;
        QTest::newRow("video, opened") << "VIDEO_CALL"_ba
                                       << "OPENED"_ba << u"QLChatType.video"_s << u"QLChatStatus.opened"_s;
        // An empty status stands for a message without that key, so this row checks the type
        // alone.
        QTest::newRow("audio") << "AUDIO_CALL"_ba << QByteArray() << u"QLChatType.audio"_s << QString();
    }

    void wireTexts()
    {
        QFETCH(QByteArray, chatType);
        QFETCH(QByteArray, chatStatus);
        QFETCH(QString, typeText);
        QFETCH(QString, statusText);
        // Holds the required keys; the type, and the status if the row has one, are added below.
        ql::json::Json json = j("{'channel': 'c', 'contextString': 'x', 'channelName': 'n'}");
        json["chatType"] = chatType.toStdString();
        if (!chatStatus.isEmpty())
            json["chatStatus"] = chatStatus.toStdString();
        const auto chat = QLChatInfoDto::fromJson(json);
        QCOMPARE(enumText(chat.chatType), typeText);
        QCOMPARE(jsonValue(chat.chatType), QString::fromLatin1(chatType));
        QCOMPARE(chat.toJson()["chatType"].get<std::string>(), chatType.toStdString());
        if (!chatStatus.isEmpty()) {
            QCOMPARE(enumText(*chat.chatStatus), statusText);
            QCOMPARE(chat.toJson()["chatStatus"].get<std::string>(), chatStatus.toStdString());
        }
        json["chatType"] = chatType.toLower().toStdString(); // wire texts match exactly
        // The lower-case spelling is refused with an exception and does not fall back to some
        // default type. This comes last because it overwrites the type in the shared JSON value.
        QVERIFY_THROWS_EXCEPTION(ql::ArgumentError, QLChatInfoDto::fromJson(json));
    }

    void unreadIdsCollapse()
    {
        // Repeated ids are dropped while reading and the order of first appearance is kept: a, a,
        // b becomes a, b. A message without the list reads as no unread ids.
        const auto unread = QLUnreadMessageDto::fromJson(j("{'unread': ['a', 'a', 'b'], 'contextString': 'c'}"));
        QCOMPARE(unread.unread.size(), 2);
        QCOMPARE(text(unread.toJson()), sq("{'joinedAt':null,'unread':['a','b'],'contextString':'c'}"));
        QVERIFY(QLUnreadMessageDto::fromJson(j("{'contextString': 'c'}")).unread.isEmpty());
    }

    void receiptsAreEqualByMessageAndContact()
    {
        // The first two receipts differ in their times and in whether the contact id is a number
        // or text, yet count as the same receipt. The third differs in the contact id and is
        // another one.
        const auto a = QLMessageReceiptDto::fromJson(j("{'messageId': 'm', 'contactId': 5, 'readAt': 17096334721234567}"));
        const auto b = QLMessageReceiptDto::fromJson(j("{'messageId': 'm', 'contactId': '5', 'downloadedAt': 1}"));
        const auto c = QLMessageReceiptDto::fromJson(j("{'messageId': 'm', 'contactId': '6'}"));
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(a != c);
        // The set finds duplicates by hash first and equality second, so both must ignore the
        // times; three receipts then leave two entries.
        QCOMPARE(QSet<QLMessageReceiptDto>({a, b, c}).size(), 2);
        QCOMPARE(a.readAt->toInteger(), Q_INT64_C(17096334721234567));
    }

    void storedContact()
    {
        // Just the nested dto is given: the organization comes out empty, the contact active, and
        // the away message unset and switched off.
        const auto contact = QLContact::fromJson(j("{'dto': {'id': '1', 'firstName': 'A', 'lastName': 'B'}}"));
        QCOMPARE(contact.organizationId, QString());
        QVERIFY(contact.isActive);
        QVERIFY(!contact.awayMessage);
        QVERIFY(!contact.awayEnabled);

        // copyWith tells a field that is left out from one that is named with an empty value.
        // Without that difference an away message could be replaced but not removed.
        const QLContact away = contact.copyWith({.organizationId = u"org"_s, .awayMessage = u"Out"_s, .awayEnabled = true});
        QCOMPARE(away.awayMessage, u"Out"_s);
        QCOMPARE(away.copyWith({.awayEnabled = false}).awayMessage, u"Out"_s);           // left out: kept
        QVERIFY(!away.copyWith({.awayMessage = std::optional<QString> {}}).awayMessage); // named empty: cleared
        QCOMPARE(away.copyWith({}).organizationId, u"org"_s);
    }

    void bodies()
    {
        // The repeated contact id 3 is written once, and 3 stays ahead of 1: the ids are made
        // unique, not sorted.
        const QLCreateChatInvite invite {{3, 1, 3}, u"Team"_s, QLChatType::directory, std::nullopt};
        QCOMPARE(text(invite.toJson()),
                 sq("{'contactIds':[3,1],'displayName':'Team','chatType':'DIRECTORY','contextString':null}"));
        // Naming one field leaves the others unset, and they are sent as nulls, not left out.
        const QLPatchChatName rename {.channelName = u"New"_s};
        QCOMPARE(text(rename.toJson()),
                 sq("{'organizationId':null,'channelName':'New','chatType':null,'chatStatus':null,'contextString':null,"
                    "'invitationOnly':null}"));
    }

    void registration()
    {
        // The cipher and the pubNub block are optional, so a registration without them is read and
        // both stay empty.
        const auto bare =
            QLRegisterChatDeviceDto::fromJson(j("{'contactId': 8, 'authKey': 'ak', 'deviceId': 'd', 'description': 'macos-d'}"));
        QVERIFY(!bare.cipher);
        QVERIFY(!bare.pubNub);
        // A pubNub block that is present is parsed in full: with just these four keys the whole
        // registration is refused, not read as if the block were absent.
        QVERIFY_THROWS_EXCEPTION(ql::TypeError,
                                 QLRegisterChatDeviceDto::fromJson(
                                     j("{'contactId': 8, 'authKey': 'ak', 'deviceId': 'd', 'description': 'x',"
                                       " 'pubNub': {'authKey': 'a', 'channel': 'c', 'publishKey': 'p', 'subscribeKey': 's'}}")));
    }

    void pages()
    {
        // The page type knows nothing of its elements; this function is handed in to read each of
        // them.
        const auto reader = &QLChatInfoDto::fromJson;
        const auto empty = QLPaginatedDto<QLChatInfoDto>::fromJson(
            j("{'pageNumber': 0, 'pageSize': 20, 'totalElements': 0, 'totalPages': 0}"), reader);
        // A page without a content key is an empty page, not an error.
        QVERIFY(empty.content.isEmpty());
        QCOMPARE(empty.pageSize, 20);

        // A page number written as 1.0 is accepted as an integer. The figures fit together: 21
        // elements at 20 a page make 2 pages, and page 1, counted from 0, holds the one left over.
        const auto page = QLPaginatedDto<QLChatInfoDto>::fromJson(
            j("{'content': [{'channel': 'c', 'contextString': 'x', 'channelName': 'n', 'chatType': 'INCIDENT'}],"
              " 'pageNumber': 1.0, 'pageSize': 20, 'totalElements': 21, 'totalPages': 2}"),
            reader);
        QCOMPARE(page.content.size(), 1);
        QCOMPARE(page.content[0].chatType, QLChatType::incident);
        QVERIFY(page.toString().startsWith(u"QLPaginatedDto(content: [QLChatInfoDto(channel: c"_s));

        // Unlike content, the counts are required: here totalPages is absent. The two cases below
        // show that one bad element, null or lacking required keys, fails the whole page and is
        // not skipped.
        QVERIFY_THROWS_EXCEPTION(ql::TypeError, QLPaginatedDto<QLChatInfoDto>::fromJson(
                                                    j("{'pageNumber': 0, 'pageSize': 20, 'totalElements': 0}"), reader));
        QVERIFY_THROWS_EXCEPTION(
            ql::TypeError,
            QLPaginatedDto<QLChatInfoDto>::fromJson(
                j("{'content': [null], 'pageNumber': 0, 'pageSize': 20, 'totalElements': 0, 'totalPages': 0}"), reader));
        QVERIFY_THROWS_EXCEPTION(
            ql::TypeError,
            QLPaginatedDto<QLChatInfoDto>::fromJson(
                j("{'content': [{'channel': 'c'}], 'pageNumber': 0, 'pageSize': 20, 'totalElements': 0, 'totalPages': 0}"),
                reader));
    }
};

#include "tst_chat_records.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestChatRecords)
