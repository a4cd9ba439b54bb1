/*
 * Checks that organization settings survive the way from JSON to typed records and back, with
 * defaults, key names, member order, equality and hashes intact. Short single-quoted snippets go
 * through j() to show one rule at a time, while fullTree() supplies a large fixture for the nested
 * parts. Records are mostly compared as values first and then through text(), since the written
 * form shows nulls, empty lists and number formats that a typed comparison can miss. The tests
 * share no state and can run in any order.
 */
#include "record_test_util.h"

#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"

#include <nlohmann/json.hpp>

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::rest;
using ql::json::Json;
using ql::test::j;
using ql::test::text;

namespace {

// Parses the fixture anew on each call, so a test may change the tree it gets without affecting
// another caller.
Json fullTree()
{
    return ql::json::parse(ql::test::fixture("organization_settings_full.json"));
}

} // namespace

class TestSettingsRecords : public QObject {
    Q_OBJECT

private slots:
    void minimalTree()
    {
        // A fractional id is cut, not rounded: 1234.9 becomes 1234.
        const auto settings = QLOrganizationSettingsDto::fromJson(j("{'organizationId': 1234.9, 'organizationName': 'Org'}"));
        QCOMPARE(settings.organizationId, 1234);
        const Json written = settings.toJson();
        // Absent members are still written: 19 switches, 6 nulls, and the id and name given above
        // make 27. A new member in the record changes this sum.
        QCOMPARE(written.size(), size_t(27));
        int switches = 0;
        int nulls = 0;
        for (const auto& [key, value] : written.items()) {
            if (value.is_boolean()) {
                // A switch missing from the input must come out as false, not as null.
                QVERIFY2(!value.get<bool>(), key.c_str());
                ++switches;
            }
            nulls += value.is_null() ? 1 : 0;
        }
        QCOMPARE(switches, 19);
        QCOMPARE(nulls, 6); // five sub-trees and the branded file id
        // Sorted by name, enableChatReceipt would stand before organizationId, so these two checks
        // pass only if the members keep the order in which they are written.
        QCOMPARE(QString::fromStdString(written.begin().key()), u"organizationId"_s);
        QCOMPARE(QString::fromStdString((--written.end()).key()), u"enableChatReceipt"_s);
        // The written tree has explicit nulls and false values where the input had nothing, and
        // both must read as the same record.
        QCOMPARE(QLOrganizationSettingsDto::fromJson(written), settings);
    }

    void fullTreeRoundTrip()
    {
        const auto settings = QLOrganizationSettingsDto::fromJson(fullTree());
        // The trip goes through text and a second parse, so number formats and escaping are tested
        // along with the tree.
        const auto again = QLOrganizationSettingsDto::fromJson(ql::json::parse(text(settings.toJson())));
        QCOMPARE(again, settings);
        QCOMPARE(qHash(again), qHash(settings));
        QCOMPARE(text(again.toJson()), text(settings.toJson()));

        // These references point into settings, and the fixture must contain the sub-trees that
        // are dereferenced here.
        const auto& safety = *settings.organizationSafetySetting;
        const auto& account = safety.accountSafetySettings.at(0);
        QVERIFY(account.useSos && account.activeForSos);
        QCOMPARE(account.customButtons.size(), 4);
        QCOMPARE(account.customButtons[2].actions[0].incidentTemplate->formItems[1].defaultValues,
                 (QList<QString> {u"Lobby"_s, u"Car park"_s}));
        QCOMPARE(settings.locationTracingSetting->geofences->at(0).circle->radius, 150.0);
        QCOMPARE(settings.passcodeSetting->interval, 30);
        const Json written = settings.toJson();
        // A whole radius keeps its decimal part in the text, so it stays a floating-point number
        // for the reader.
        QCOMPARE(text(written["locationTracingSetting"]["geofences"][0]["circle"]["radius"]), "150.0"_ba);
        // The JSON key is spelt useSOS although the field is useSos; keys are compared with their
        // case.
        QVERIFY(written["organizationSafetySetting"]["accountSafetySettings"][0].contains("useSOS"));
        QVERIFY(!written["organizationSafetySetting"]["accountSafetySettings"][0].contains("useSos"));
    }

    void swappedGeofencesAreUnequal()
    {
        Json swapped = fullTree();
        auto& fences = swapped["locationTracingSetting"]["geofences"];
        // The order of geofences is part of equality. The two fences in the fixture must differ,
        // or the swap would change nothing.
        std::swap(fences[0], fences[1]);
        QVERIFY(QLOrganizationSettingsDto::fromJson(swapped) != QLOrganizationSettingsDto::fromJson(fullTree()));
    }

    void subTreeDefaults()
    {
        const auto contact = QLContactTracingSettingsDto::fromJson(Json::object());
        QVERIFY(!contact.enableBlueToothProximity && !contact.anonymousReport);
        // An absent account list is written as an empty list, while the optional members become
        // null. The account list of the location settings below differs: it stays unset.
        QCOMPARE(text(contact.toJson()),
                 "{\"enableBlueToothProximity\":null,\"anonymousReport\":null,\"exposureEventNotification\":null,"
                 "\"exposureEventIncident\":null,\"accountContactTracingSettings\":[]}"_ba);
        const auto location = QLLocationTracingSettingsDto::fromJson(Json::object());
        QVERIFY(!location.geofences && !location.accountLocationTracingSettings);
        QVERIFY(location.toJson()["geofences"].is_null());
        QCOMPARE(QLExposureEventIncidentDto::fromJson(j("{'enabled': true}")).templateId, 0);

        // A null list reads like an absent one and is written back as [].
        const auto safety = QLOrganizationSafetySettings::fromJson(j("{'accountSafetySettings': null}"));
        QCOMPARE(text(safety.toJson()["accountSafetySettings"]), "[]"_ba);
        // The key in the wrong case is ignored, so the switch keeps its default of false.
        QCOMPARE(QLAccountSafetySettings::fromJson(j("{'useSos': true}")).useSos, false);
        // An integer field accepts a number written with a decimal part, here 250.0.
        QCOMPARE(QLFormItem::fromJson(j("{'id': 1, 'name': 'n', 'maxLength': 250.0}")).maxLength, 250);
    }

    void buttons()
    {
        const auto button = QLCustomButton::fromJson(j("{'type': 'SOS'}"));
        QCOMPARE(text(button.toJson()),
                 "{\"id\":null,\"name\":null,\"type\":\"SOS\",\"image\":null,\"actions\":[],\"classic\":false,"
                 "\"frequency\":null,\"subtype\":null}"_ba);
        const auto settings = QLOrganizationSettingsDto::fromJson(fullTree());
        const QLCustomButton& stored = settings.organizationSafetySetting->accountSafetySettings[0].customButtons[3];
        const auto rebuilt = QLCustomButton::fromJson(ql::json::parse(text(stored.toJson())));
        QCOMPARE(rebuilt, stored);
        QCOMPARE(qHash(rebuilt), qHash(stored));

        const QLCustomButton& chaperone = settings.organizationSafetySetting->accountSafetySettings[0].customButtons[1];
        QLCustomButton reordered = chaperone;
        // Only the copy is changed; the order of a button's actions counts in its equality.
        std::swap(reordered.actions[0], reordered.actions[1]);
        QVERIFY(reordered != chaperone);
    }

    void diallingNumber_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<QString>("dialled");
        // The blank after 999 is trimmed, then "+" and the country code go in front: "+" "44"
        // "999".
        QTest::newRow("validated") << "{'countryCode': '44', 'phoneNumber': '999 '}"_ba << u"+44999"_s;
        // An authority number is trimmed too but gets no prefix, so country code 1 does not appear
        // in the result.
        QTest::newRow("authority") << "{'countryCode': '1', 'phoneNumber': ' 911 ', 'authority': true}"_ba << u"911"_s;
        QTest::newRow("ignore validation") << "{'countryCode': '33', 'phoneNumber': '112', 'ignoreValidation': true}"_ba
                                           << u"112"_s;
        // With neither part present the prefix is still added, which leaves a lone "+".
        QTest::newRow("nothing") << "{}"_ba << u"+"_s;
    }

    void diallingNumber()
    {
        QFETCH(QByteArray, number);
        QFETCH(QString, dialled);
        QCOMPARE(QLEmergencyPhoneNumber::fromJson(j(number.constData())).diallingNumber(), dialled);
    }
};

#include "tst_settings_records.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestSettingsRecords)
