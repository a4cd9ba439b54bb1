/*
 * Checks how the account-related records read and write JSON: defaults for absent keys, derived
 * members, the conversion of ids, dates and regions, and the errors for unfit input. The converter
 * tests are tables: a row names a record, recordReaders() supplies its functions, and the text
 * written or the error thrown is compared. Inputs are kept in single quotes until j() parses them,
 * while expected outputs go through sq() at once because they are compared as compact bytes. The
 * tests share no state, but rows with local times hold only in the time zone UTC+05:30.
 */
#include "record_readers.h"
#include "record_test_util.h"

#include "ql_rest_api/models/database/ql_account.h"
#include "ql_rest_api/models/responses/ql_authorization_dto.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::rest;
using ql::test::j;
using ql::test::sq;
using ql::test::text;

// Runs with TZ=Asia/Kolkata (UTC+05:30), so local and UTC fields differ.

class TestAccountRecords : public QObject {
    Q_OBJECT

private slots:
    // The absent keys must read as the defaults of a fresh QLAccount, and writing must still name
    // them all: the region as 'US', the organisation as an empty text, the rest as null.
    void emptyAccountWritesEveryKey()
    {
        const QLAccount account = QLAccount::fromJson(j("{'authorization': null}"));
        QVERIFY(!account.authorization);
        QVERIFY(!account.id());
        QCOMPARE(account.fullName(), QString());
        QCOMPARE(text(account.toJson()),
                 sq("{'authorization':null,'organizationId':'','region':'US','me':null,'deviceId':null}"));
        QCOMPARE(account, QLAccount {});
    }

    // The ids in the input all differ, so a member that picked the wrong one would show.
    void accountDerivedMembers()
    {
        const QLAccount account = QLAccount::fromJson(
            j("{'authorization': {'clientId': 'c', 'individualAccountId': 'ia-9',"
              "  'accessToken': {'grantDate': '2024-01-01T00:00:00Z', 'expireDate': '2024-01-02T00:00:00Z', 'value': 'tok-a'},"
              "  'refreshToken': {'grantDate': '2024-01-01T00:00:00Z', 'expireDate': '2024-02-01T00:00:00Z', 'value': 'tok-r'}},"
              " 'organizationId': 'org-1', 'region': 'EU',"
              " 'me': {'accountId': 77, 'contactId': 'c-5', 'firstName': 'Ada', 'lastName': 'Lovelace', 'status': 'ACTIVE'},"
              " 'deviceId': 'dev-1'}"));
        // The account's id is the authorization's individualAccountId, not its clientId 'c' and
        // not the accountId 77 of 'me'.
        QCOMPARE(account.id(), u"ia-9"_s);
        QCOMPARE(account.region, QLRegion::eu);
        QCOMPARE(account.fullName(), u"Ada Lovelace"_s);
        QVERIFY(!account.me->isDeviceRegistration());

        // The contact takes its id from contactId and its organisation from the account; members
        // the account has no value for come out empty, unset or, for isActive, true.
        const QLContact contact = account.asContact();
        QCOMPARE(contact.dto.id, u"c-5"_s);
        QCOMPARE(contact.dto.fullName(), u"Ada Lovelace"_s);
        QVERIFY(contact.dto.groupsName.isEmpty());
        QVERIFY(!contact.dto.smUser);
        QCOMPARE(contact.organizationId, u"org-1"_s);
        QVERIFY(contact.isActive);
        QVERIFY(!contact.awayMessage);
        QVERIFY(!contact.awayEnabled);

        // Equality after a write and a read shows that no compared member is lost on the way.
        // Equal accounts must also hash alike, or lookups in a QHash or QSet would miss them.
        QCOMPARE(QLAccount::fromJson(account.toJson()), account);
        QCOMPARE(qHash(QLAccount::fromJson(account.toJson())), qHash(account));

        // Without 'me' the conversion must still work and leave the texts empty.
        const QLContact nobody = QLAccount {}.asContact();
        QCOMPARE(nobody.dto.id, QString());
        QCOMPARE(nobody.dto.firstName, QString());
    }

    // Each converter through a record member: what is read, and what is written back.
    void converters_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");

        // The part shared by the id rows. It stays in single quotes because converters() hands the
        // whole input to j().
        const QByteArray me = "'firstName': 'A', 'lastName': 'B', 'status': 'S'";
        // 42 is held as text and written as a number again, while 'x7' has no number form and
        // keeps its quotes. The absent registeredType is written as an empty text.
        QTest::newRow("id integer to text and back")
            << u"QLMyContactDto"_s << "{'accountId': 42, 'contactId': 'x7', " + me + "}"
            << sq("{'accountId':42,'contactId':'x7','firstName':'A','lastName':'B','status':'S','registeredType':''}");
        // '-12' comes back as the number -12, but '007' must stay text, since writing 7 would lose
        // the zeros.
        QTest::newRow("id text that is not an integer stays text")
            << u"QLMyContactDto"_s << "{'accountId': '007', 'contactId': '-12', " + me + ", 'registeredType': 'Auto'}"
            << sq("{'accountId':'007','contactId':-12,'firstName':'A','lastName':'B','status':'S','registeredType':'Auto'}");
        // Digits past the milliseconds are cut, not rounded: rounding 23:59:59.999999 would move
        // the date to the next day.
        QTest::newRow("ISO text with microseconds and Z")
            << u"QLTokenDto"_s
            << QByteArray("{'grantDate': '2024-05-06T07:08:09.123456Z', 'expireDate': '2024-05-06T23:59:59.999999Z', "
                          "'value': 'v'}")
            << sq("{'grantDate':'2024-05-06T07:08:09.123Z','expireDate':'2024-05-06T23:59:59.999Z','value':'v'}");
        // A text without a zone is written with the same clock fields and a Z added, without a
        // shift by 05:30. A text with an offset is turned into UTC: 07:08:09 at +02:00 becomes
        // 05:08:09.
        QTest::newRow("ISO text without zone keeps its local fields")
            << u"QLTokenDto"_s
            << QByteArray("{'grantDate': '2024-05-06T07:08:09', 'expireDate': '2024-05-06T07:08:09+02:00', "
                          "'value': 'v'}")
            << sq("{'grantDate':'2024-05-06T07:08:09.000Z','expireDate':'2024-05-06T05:08:09.000Z','value':'v'}");
        // 1500 ms after the epoch is 00:00:01.500 UTC, or 05:30:01.500 local time, and those local
        // fields are what gets written, again with a Z. In another time zone this row would fail.
        QTest::newRow("epoch milliseconds read as local time")
            << u"QLContactPageDto"_s << QByteArray("{'pageSize': 1, 'totalPageCount': 1, 'pageNo': 0, 'resultTimestamp': 1500}")
            << sq("{'active':[],'inactive':[],'pageSize':1,'totalPageCount':1,'pageNo':0,"
                  "'resultTimestamp':'1970-01-01T05:30:01.500Z'}");
        // Unlike resultTimestamp above, readAt is written back as the integer it was read from, so
        // the time zone plays no part.
        QTest::newRow("epoch milliseconds written as an integer")
            << u"QLNotificationState"_s << QByteArray("{'readAt': 1709633472123}")
            << sq("{'id':null,'messageId':null,'read':null,'shared':null,'confirmed':null,"
                  "'readAt':1709633472123,'active':null}");
        // The bound is 100,000,000 days of 86,400,000 ms each, counted from the epoch. Both bounds
        // are still accepted; the failure rows below step one millisecond past them.
        QTest::newRow("epoch milliseconds at the upper bound")
            << u"QLNotificationState"_s << QByteArray("{'readAt': 8640000000000000}")
            << sq("{'id':null,'messageId':null,'read':null,'shared':null,'confirmed':null,"
                  "'readAt':8640000000000000,'active':null}");
        QTest::newRow("epoch milliseconds at the lower bound")
            << u"QLNotificationState"_s << QByteArray("{'readAt': -8640000000000000}")
            << sq("{'id':null,'messageId':null,'read':null,'shared':null,'confirmed':null,"
                  "'readAt':-8640000000000000,'active':null}");
    }

    void converters()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        // The const map's operator[] returns a copy, which the reference keeps alive to the end of
        // the function. A misspelt record name in a row ends in std::bad_function_call.
        const auto& reader = ql::test::recordReaders()[record];
        QCOMPARE(text(reader.readAndWrite(j(input.constData()))), output);
    }

    // The failure column is the start of the text that failureOf gives, so a row may name just the
    // error type or go on into the message.
    void converterFailures_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("failure");

        QTest::newRow("Boolean where a date is required")
            << u"QLTokenDto"_s << QByteArray("{'grantDate': true, 'expireDate': '2024-01-01', 'value': 'v'}") << u"TypeError: "_s;
        // The token's dates accept text alone, whereas QLContactPageDto also takes integer
        // milliseconds.
        QTest::newRow("integer where an ISO-only date is required")
            << u"QLTokenDto"_s << QByteArray("{'grantDate': 5, 'expireDate': '2024-01-01', 'value': 'v'}") << u"TypeError: "_s;
        QTest::newRow("null date") << u"QLContactPageDto"_s
                                   << QByteArray("{'pageSize': 1, 'totalPageCount': 1, 'pageNo': 0, 'resultTimestamp': null}")
                                   << u"TypeError: "_s;
        QTest::newRow("unreadable date text")
            << u"QLTokenDto"_s << QByteArray("{'grantDate': 'yesterday', 'expireDate': '2024-01-01', 'value': 'v'}")
            << u"FormatException: "_s;
        QTest::newRow("real where epoch milliseconds are required")
            << u"QLNotificationState"_s << QByteArray("{'readAt': 12.5}") << u"TypeError: "_s;
        // failureOf names RangeError ahead of ArgumentError, so this prefix tells a date out of
        // range from an unknown region.
        QTest::newRow("epoch milliseconds past the upper bound")
            << u"QLNotificationState"_s << QByteArray("{'readAt': 8640000000000001}") << u"RangeError: "_s;
        QTest::newRow("epoch milliseconds past the lower bound")
            << u"QLNotificationState"_s << QByteArray("{'readAt': -8640000000000001}") << u"RangeError: "_s;
        QTest::newRow("real where a text or epoch milliseconds is required")
            << u"QLContactPageDto"_s << QByteArray("{'pageSize': 1, 'totalPageCount': 1, 'pageNo': 0, 'resultTimestamp': 1500.5}")
            << u"TypeError: Invalid type double"_s;
        QTest::newRow("Boolean id") << u"QLContactDto"_s << QByteArray("{'id': false, 'firstName': 'A', 'lastName': 'B'}")
                                    << u"TypeError: "_s;
        // An unknown region text is an ArgumentError, but a missing region, as in the next row, is
        // a TypeError: there is no text to look up.
        QTest::newRow("region other than US and EU")
            << u"QLCompanyCodeDto"_s << QByteArray("{'region': 'APAC', 'organizationId': 'o', 'organizationCode': 'c'}")
            << u"ArgumentError: "_s;
        QTest::newRow("organisation-code reply without region")
            << u"QLCompanyCodeDto"_s << QByteArray("{'organizationId': 'o', 'organizationCode': 'c'}") << u"TypeError: "_s;
        // Region names are matched by case: 'EU' is read elsewhere in these tests, 'eu' is
        // refused.
        QTest::newRow("account region in lower case") << u"QLAccount"_s << QByteArray("{'region': 'eu'}") << u"ArgumentError: "_s;
    }

    void converterFailures()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, input);
        QFETCH(QString, failure);
        const auto& reader = ql::test::recordReaders()[record];
        const QString thrown = ql::test::failureOf([&] { reader.readAndWrite(j(input.constData())); });
        // When nothing is thrown, failureOf gives "none", which matches no prefix in the table, so
        // a read that wrongly succeeds fails here.
        QVERIFY2(thrown.startsWith(failure), qPrintable(thrown));
    }

    // The table checks little beyond the error type; here the message must also name the offending
    // type or value and, for a region, the values that would be accepted.
    void failureMessagesNameTheProblem()
    {
        const auto& token = ql::test::recordReaders()[u"QLTokenDto"_s];
        const QString thrown =
            ql::test::failureOf([&] { token.readAndWrite(j("{'grantDate': true, 'expireDate': '2024-01-01', 'value': 'v'}")); });
        QVERIFY2(thrown.contains(u"Invalid type bool"_s), qPrintable(thrown));

        const auto& company = ql::test::recordReaders()[u"QLCompanyCodeDto"_s];
        const QString region = ql::test::failureOf(
            [&] { company.readAndWrite(j("{'region': 'APAC', 'organizationId': 'o', 'organizationCode': 'c'}")); });
        QVERIFY2(region.contains(u"APAC"_s) && region.contains(u"US"_s) && region.contains(u"EU"_s), qPrintable(region));
    }

    // An absent isEnabled reads as false, and the absent colour and logo are written as null
    // rather than left out.
    void companyCodeDefaults()
    {
        const auto code = QLCompanyCodeDto::fromJson(j("{'region': 'EU', 'organizationId': 'o', 'organizationCode': 'c'}"));
        QCOMPARE(code.region, QLRegion::eu);
        QVERIFY(!code.isEnabled);
        QCOMPARE(text(code.toJson()), sq("{'region':'EU','organizationId':'o','organizationCode':'c','isEnabled':false,"
                                         "'companyBaseColor':null,'companyLogoPath':null}"));
    }

    // Just the exact text 'Auto' marks a device registration; another case, another text or null
    // does not.
    void deviceRegistration_data()
    {
        QTest::addColumn<QByteArray>("registeredType");
        QTest::addColumn<bool>("byDevice");
        QTest::newRow("Auto") << "'Auto'"_ba << true;
        QTest::newRow("other case") << "'auto'"_ba << false;
        QTest::newRow("another kind") << "'Manual'"_ba << false;
        QTest::newRow("null") << "null"_ba << false;
    }

    void deviceRegistration()
    {
        QFETCH(QByteArray, registeredType);
        QFETCH(bool, byDevice);
        // The column holds raw JSON with its own quotes, which lets the null row insert a real
        // null instead of the text 'null'.
        const QByteArray json = "{'accountId': 1, 'contactId': 2, 'firstName': 'A', 'lastName': 'B', 'status': 'S',"
                                " 'registeredType': "
                                + registeredType + "}";
        QCOMPARE(QLMyContactDto::fromJson(j(json.constData())).isDeviceRegistration(), byDevice);
    }

    void logoutTextForm()
    {
        QCOMPARE(QLLogoutDto::fromJson(j("{'individualAccountId': 'ia-1'}")).toString(),
                 u"QLLogoutDto(individualAccountId: ia-1)"_s);
    }
};

#include "tst_account_records.moc"

} // namespace QL_FILE_SCOPE

// Runs with a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestAccountRecords)
