// The location settings over a real session: the rows the organisation offers, switches locked by the
// managed configuration, a switch change stored before tracking restarts, and the movement slider
// storing each new sensitivity before the tracker reloads its settings.

#include "settings_screen_fixture.h"

#include "../location/location_fixture.h"
#include "core/http_client/session_providers.h"
#include "core/location/location_switches.h"
#include "core/location/location_tracker.h"
#include "kit/patience.h"
#include "ui/mobile/settings/location_settings.h"

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;
using location::MovementRequired;
using settings::LocationSettingsState;

namespace {

/// Records the tracker's calls; a reload notes the sensitivity stored at that moment.
class RecordingTracker final : public location::ILocationTracker {
public:
    // Notes the call and finishes without suspending, so the list keeps the order in which the
    // calls were made.
    QCoro::Task<void> startBackgroundLocation() override
    {
        calls.append(u"start"_s);
        co_return;
    }
    QCoro::Task<void> stopTracking() override
    {
        calls.append(u"stop"_s);
        co_return;
    }
    // The stored value is read at the moment of the call. If the reload came before the store, the
    // entry would carry the previous sensitivity and the comparison would fail. Without a callback
    // the entry is just the prefix.
    QCoro::Task<void> updateConfig(bool) override
    {
        calls.append(u"updateConfig:"_s + (storedSensitivity ? storedSensitivity() : QString()));
        co_return;
    }
    // Not recorded, so a resume of the app cannot add entries to the exact lists the tests
    // compare.
    QCoro::Task<void> onAppResume() override { co_return; }

    // Filled in by start() once the container exists; the tracker itself has to be made earlier,
    // as it is one of the container's overrides.
    std::function<QString()> storedSensitivity;
    QStringList calls;
};

} // namespace

// Each test builds its own screens through start(), which also replaces m_tracker, so no recorded
// calls carry over from one test or data row to the next.
class TestSettingsLocation : public QObject {
    Q_OBJECT

    std::shared_ptr<RecordingTracker> m_tracker;

    // Signs in first and then applies the organisation's settings, so the caller gets a session in
    // which the offered rows are already decided. The managed JSON must be passed here because the
    // run takes it at construction.
    std::unique_ptr<test::SettingsScreens> start(bool incidentZone, bool autoCheckIn,
                                                 nlohmann::ordered_json managed = nlohmann::ordered_json::object())
    {
        m_tracker = std::make_shared<RecordingTracker>();
        auto screens =
            std::make_unique<test::SettingsScreens>(std::vector<Override> {location::locationTrackerProvider.overrideWithValue(
                                                        std::shared_ptr<location::ILocationTracker>(m_tracker))},
                                                    std::move(managed));
        screens->run.signIn();
        screens->run.setOrgSettings(test::orgSettings(incidentZone, autoCheckIn));
        ProviderContainer* container = &screens->run.container();
        // The callback keeps a plain pointer to the container, while m_tracker lives on after the
        // test's screens are gone. It may therefore be called only as long as the returned object
        // exists.
        m_tracker->storedSensitivity = [container] {
            return container->read(session::keyValueStorageProvider)->getString(location::LocationSensitivityNotifier::kKey);
        };
        return screens;
    }

private slots:
    void rowsFollowTheOrganisation_data()
    {
        QTest::addColumn<bool>("incidentZone");
        QTest::addColumn<bool>("autoCheckIn");
        QTest::addColumn<bool>("slider");
        // The incident zone is on by default, automatic check-in off.
        QTest::newRow("both offered") << true << true << true;
        QTest::newRow("only the incident zone") << true << false << true;
        // Being offered is not enough for the slider: automatic check-in starts off and the
        // incident zone is not offered, so no switch is in use.
        QTest::newRow("only automatic check-in, off") << false << true << false;
        QTest::newRow("nothing offered") << false << false << false;
    }

    void rowsFollowTheOrganisation()
    {
        QFETCH(bool, incidentZone);
        QFETCH(bool, autoCheckIn);
        QFETCH(bool, slider);
        const auto screens = start(incidentZone, autoCheckIn);
        LocationSettingsState page(screens->run.container());
        QCOMPARE(page.incidentZoneShown(), incidentZone);
        QCOMPARE(page.autoCheckInShown(), autoCheckIn);
        QCOMPARE(page.sliderShown(), slider);
    }

    void switchChangeIsStoredThenTrackingRestarts()
    {
        const auto screens = start(true, true);
        LocationSettingsState page(screens->run.container());
        const auto storage = screens->run.container().read(session::keyValueStorageProvider);

        page.setAutoCheckIn(true);
        // The whole list is compared, so a second restart or a start before the stop fails as
        // well. The change runs asynchronously, hence the waiting form.
        QL_TRY_COMPARE(m_tracker->calls, (QStringList {u"stop"_s, u"start"_s}));
        QVERIFY(storage->getBool(location::AutoCheckinEnabled::kKey));
        QVERIFY(page.autoCheckIn());

        // Off again while the incident zone stays on: tracking goes on in incident-zone mode.
        m_tracker->calls.clear();
        page.setAutoCheckIn(false);
        QL_TRY_COMPARE(m_tracker->calls, (QStringList {u"stop"_s, u"start"_s}));
        // The fallback is true, so a missing key would fail here; only a stored false passes.
        QVERIFY(!storage->getBool(location::AutoCheckinEnabled::kKey, true));

        // The incident zone off too: nothing in use, tracking stops and the slider goes.
        m_tracker->calls.clear();
        page.setIncidentZone(false);
        QL_TRY_COMPARE(m_tracker->calls, QStringList {u"stop"_s});
        QVERIFY(!page.sliderShown());
    }

    void enforcedSwitchesAreLocked()
    {
        // One managed entry and its ".Enforced" partner are expected to lock both switches.
        // Automatic check-in is off by default, so its value of true below can only come from this
        // configuration.
        const auto screens =
            start(true, true, json::parse(R"({"locationTrackingOn.Enforced": true, "locationTrackingOn": true})"));
        QVERIFY(screens->show(u"LocationSettingsPage.qml"_s));
        for (const QString& name : {u"autoCheckInSwitch"_s, u"incidentZoneSwitch"_s}) {
            QQuickItem* row = screens->item(name);
            QVERIFY(row && row->isVisible());
            QVERIFY(row->property("enforced").toBool());
            QVERIFY(row->property("value").toBool());
            QVERIFY(test::SettingsScreens::texts(row).contains(u"This setting has been enforced by your organization."_s));
            ql::test::tap(row);
        }
        // Still empty after both taps: a locked switch must not cause a stop, a start or a reload.
        QCOMPARE(m_tracker->calls, QStringList {});
        QQuickItem* slider = screens->item(u"movementSlider"_s);
        // The lock covers the switches only; the member can still choose the sensitivity.
        QVERIFY(slider && slider->isVisible() && slider->isEnabled());
    }

    void sliderReportsNewSensitivitiesOnly_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<QList<double>>("moves");
        QTest::addColumn<QStringList>("reports");
        QTest::newRow("less to more") << int(MovementRequired::less) << QList<double> {0.2, 0.9, 1.0, 1.6, 2.0}
                                      << QStringList {u"standard"_s, u"more"_s};
        // Guards against rounding to the nearest stop: 1.9 would then become 2 and report "more",
        // but no report is expected until the next stop is really reached. Returning to 1.0 is no
        // change either.
        QTest::newRow("dropped where it started")
            << int(MovementRequired::standard) << QList<double> {1.4, 1.9, 1.0} << QStringList {};
        // Starting from standard, 0.8 and 0.0 together give a single "less", and 1.0 then gives
        // "standard". A level left and entered again is reported again.
        QTest::newRow("there and back") << int(MovementRequired::standard) << QList<double> {0.8, 0.0, 1.0}
                                        << QStringList {u"less"_s, u"standard"_s};
    }

    void sliderReportsNewSensitivitiesOnly()
    {
        QFETCH(int, initial);
        QFETCH(QList<double>, moves);
        QFETCH(QStringList, reports);
        settings::MovementRequiredSlider slider {MovementRequired(initial)};
        QStringList reported;
        for (double value : moves) {
            if (const auto sensitivity = slider.move(value))
                reported.append(location::movementRequiredName(*sensitivity));
            // The handle stays at the raw value whether or not a sensitivity was reported; 1.4
            // remains 1.4 and does not snap to 1.
            QCOMPARE(slider.position(), value);
        }
        QCOMPARE(reported, reports);
    }

    void draggingStoresEachSensitivityThenUpdatesTheTracker()
    {
        const auto screens = start(true, false);
        // Stored to the end before the page state is built, so the page starts at 0.0 and the drag
        // below passes through both higher levels.
        test::run(screens->run.container()
                      .notifier(location::locationSensitivityNotifierProvider)
                      ->setSensitivity(MovementRequired::less));
        LocationSettingsState page(screens->run.container());
        QCOMPARE(page.sliderPosition(), 0.0);
        // The moves follow each other without a wait, so "more" can be chosen while "standard" is
        // still being saved. Each reload must see its own value; storing both first would log
        // "updateConfig:more" twice. The values 0.4 and 1.5 add no entry.
        for (double value : {0.4, 1.0, 1.5, 2.0})
            page.sliderMoved(value);
        QL_TRY_COMPARE(m_tracker->calls, (QStringList {u"updateConfig:standard"_s, u"updateConfig:more"_s}));
        QCOMPARE(screens->run.container().read(location::locationSensitivityNotifierProvider), MovementRequired::more);
    }
};

#include "tst_settings_location.moc"

} // namespace QL_FILE_SCOPE

// The macro defines main(), which must be at global scope, so it stands outside the namespace and
// names the class in full.
QTEST_MAIN(QL_FILE_SCOPE::TestSettingsLocation)
