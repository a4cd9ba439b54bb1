// The device, organisation and alert-sound records, the alert-sound entity and the automatic
// check-in checks on the safety settings.

#include "core/http_client/session_records.h"
#include "data/models/device_models.h"
#include "data_test_util.h"
#include "domain/entities/notification_setting_entity.h"
#include "domain/entities/safety_settings_checks.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::data;
using ql::rest::QLAccountSafetySettings;
using ql::rest::QLAction;
using ql::rest::QLCustomButton;
using ql::test::failureOf;
using ql::test::j;
using ql::test::text;

using OptText = std::optional<QString>;

namespace {

// Builds a button with one action per name, in the given order. An empty optional yields an action
// without a name, and the other fields keep their defaults.
QLCustomButton button(const QList<OptText>& actionNames)
{
    QLCustomButton result;
    for (const OptText& name : actionNames) {
        QLAction action;
        action.name = name;
        result.actions.append(action);
    }
    return result;
}

} // namespace

// Checks the records mainly through their text forms. In the reader tables an expected value of
// "TypeError" means that reading must fail, and any other value is the exact toString() of the
// result.
class TestAccountDataRecords : public QObject {
    Q_OBJECT

private slots:
    void deviceModelIsWrittenInFieldOrderWithNulls()
    {
        const DeviceModel device {u"t-1"_s, std::nullopt, u"FCM"_s};
        // A missing type is written as null and not left out, and the members keep the order
        // token, type, provider.
        QCOMPARE(text(device.toJson()), "{\"token\":\"t-1\",\"type\":null,\"provider\":\"FCM\"}"_ba);
        // The push token never shows in a text form.
        QCOMPARE(device.toString(), u"DeviceModel(token: ****, type: null, provider: FCM)"_s);
        // The round trip compares the real token, which toString() hides.
        QCOMPARE(DeviceModel::fromJson(device.toJson()), device);
    }

    void readers_data()
    {
        // Selects the record type to read; readers() sends anything but "update" and
        // "organisation" to the sound settings.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("read");

        // The unknown member is ignored, not refused.
        QTest::newRow("device update") << u"update"_s << sq("{'id': 'd-1', 'extra': 1}") << u"DeviceUpdateModel(id: d-1)"_s;
        QTest::newRow("device update, null id") << u"update"_s << sq("{'id': null}") << u"DeviceUpdateModel(id: null)"_s;
        // A number is not converted to text, although 7 could be written as an id.
        QTest::newRow("device update, numeric id") << u"update"_s << sq("{'id': 7}") << u"TypeError"_s;
        // The two SSO flags are strings, 'true' and 'false'; a real Boolean is a type error, as
        // the row with the Boolean flag shows.
        QTest::newRow("organisation")
            << u"organisation"_s
            << sq("{'organizationId': '7', 'organizationName': 'North', 'ssoSetting': {'enabledSSO': 'true', "
                  "'idp': 'idp-1', 'useMobileDefaultBrowserSSO': 'false'}}")
            << u"OrganizationModel(organizationId: 7, organizationName: North, ssoSetting: SSOSettingModel("
               "idpDiscoReturnParam: null, enabledSSO: true, idpDiscoReturnURL: null, idp: idp-1, "
               "useMobileDefaultBrowserSSO: false))"_s;
        QTest::newRow("organisation, empty")
            << u"organisation"_s << sq("{}")
            << u"OrganizationModel(organizationId: null, organizationName: null, ssoSetting: null)"_s;
        QTest::newRow("organisation, Boolean flag")
            << u"organisation"_s << sq("{'ssoSetting': {'enabledSSO': true}}") << u"TypeError"_s;
        QTest::newRow("organisation, settings as text") << u"organisation"_s << sq("{'ssoSetting': 'on'}") << u"TypeError"_s;
        // The code accepts any JSON number and drops the fraction: 3.9 becomes 3, not 4.
        QTest::newRow("sounds, real code")
            << u"sounds"_s << sq("{'prioritySound': 'bell', 'nonPrioritySound': null, 'criticalSound': 'siren', 'code': 3.9}")
            << u"NotificationSettingModel(prioritySound: bell, nonPrioritySound: null, criticalSound: siren, code: 3)"_s;
        QTest::newRow("sounds, code as text") << u"sounds"_s << sq("{'code': '3'}") << u"TypeError"_s;
        QTest::newRow("sounds, sound as number") << u"sounds"_s << sq("{'criticalSound': 1}") << u"TypeError"_s;
    }

    void readers()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        QFETCH(QString, read);
        // Parsed outside failureOf(), so a mistake in a row's JSON cannot pass for the expected
        // TypeError.
        const auto value = ql::json::parse(json);
        QString shown;
        const QString failure = failureOf([&] {
            if (kind == u"update"_s)
                shown = DeviceUpdateModel::fromJson(value).toString();
            else if (kind == u"organisation"_s)
                shown = OrganizationModel::fromJson(value).toString();
            else
                shown = NotificationSettingModel::fromJson(value).toString();
        });
        // Just the start is compared, leaving the rest of the message free. If a row that should
        // succeed throws, `shown` stays empty and the comparison below fails.
        if (read == u"TypeError"_s)
            QVERIFY2(failure.startsWith(u"TypeError"_s), qPrintable(failure));
        else
            QCOMPARE(shown, read);
    }

    void valueSemantics()
    {
        // Parsed twice from equal text, so equality and hash must go by content, not by object.
        const auto a = OrganizationModel::fromJson(j("{'organizationId': '7', 'ssoSetting': {'idp': 'x'}}"));
        const auto b = OrganizationModel::fromJson(j("{'organizationId': '7', 'ssoSetting': {'idp': 'x'}}"));
        // Differs from the other two only in the nested idp, so the comparison has to reach into
        // ssoSetting.
        const auto c = OrganizationModel::fromJson(j("{'organizationId': '7', 'ssoSetting': {'idp': 'y'}}"));
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(a != c);
        // Fields absent from the input come back as null, in the nested object too.
        QCOMPARE(text(a.toJson()),
                 sq("{'organizationId':'7','organizationName':null,'ssoSetting':{'idpDiscoReturnParam':null,"
                    "'enabledSSO':null,'idpDiscoReturnURL':null,'idp':'x','useMobileDefaultBrowserSSO':null}}"));
    }

    // The organisation names the session keeps: any JSON number as id, by its integer part.
    void organizationInformation_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("read");
        QTest::newRow("integer id") << sq("{'id': 42, 'name': 'North'}") << u"OrganizationInformation(id: 42, name: North)"_s;
        QTest::newRow("whole real id") << sq("{'id': 42.0, 'name': 'North'}")
                                       << u"OrganizationInformation(id: 42, name: North)"_s;
        // 5.9 is cut to 5, not rounded to 6; the unknown member is skipped and the missing name
        // becomes null.
        QTest::newRow("fractional id") << sq("{'id': 5.9, 'other': [1]}") << u"OrganizationInformation(id: 5, name: null)"_s;
        QTest::newRow("empty") << sq("{}") << u"OrganizationInformation(id: null, name: null)"_s;
        QTest::newRow("nulls") << sq("{'id': null, 'name': null}") << u"OrganizationInformation(id: null, name: null)"_s;
        // Text is refused even when it spells a number.
        QTest::newRow("id as text") << sq("{'id': '42'}") << u"TypeError"_s;
        QTest::newRow("name as number") << sq("{'name': 7}") << u"TypeError"_s;
    }

    void organizationInformation()
    {
        using ql::session::OrganizationInformation;
        QFETCH(QByteArray, json);
        QFETCH(QString, read);
        std::optional<OrganizationInformation> info;
        // Assigned inside the callback, so `info` stays empty if reading throws.
        const QString failure = failureOf([&] { info = OrganizationInformation::fromJson(ql::json::parse(json)); });
        if (read == u"TypeError"_s) {
            QVERIFY2(failure.startsWith(u"TypeError"_s), qPrintable(failure));
            // Needed because `info` holds no value after a failure and is dereferenced below.
            return;
        }
        QCOMPARE(info->toString(), read);
        // Written back with null for an absent field, and read back equal.
        const auto written = info->toJson();
        // Asks whether the members are present, which is true even when their value is null.
        QVERIFY(written.contains("id") && written.contains("name"));
        // Also holds for the fractional id: `info` already has 5, so 5 is written and read back.
        QCOMPARE(OrganizationInformation::fromJson(written), *info);
    }

    void notificationSettingEntity_data()
    {
        QTest::addColumn<QByteArray>("model");
        // The two managed columns are tones given from outside the model; an empty optional means
        // that none is set.
        QTest::addColumn<OptText>("managedPriority");
        QTest::addColumn<OptText>("managedCritical");
        QTest::addColumn<QString>("priority");
        // Optional, unlike priority and critical, because this tone has no fallback.
        QTest::addColumn<OptText>("other");
        QTest::addColumn<QString>("critical");

        const OptText none;
        QTest::newRow("server's tones") << sq("{'prioritySound': 'bell', 'nonPrioritySound': 'chime', 'criticalSound': 'siren'}")
                                        << none << none << u"bell"_s << OptText(u"chime"_s) << u"siren"_s;
        // Managed "horn" beats the server's "bell", and "alarm" beats "siren". The missing
        // non-priority tone stays empty.
        QTest::newRow("managed tones win") << sq("{'prioritySound': 'bell', 'criticalSound': 'siren'}") << OptText(u"horn"_s)
                                           << OptText(u"alarm"_s) << u"horn"_s << none << u"alarm"_s;
        // With neither source, priority and critical become "default", while the non-priority tone
        // remains unset.
        QTest::newRow("neither gives one") << sq("{}") << none << none << u"default"_s << none << u"default"_s;
        // The two tones are resolved separately: a managed critical tone leaves the priority tone
        // at its own fallback.
        QTest::newRow("managed critical only")
            << sq("{'prioritySound': null}") << none << OptText(u"alarm"_s) << u"default"_s << none << u"alarm"_s;
    }

    void notificationSettingEntity()
    {
        QFETCH(QByteArray, model);
        QFETCH(OptText, managedPriority);
        QFETCH(OptText, managedCritical);
        QFETCH(QString, priority);
        QFETCH(OptText, other);
        QFETCH(QString, critical);
        const auto entity = NotificationSettingEntity::fromModel(NotificationSettingModel::fromJson(ql::json::parse(model)),
                                                                 managedPriority, managedCritical);
        // Compares the whole entity, so a tone that ended up in the wrong field fails the row.
        QCOMPARE(entity, (NotificationSettingEntity {priority, other, critical}));
    }

    void autoCheckIn_data()
    {
        QTest::addColumn<QList<QLCustomButton>>("buttons");
        QTest::addColumn<bool>("enabled");

        const OptText autoCheckIn(u"autoCheckIn"_s);
        QTest::newRow("no buttons") << QList<QLCustomButton> {} << false;
        // Includes an action without a name, which has to count as no match.
        QTest::newRow("other actions") << QList {button({OptText(u"checkIn"_s), OptText()})} << false;
        // The name is matched exactly: neither different case nor, in the next row, a trailing
        // blank is accepted.
        QTest::newRow("name differs in case") << QList {button({OptText(u"AutoCheckIn"_s)})} << false;
        QTest::newRow("name with a blank") << QList {button({OptText(u"autoCheckIn "_s)})} << false;
        // The match is the second action, so looking at a button's first action is not enough.
        QTest::newRow("second action of a button") << QList {button({OptText(u"checkIn"_s), autoCheckIn})} << true;
        // The first button has no actions at all, and the search must go on to the next one.
        QTest::newRow("second button") << QList {button({}), button({autoCheckIn})} << true;
    }

    void autoCheckIn()
    {
        QFETCH(QList<QLCustomButton>, buttons);
        QFETCH(bool, enabled);
        QLAccountSafetySettings settings;
        settings.customButtons = buttons;
        // Asks for the whole list; the check on a single button follows and must agree with it.
        QCOMPARE(hasAutoCheckInButton(settings), enabled);
        // Only the last button can carry the action in these rows.
        if (!buttons.isEmpty())
            QCOMPARE(allowsAutoCheckIn(buttons.last()), enabled);
    }

private:
    // Lets the rows write JSON with single quotes, which keeps them readable without escaping.
    static QByteArray sq(const char* singleQuoted) { return ql::test::sq(singleQuoted); }
};

#include "tst_account_data_records.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestAccountDataRecords)
