/*
 * Checks that a damaged JSON record is refused as a whole and that secrets stay out of the text
 * forms of records. Both tests are driven by tables and look up a record's reader by its type name
 * in recordReaders(). The failure test loads a good record, proves that it reads, damages it at
 * one JSON pointer and compares the start of the failure text with the expected kind. The masking
 * test marks its secret values with a prefix and searches the shown text for it. Rows share no
 * changed state, since each run parses its own JSON.
 */
#include "record_readers.h"
#include "record_test_util.h"

#include <nlohmann/json.hpp>

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::json::Json;
using ql::test::j;

namespace {

// The ending decides how the text is taken: "incident_detail.json" names a fixture to load, while
// the chat constant, which ends in a brace, is itself the record in single-quoted JSON.
Json base(const QByteArray& source)
{
    if (source.endsWith(".json"))
        return ql::json::parse(ql::test::fixture(source.constData()));
    return j(source.constData());
}

const QByteArray settings = "organization_settings_full.json";
const QByteArray incident = "incident_detail.json";
const QByteArray chat = "{'channel': 'c', 'contextString': 'x', 'channelName': 'n', 'chatType': 'INCIDENT'}";

} // namespace

class TestRecordFailures : public QObject {
    Q_OBJECT

private slots:
    // Each case changes one value of a record that reads, and the whole read must fail.
    void wholeReadFails_data()
    {
        // Each row streams its five values in this order and with exactly these types. A bare
        // literal would reach Qt Test as a QString, so literals for the QByteArray columns need
        // the _ba suffix.
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("pointer");
        QTest::addColumn<QByteArray>("value"); // single-quoted JSON, or empty to remove the member
        QTest::addColumn<QString>("failure");

        const QString tree = u"QLOrganizationSettingsDto"_s;
        const QString detail = u"QLIncidentDetailDto"_s;
        const QByteArray button = "/organizationSafetySetting/accountSafetySettings/0/customButtons/2";
        // Pointers are built up in steps: form + "/id" is the id of the template in the first
        // action of the third custom button, under the first account's safety settings.
        const QByteArray form = button + "/actions/0/incidentTemplate";
        const QByteArray reply = "/messages/0/replies/0";

        // Text that looks like the right value is still refused, here digits in quotes; the rows
        // with 'true', '12' and '10' ask the same of a switch, a radius and a file length.
        QTest::newRow("organizationId as text") << tree << settings << "/organizationId"_ba
                                                << "'90210'"_ba << u"TypeError"_s;
        QTest::newRow("organizationName missing") << tree << settings << "/organizationName"_ba
                                                  << ""_ba << u"TypeError"_s;
        QTest::newRow("switch as the text true") << tree << settings << "/enableSecureChat"_ba
                                                 << "'true'"_ba << u"TypeError"_s;
        QTest::newRow("form item without name") << tree << settings << form + "/formItems/1/name"
                                                << ""_ba << u"TypeError"_s;
        QTest::newRow("template without id") << tree << settings << form + "/id"
                                             << ""_ba << u"TypeError"_s;
        QTest::newRow("default value that is a number") << tree << settings << form + "/formItems/1/defaultValues/0"
                                                        << "3"_ba << u"TypeError"_s;
        // The whole account object is replaced by an empty one, so its id goes together with all
        // its other members.
        QTest::newRow("tracing account without id")
            << tree << settings << "/locationTracingSetting/accountLocationTracingSettings/0"_ba
            << "{}"_ba << u"TypeError"_s;
        QTest::newRow("sub-tree that is a list") << tree << settings << "/passcodeSetting"_ba
                                                 << "[]"_ba << u"TypeError"_s;
        QTest::newRow("radius as text") << tree << settings << "/locationTracingSetting/geofences/1/circle/radius"_ba
                                        << "'12'"_ba << u"TypeError"_s;

        QTest::newRow("belongTo without hashAlgorithm") << detail << incident << reply + "/belongTo/hashAlgorithm"
                                                        << ""_ba << u"TypeError"_s;
        QTest::newRow("belongTo with a null member") << detail << incident << reply + "/belongTo/longId"
                                                     << "null"_ba << u"TypeError"_s;
        // The list itself has the right type; the failure has to come from its element.
        QTest::newRow("surveys holding null") << detail << incident << "/messages/0/surveys"_ba
                                              << "[null]"_ba << u"TypeError"_s;
        QTest::newRow("message without title") << detail << incident << "/messages/0/title"_ba
                                               << ""_ba << u"TypeError"_s;
        QTest::newRow("message without createdAt") << detail << incident << "/messages/0/createdAt"_ba
                                                   << ""_ba << u"TypeError"_s;
        QTest::newRow("createdAt as a Boolean") << detail << incident << "/messages/0/createdAt"_ba
                                                << "true"_ba << u"TypeError"_s;
        // The value is text, as a date may be, so the expected failure concerns its content and
        // not its type.
        QTest::newRow("unreadable ISO date") << detail << incident << "/messages/0/lastModifiedDate"_ba
                                             << "'soon'"_ba << u"FormatException"_s;
        // The two lengths have opposite types: the one in metadata must be text and refuses 10,
        // the attachment's own must be a number and refuses '10'.
        QTest::newRow("metadata length as number") << detail << incident << "/messages/0/attachments/0/metadata/length"_ba
                                                   << "10"_ba << u"TypeError"_s;
        QTest::newRow("file length as text") << detail << incident << "/messages/0/attachments/0/length"_ba
                                             << "'10'"_ba << u"TypeError"_s;
        QTest::newRow("messages as an object") << detail << incident << "/messages"_ba
                                               << "{}"_ba << u"TypeError"_s;

        QTest::newRow("chat info without chatType") << u"QLChatInfoDto"_s << chat << "/chatType"_ba
                                                    << ""_ba << u"TypeError"_s;
        // The chat constant has no chatStatus, so this row adds the member instead of changing it,
        // as do the two rows below with theirs.
        QTest::newRow("unknown chat status") << u"QLChatInfoDto"_s << chat << "/chatStatus"_ba
                                             << "'PAUSED'"_ba << u"ArgumentError"_s;
        QTest::newRow("contact ids as an object") << u"QLChatInfoDto"_s << chat << "/invitedContactIds"_ba
                                                  << "{}"_ba << u"TypeError"_s;
        // 1e300 is a valid JSON number but far beyond a 64-bit integer, which ends near 9.2e18, so
        // the expected failure is one of range.
        QTest::newRow("integer far out of range") << u"QLChatInfoDto"_s << chat << "/joinedAt"_ba
                                                  << "1e300"_ba << u"RangeError"_s;
    }

    void wholeReadFails()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, pointer);
        QFETCH(QByteArray, value);
        QFETCH(QString, failure);

        const auto& reader = ql::test::recordReaders()[record];
        Json json = base(source);
        // The untouched record must read first; otherwise the later failure could come from the
        // fixture and prove nothing about the changed value.
        QCOMPARE(ql::test::failureOf([&] { reader.readAndWrite(json); }), u"none"_s);

        const nlohmann::json_pointer<std::string> at(pointer.toStdString());
        // Empty text is not JSON, so it can stand for removal without hiding a real value; a null
        // member is asked for with the text null.
        if (value.isEmpty()) {
            // A pointer that matches nothing is reported here by its text, before operator[] can
            // create missing parents. For "/messages/0/title" the parent is "/messages/0" and the
            // erased key is "title"; erasing by key needs that parent to be an object.
            QVERIFY2(json.contains(at), pointer.constData());
            json[at.parent_pointer()].erase(at.back());
        } else {
            // operator[] with a pointer creates an absent member, which lets a row set an optional
            // one. A misspelled last name would therefore add a key and leave the intended value
            // as it was.
            json[at] = j(value.constData());
        }
        const QString thrown = ql::test::failureOf([&] { reader.readAndWrite(json); });
        // Only the start is compared, so the wording after the kind may change. A read that
        // succeeds yields "none", which matches no expected kind.
        QVERIFY2(thrown.startsWith(failure), qPrintable(thrown));
    }

    // Keys and tokens never show in a text form, however deep they sit.
    void textFormsMaskSecrets_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("json");

        // Every secret value starts with "S-" and the harmless ones never contain it. The
        // differing endings, such as S-pub and S-pub2, tell from the printed text which level
        // leaked.
        const QByteArray keys = "'authKey': 'S-auth', 'channel': 'ch', 'publishKey': 'S-pub', 'subscribeKey': 'S-sub',"
                                " 'devKeySet': {'publishKey': 'S-pub2', 'subscribeKey': 'S-sub2'}";
        const QByteArray cipher = "'cipher': {'nonce': 'n', 'publicKey': 'pk', 'secret': 'S-secret'}";
        // Holds only the dates both tokens share; the account row appends a different 'value' to
        // each, S-access and S-refresh.
        const QByteArray token = "'grantDate': '2024-01-01', 'expireDate': '2024-01-02'";
        QTest::newRow("account") << u"QLAccount"_s
                                 << "{'authorization': {'clientId': 'c', 'individualAccountId': 'i',"
                                    " 'accessToken': {"
                                        + token
                                        + ", 'value': 'S-access'},"
                                          " 'refreshToken': {"
                                        + token + ", 'value': 'S-refresh'}}}";
        QTest::newRow("device registration") << u"QLRegisterChatDeviceDto"_s
                                             << "{'contactId': 1, 'authKey': 'S-device', 'deviceId': 'd',"
                                                " 'description': 'x', "
                                                    + cipher + ", 'pubNub': {" + keys + "}}";
        QTest::newRow("join reply") << u"QLJoinChatDto"_s
                                    << "{'channelName': 'n', 'contextString': 'x', 'chatType': 'VIDEO_CALL', " + cipher
                                           + ", 'contactIds': [1], 'invitedContactIds': [], 'pubNub': {" + keys
                                           + "}, 'symmetricKey': 'S-sym'}";
        QTest::newRow("chat info") << u"QLChatInfoDto"_s
                                   << "{'channel': 'c', 'contextString': 'x', 'channelName': 'n', 'chatType': 'AUDIO_CALL', "
                                          + cipher + "}";
    }

    void textFormsMaskSecrets()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, json);
        const QString shown = ql::test::recordReaders()[record].readAndShow(j(json.constData()));
        QVERIFY2(!shown.contains(u"S-"_s), qPrintable(shown));
        // The mask has to appear as well, or a text form that simply left the secret members out
        // would pass the check above.
        QVERIFY2(shown.contains(u"****"_s), qPrintable(shown));
        QVERIFY2(shown.startsWith(record + u'('), qPrintable(shown));
    }
};

#include "tst_record_failures.moc"

} // namespace QL_FILE_SCOPE

// Stands outside the namespace because the macro defines main(), which must be global; the guiless
// form creates a QCoreApplication and so needs no display.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestRecordFailures)
