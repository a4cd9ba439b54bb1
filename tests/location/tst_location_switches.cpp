// The location switches over stored and managed values, their sign-out reset, the organisation gates,
// the combined flag with its log lines, the sensitivity, the desktop's permission answers and the udId.

#include "core/location/location_switches.h"
#include "location_fixture.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_logging/log.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::location;
using ql::test::run;

namespace {

// What the box holds before a switch is read. The last one, text, is a string where a boolean
// belongs, which the switches must treat as nothing stored.
enum class Stored { none, yes, no, text };
using Managed = std::optional<QVariant>; // none: unset

// Builds the managed configuration for a run. A boolean stays a JSON boolean and other values go
// in as strings, so "TRUE" reaches the switches as text. Both switches are governed by this one
// key.
nlohmann::ordered_json managedJson(const Managed& on, bool enforced)
{
    // Starts as an empty object, so unset and not enforced gives {} and not null.
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    if (on) {
        if (on->typeId() == QMetaType::Bool)
            values["locationTrackingOn"] = on->toBool();
        else
            values["locationTrackingOn"] = on->toString().toStdString();
    }
    // Written even when no value is set, because enforcement without a value must have no effect
    // and the rows cover that case.
    if (enforced)
        values["locationTrackingOn.Enforced"] = true;
    return values;
}

/// Hands a test a Ref of the container.
const ql::Provider<ql::Ref> refProbe("refProbe", [](ql::Ref& ref) { return ref; });

} // namespace

// Tests work on a run, which brings its own container, and can start another one to see what is
// kept in storage. Values are read through the container's providers and changed through their
// notifiers.
class TestLocationSwitches : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();
    // Holds the current run and the session. Stored values outlive a run but not reset(), which
    // cleanup() calls after each test.
    ql::test::LocationSession m_s;

    // Replaces the run and its container, so fetch c() and storage() anew afterwards and do not
    // keep references from before.
    void startRun(nlohmann::ordered_json managed = nlohmann::ordered_json::object()) { m_s.startRun(std::move(managed)); }

    ql::ProviderContainer& c() { return *m_s.run->container; }
    std::shared_ptr<ql::KeyValueStorage> storage() { return c().read(ql::session::keyValueStorageProvider); }

    // Writes straight to storage, past the switch's notifier, so call it before the switch is
    // first read. For Stored::none it leaves the key absent.
    void store(const QString& key, Stored stored)
    {
        if (stored == Stored::yes || stored == Stored::no)
            run(storage()->putString(key, stored == Stored::yes));
        else if (stored == Stored::text)
            run(storage()->putString(key, u"x"_s));
    }

private slots:
    void initTestCase() { ql::test::initLocationTestCase(m_sink); }

    // Gives each test a run without managed values; tests that need some start a second one. The
    // sink is emptied last, so lines from starting up are not counted.
    void init()
    {
        startRun();
        m_sink->clear();
    }

    void cleanup() { m_s.reset(); }

    // Every combination of stored value, managed value and enforcement, for both switches, then the same
    // after the switch's sign-out reset.
    void switches_data()
    {
        // Four stored states, three managed ones and two for enforcement give 24 rows.
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<Managed>("managed");
        QTest::addColumn<bool>("enforced");
        const QList<std::pair<const char*, Stored>> stored {{"stored none", Stored::none},
                                                            {"stored true", Stored::yes},
                                                            {"stored false", Stored::no},
                                                            {"stored \"x\"", Stored::text}};
        const QList<std::pair<const char*, Managed>> managed {
            {"managed unset", std::nullopt}, {"managed \"TRUE\"", QVariant(u"TRUE"_s)}, {"managed false", QVariant(false)}};
        for (const auto& [storedName, storedValue] : stored)
            for (const auto& [managedName, managedValue] : managed)
                for (bool enforced : {false, true})
                    QTest::addRow("%s, %s, %s", storedName, managedName, enforced ? "enforced" : "not enforced")
                        << storedValue << managedValue << enforced;
    }

    void switches()
    {
        QFETCH(Stored, stored);
        QFETCH(Managed, managed);
        QFETCH(bool, enforced);
        // The managed values are fixed for a run, so a new one is started before anything is
        // stored or read.
        startRun(managedJson(managed, enforced));
        store(AutoCheckinEnabled::kKey, stored);
        store(IncidentZoneEnabled::kKey, stored);

        // "TRUE" counts as true.
        const bool hasManaged = managed.has_value();
        // Any managed value that is not a boolean is taken as true, which holds because "TRUE" is
        // the only text in the rows. Another text, such as "false", would need a change here.
        const bool managedValue = hasManaged && (managed->typeId() != QMetaType::Bool || managed->toBool());
        // Restates the precedence: an enforced managed value, then the stored one, then the
        // managed one as a default, then the built-in default. With true stored and false managed
        // but not enforced, the switch is true at first and false after the reset.
        const auto expected = [&](bool defaultValue, bool afterLogout) {
            if (enforced && hasManaged)
                return managedValue;
            // A stored text falls through to the next source, just as a missing value does.
            if (!afterLogout && (stored == Stored::yes || stored == Stored::no))
                return stored == Stored::yes;
            return hasManaged ? managedValue : defaultValue;
        };
        // The two switches differ only in their built-in default: automatic check-in is off and
        // the incident zone is on.
        QCOMPARE(c().read(autoCheckinEnabledProvider), expected(false, false));
        QCOMPARE(c().read(incidentZoneEnabledProvider), expected(true, false));

        run(c().notifier(autoCheckinEnabledProvider)->logout());
        run(c().notifier(incidentZoneEnabledProvider)->logout());
        QCOMPARE(c().read(autoCheckinEnabledProvider), expected(false, true));
        QCOMPARE(c().read(incidentZoneEnabledProvider), expected(true, true));
        // The reset must remove the key. Storing false instead would hide a managed value that is
        // not enforced, and would turn the incident zone off.
        QVERIFY(!c().read(ql::session::boxProvider)->containsKey(AutoCheckinEnabled::kKey));
        QVERIFY(!c().read(ql::session::boxProvider)->containsKey(IncidentZoneEnabled::kKey));
    }

    // A value the member sets is stored, kept by the next run, and published to what watches it.
    void setEnabledIsStoredAndPublished()
    {
        // The managed value is false and not enforced, so a true read later can only come from
        // what the member stored.
        startRun(managedJson(QVariant(false), false));
        QCOMPARE(c().read(autoCheckinEnabledProvider), false);
        int changes = 0;
        // Held in a variable so that the subscription lasts through the change below.
        auto subscription =
            c().listen(autoCheckinEnabledProvider, [&changes](const std::optional<bool>&, const bool&) { ++changes; });
        run(c().notifier(autoCheckinEnabledProvider)->setEnabled(true));
        // One call for the change and none for the value present when listening began.
        QCOMPARE(changes, 1);
        QCOMPARE(c().read(autoCheckinEnabledProvider), true);
        startRun(managedJson(QVariant(false), false));
        // The new run has a fresh container, so this value was read back from storage.
        QCOMPARE(c().read(autoCheckinEnabledProvider), true);
    }

    // Gates from the organisation settings and the combined flag, with its debug lines.
    void gatesAndCombinedFlag_data()
    {
        // deviceAci is whether the member turns automatic check-in on; usesFeature is the expected
        // combined flag.
        QTest::addColumn<bool>("hasSettings");
        QTest::addColumn<bool>("orgIz");
        QTest::addColumn<bool>("orgAci");
        QTest::addColumn<bool>("deviceAci");
        QTest::addColumn<bool>("usesFeature");

        // The incident zone is on and automatic check-in off by default.
        QTest::newRow("no settings") << false << false << false << false << false;
        QTest::newRow("org enables incident zone") << true << true << false << false << true;
        // A switch turned on by the member has no effect while the organisation allows neither
        // feature.
        QTest::newRow("org enables nothing") << true << false << false << true << false;
        QTest::newRow("auto check-in enabled but off") << true << false << true << false << false;
        QTest::newRow("auto check-in enabled and on") << true << false << true << true << true;
    }

    // The combined flag needs a feature that is on both for the organisation and on the device;
    // one such pair is enough.
    void gatesAndCombinedFlag()
    {
        QFETCH(bool, hasSettings);
        QFETCH(bool, orgIz);
        QFETCH(bool, orgAci);
        QFETCH(bool, deviceAci);
        QFETCH(bool, usesFeature);
        if (hasSettings)
            run(m_s.session->setOrgSettings(ql::test::orgSettings(orgIz, orgAci)));
        if (deviceAci)
            run(c().notifier(autoCheckinEnabledProvider)->setEnabled(true));
        // Setting up may already have logged the same lines, so the sink is emptied to keep only
        // those from the reads below.
        m_sink->clear();
        QCOMPARE(c().read(organizationEnabledIncidentZoneProvider), orgIz);
        QCOMPARE(c().read(organizationEnabledAutoCheckInProvider), orgAci);
        // This gate looks at the organisation alone, so it is true in the row where check-in is
        // enabled but off on the device.
        QCOMPARE(c().read(organizationEnabledBackgroundLocationSettingsProvider), orgIz || orgAci);
        QCOMPARE(c().read(isDeviceUsingBackgroundLocationFeatureProvider), usesFeature);
        // DeviceIZ is true in every row, because no row changes that switch from its default.
        const QString pair = u"DEBUG [BGL]  DeviceIZ=true;OrgIz="_s + (orgIz ? u"true"_s : u"false"_s);
        QVERIFY2(m_sink->lines().contains(pair), qPrintable(m_sink->all()));
        QVERIFY(m_sink->lines().contains(u"DEBUG [BGL]  DeviceACI="_s + (deviceAci ? u"true"_s : u"false"_s) + u";OrgACI="_s
                                         + (orgAci ? u"true"_s : u"false"_s)));
    }

    // The combined flag follows the switches and the organisation settings.
    void combinedFlagFollowsItsInputs()
    {
        // With no organisation settings the flag is off, although the incident zone switch is on
        // by default. Each step below changes one input and reads the same provider again, so a
        // value cached from the step before would fail.
        QCOMPARE(c().read(isDeviceUsingBackgroundLocationFeatureProvider), false);
        run(m_s.session->setOrgSettings(ql::test::orgSettings(true, false)));
        QCOMPARE(c().read(isDeviceUsingBackgroundLocationFeatureProvider), true);
        run(c().notifier(incidentZoneEnabledProvider)->setEnabled(false));
        QCOMPARE(c().read(isDeviceUsingBackgroundLocationFeatureProvider), false);
        // The reset drops the stored false, and the default of true turns the flag on again.
        run(c().notifier(incidentZoneEnabledProvider)->logout());
        QCOMPARE(c().read(isDeviceUsingBackgroundLocationFeatureProvider), true);
    }

    void sensitivity_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<MovementRequired>("value");
        // A null string stands for storing nothing at all, which sensitivity() tells from an empty
        // one with isNull().
        QTest::newRow("nothing stored") << QString() << MovementRequired::standard;
        QTest::newRow("less") << u"less"_s << MovementRequired::less;
        QTest::newRow("more") << u"more"_s << MovementRequired::more;
        // Only the bare names are recognised; with the type's name in front, the value falls back
        // to standard.
        QTest::newRow("unknown name") << u"MovementRequired.more"_s << MovementRequired::standard;
    }

    void sensitivity()
    {
        QFETCH(QString, stored);
        QFETCH(MovementRequired, value);
        if (!stored.isNull())
            run(storage()->putString(LocationSensitivityNotifier::kKey, stored));
        QCOMPARE(c().read(locationSensitivityNotifierProvider), value);
        run(c().notifier(locationSensitivityNotifierProvider)->setSensitivity(MovementRequired::less));
        // Stored under the bare name, the same form the rows above are read from.
        QCOMPARE(storage()->getString(LocationSensitivityNotifier::kKey), u"less"_s);
        QCOMPARE(c().read(locationSensitivityNotifierProvider), MovementRequired::less);
    }

    // On a desktop the permission is always allowed, so the settings never show an error.
    void desktopPermissionAnswers()
    {
        // Both gates and the check-in switch are on, so the missing error below is due to the
        // permission and not to an unused feature.
        run(m_s.session->setOrgSettings(ql::test::orgSettings(true, true)));
        run(c().notifier(autoCheckinEnabledProvider)->setEnabled(true));
        QCOMPARE(run(c().future(isLocationPermissionAlwaysAllowProvider)), true);
        QCOMPARE(run(c().future(isLocationPermissionNotAllowProvider)), false);
        // Keeps only the line that reading the error provider writes, which names the three inputs
        // behind its answer.
        m_sink->clear();
        QCOMPARE(c().read(locationSettingsHasErrorProvider), false);
        QVERIFY2(m_sink->lines().contains(u"DEBUG [locationSettingsHasError?]  backgroundLocationFeatureEnabled=true;"
                                          "isLocationPermissionAlwaysAllow= true; isEnabledByOrg=true"_s),
                 qPrintable(m_sink->all()));
    }

    // The udId is the push client's installation id, kept for the run; a failure is not kept.
    void udId()
    {
        // The failure comes first, so the next successful read shows that it was not remembered.
        m_s.run->push->installationIdFailure = std::make_exception_ptr(ql::Exception("installations offline"));
        QVERIFY_THROWS_EXCEPTION(ql::Exception, run(readUdId(c().read(refProbe))));
        m_s.run->push->installationIdFailure = nullptr;
        QCOMPARE(run(readUdId(c().read(refProbe))), u"fake-installation-id"_s);
        // The client would now give another id, so getting the old one again shows that the first
        // success is kept.
        m_s.run->push->installationId = u"other"_s;
        QCOMPARE(run(readUdId(c().read(refProbe))), u"fake-installation-id"_s);
        // One request failed and one succeeded; the third read made none.
        QCOMPARE(m_s.run->push->installationIdRequests, 2);
    }
};

#include "tst_location_switches.moc"

} // namespace QL_FILE_SCOPE

// Nothing here creates a window, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestLocationSwitches)
