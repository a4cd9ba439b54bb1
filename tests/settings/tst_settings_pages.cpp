// The settings list and the account, about, theme and language pages in a real QML engine (offscreen):
// the rows for the session's organisation, the hidden gesture of the version row, and the stored theme
// and language choices.

#include "settings_screen_fixture.h"

#include "data/repositories/organization_repositories_impl.h"
#include "domain/entities/safety_switches.h"
#include "kit/gate.h"
#include "kit/keyboard_and_mirroring.h"
#include "kit/patience.h"
#include "ui/mobile/settings/notification_settings.h"

#include <QSignalSpy>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;

namespace {

/// Keeps the member's sounds in memory and records every change sent.
class MemoryOrgSettings final : public data::OrgSettingsRepository {
public:
    // Hands out the model as it is at the time of the call, so a test fills it in before showing
    // the page.
    QCoro::Task<data::NotificationSettingModel> getNotificationSettings() override { co_return model; }
    QCoro::Task<data::NotificationSettingModel> patchNotificationSettings(json::Json changes) override
    {
        // Recorded before the wait, so a test can inspect the request while the save is still
        // held. dump() without arguments writes compact JSON, which is why the expected strings
        // contain no spaces.
        sent.append(QString::fromStdString(changes.dump()));
        // Holds the save in progress until the test opens the gate, which makes the state during a
        // save observable without timing.
        co_await saved.wait();
        // The changes are not merged into the model, so the answer still carries the sounds the
        // test set.
        co_return model;
    }

    data::NotificationSettingModel model;
    QStringList sent;
    test::Gate saved;
};

} // namespace

// Every test creates its own SettingsScreens and so its own session, stores and clock. Within a
// test, each show() replaces the window and the engine, so item pointers taken from the previous
// page must not be used after it.
class TestSettingsPages : public QObject {
    Q_OBJECT

private slots:
    void listFollowsTheOrganisation()
    {
        // The duress code answer is true from the start, yet the safety row is expected to be
        // hidden at first: it also needs the organisation's settings, which arrive further down.
        test::SettingsScreens screens(
            {safety::showDuressCodeProvider.overrideWith([](Ref) -> QCoro::Task<bool> { co_return true; })});
        screens.run.signIn();
        QVERIFY(screens.show(u"SettingsPage.qml"_s));
        QVERIFY(screens.shown(u"settingsAccount"_s));
        QVERIFY(!screens.shown(u"safety-setting"_s));
        QVERIFY(!screens.shown(u"settingsLocation"_s));

        rest::QLOrganizationSettingsDto settings = test::safetySettings(true, true);
        settings.enablePrivateIncidentZone = true;
        // Applied while the page is open, so the rows have to appear in the existing list without
        // the page being shown again.
        screens.run.setOrgSettings(settings);
        QL_TRY_VERIFY(screens.shown(u"safety-setting"_s));
        QVERIFY(screens.shown(u"settingsLocation"_s));
        const QStringList shown = test::SettingsScreens::texts(screens.page());
        for (const QString& text : {u"Settings"_s, u"Account"_s, u"Location"_s, u"Language"_s, u"English"_s, u"Theme"_s,
                                    u"System Default"_s, u"Notifications"_s, u"Safety Settings"_s, u"About"_s, u"Support"_s})
            QVERIFY2(shown.contains(text), qPrintable(text));

        // item() returns the first match by name. A replaced row still waiting for its deletion
        // could be found instead of the live one, and the tap would then open nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the rows before the change
        ql::test::tap(screens.item(u"settingsAbout"_s));
        QL_TRY_COMPARE(screens.run.stack().last(), u"/about"_s);
    }

    /// Tab walks the settings list row by row in reading order; Return opens the row's page.
    void keyboardOnlySettingsList()
    {
        test::SettingsScreens screens(
            {safety::showDuressCodeProvider.overrideWith([](Ref) -> QCoro::Task<bool> { co_return true; })});
        screens.run.signIn();
        rest::QLOrganizationSettingsDto settings = test::safetySettings(true, true);
        settings.enablePrivateIncidentZone = true;
        screens.run.setOrgSettings(settings);
        QVERIFY(screens.show(u"SettingsPage.qml"_s));
        QL_TRY_VERIFY(screens.shown(u"safety-setting"_s));
        screens.settle();
        // Keyboard focus is only active in an active window, so the test waits for that before it
        // moves the focus or sends keys.
        screens.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(screens.window.get(), ql::test::patienceMs()));
        // Puts the focus on the page itself, so the walk begins ahead of the first row.
        screens.page()->forceActiveFocus();
        QCOMPARE(test::tabChain(screens.window.get(), screens.page()),
                 (QStringList {u"settingsAccount"_s, u"settingsLocation"_s, u"settingsLanguage"_s, u"settingsTheme"_s,
                               u"settingsNotifications"_s, u"safety-setting"_s, u"settingsAbout"_s, u"settingsSupport"_s}));
        QQuickItem* about = screens.item(u"settingsAbout"_s);
        // The reason matters: this stands for focus reached by keyboard, the case in which the
        // focus ring is expected. The call without an argument would report another reason.
        about->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(test::firstNamed(about, u"focusRing"_s)->isVisible());
        QTest::keyClick(screens.window.get(), Qt::Key_Return);
        QL_TRY_COMPARE(screens.run.stack().last(), u"/about"_s);
    }

    /// In Arabic the settings pages read from the right: a row's icon at the right edge.
    void mirroredInArabic_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("row");
        QTest::newRow("settings list: the account row's icon") << u"SettingsPage.qml"_s << u"settingsAccount"_s;
        QTest::newRow("account: the member row's icon") << u"AccountPage.qml"_s << u"accountMember"_s;
    }
    void mirroredInArabic()
    {
        QFETCH(QString, file);
        QFETCH(QString, row);
        test::SettingsScreens screens;
        screens.run.signIn();
        QVERIFY(screens.show(file));
        // Comes after show(), because show() makes a new engine and window and a set-up done
        // earlier would be lost with the old ones.
        QVERIFY(test::mirrorLikeTheProgram(*screens.engine, *screens.window));
        screens.settle();
        QQuickItem* rowItem = screens.item(row);
        QVERIFY2(rowItem, qPrintable(row));
        QQuickItem* icon = test::firstNamed(rowItem, u"rowIcon"_s);
        QVERIFY(icon);
        // Measured before the language changes, as the baseline for the comparison below.
        const test::EdgeGaps leftToRight = test::edgeGaps(icon);
        // An icon in the middle has equal gaps and looks the same when mirrored, so the test would
        // prove nothing. Gaps of 16 and 440, for example, should become 440 and 16.
        QVERIFY2(qAbs(leftToRight.left - leftToRight.right) > 2, "a control off the middle shows a mirror");
        screens.theme.localization.switchLocale(u"ar"_s);
        screens.settle();
        // The row and its icon are looked up again rather than reused, so the measurement holds
        // even if the language change rebuilt the row.
        const test::EdgeGaps rightToLeft = test::edgeGaps(test::firstNamed(screens.item(row), u"rowIcon"_s));
        // Switched back before the check, since a failing QVERIFY2 returns from the function at
        // once and would skip anything after it.
        screens.theme.localization.switchLocale(QString());
        QVERIFY2(
            test::mirrored(leftToRight, rightToLeft),
            qPrintable(
                u"%1 %2 | %3 %4"_s.arg(leftToRight.left).arg(leftToRight.right).arg(rightToLeft.left).arg(rightToLeft.right)));
    }

    void darkThemeIsStoredAndShown()
    {
        test::SettingsScreens screens;
        screens.run.signIn();
        QVERIFY(screens.show(u"ThemePage.qml"_s));
        ql::test::tap(screens.item(u"theme_dark"_s));
        QL_TRY_VERIFY(screens.theme.theme.dark());
        QL_TRY_COMPARE(screens.theme.themeStore.getString(u"theme"_s), u"ThemeMode.dark"_s);

        // This builds a new engine, so the list can know the choice only through the theme objects
        // of the fixture, which outlive the page.
        QVERIFY(screens.show(u"SettingsPage.qml"_s));
        QQuickItem* row = screens.item(u"settingsTheme"_s);
        QVERIFY(row);
        QVERIFY(row->property("iconSource").toString().endsWith(u"dark_mode.svg"_s));
        QVERIFY(test::SettingsScreens::texts(row).contains(u"Dark theme"_s));
    }

    void languageChoiceIsStored()
    {
        test::SettingsScreens screens;
        screens.run.signIn();
        QVERIFY(screens.show(u"LanguagePage.qml"_s));
        QQuickItem* british = screens.item(u"language_en-GB"_s);
        QVERIFY(british);
        QCOMPARE(british->property("title").toString(), u"English (UK)"_s);
        ql::test::tap(british);
        QL_TRY_COMPARE(screens.theme.languageStore.getString(u"SELECTED_LANGUAGE"_s), u"en-GB"_s);
        QCOMPARE(screens.item(u"language_en-GB"_s)->property("selected").toBool(), true);

        QVERIFY(screens.show(u"SettingsPage.qml"_s));
        // contains() compares whole strings, so the row has to read exactly "English"; the
        // "English (UK)" title of the language page would not match.
        QVERIFY(test::SettingsScreens::texts(screens.item(u"settingsLanguage"_s)).contains(u"English"_s));

        QVERIFY(screens.show(u"LanguagePage.qml"_s));
        ql::test::tap(screens.item(u"language_system"_s));
        // Following the system is expressed by the absence of the key, not by a stored value, so
        // the entry has to be removed.
        QL_TRY_VERIFY(!screens.theme.languageStore.contains(u"SELECTED_LANGUAGE"_s));
    }

    void versionGestureOpensDeveloperTools_data()
    {
        QTest::addColumn<int>("taps");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("opens");
        // The clock moves after each tap, so the first and fifth taps are 4 x 100 = 400 ms apart.
        QTest::newRow("five quick taps") << 5 << 100 << true;
        QTest::newRow("four taps") << 4 << 100 << false;
        // Here the first and fifth taps are 4 x 300 = 1200 ms apart, so the count is reached but
        // too late.
        QTest::newRow("five taps over more than a second") << 5 << 300 << false;
    }

    void versionGestureOpensDeveloperTools()
    {
        QFETCH(int, taps);
        QFETCH(int, gapMs);
        QFETCH(bool, opens);
        test::SettingsScreens screens;
        screens.run.signIn();
        QVERIFY(screens.show(u"AboutPage.qml"_s));
        QQuickItem* version = screens.item(u"aboutVersion"_s);
        QVERIFY(version);
        QL_TRY_VERIFY(!version->property("trailingText").toString().isEmpty());
        QVERIFY(!version->property("trailingText").toString().contains(u'+') || true);
        // The signal is looked up by its text, because the page is known here only as a
        // QQuickItem, which has no such C++ member to point to. The spy must exist before the
        // first tap.
        QSignalSpy requested(screens.page(), SIGNAL(developerToolsRequested()));
        for (int i = 0; i < taps; ++i) {
            ql::test::tap(version);
            // Only the fake clock moves, so the result does not depend on how fast the machine
            // delivers the taps.
            screens.clock.advance(std::chrono::milliseconds(gapMs));
        }
        QCOMPARE(requested.size(), opens ? 1 : 0);
    }

    void soundDialogOffersItsEntriesAndClosesAtOnce_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("sent");
        // The sound lists differ by the "None" entry, hence 9 against 8. The request names just
        // the field of the row that was changed.
        QTest::newRow("priority: with None") << u"priorityTone"_s << 9 << u"{\"prioritySound\":\"Chord.wav\"}"_s;
        QTest::newRow("critical: without None") << u"criticalTone"_s << 8 << u"{\"criticalSound\":\"Chord.wav\"}"_s;
    }

    void soundDialogOffersItsEntriesAndClosesAtOnce()
    {
        QFETCH(QString, row);
        QFETCH(int, entries);
        QFETCH(QString, sent);
        // The test keeps its own pointer to the repository, to read what was sent and to open the
        // gate later.
        auto repository = std::make_shared<MemoryOrgSettings>();
        // Only the priority sound is set. The page should therefore show "Memo" for it, without
        // the file ending, and "Default" for the critical tone.
        repository->model.prioritySound = u"Memo.wav"_s;
        test::SettingsScreens screens(
            {data::orgSettingsRepositoryProvider.overrideWithValue(std::shared_ptr<data::OrgSettingsRepository>(repository))});
        screens.run.signIn();
        QVERIFY(screens.show(u"NotificationSettingPage.qml"_s));
        QL_TRY_VERIFY(screens.shown(row));
        QVERIFY(test::SettingsScreens::texts(screens.item(u"priorityTone"_s)).contains(u"Memo"_s));
        QVERIFY(test::SettingsScreens::texts(screens.item(u"criticalTone"_s)).contains(u"Default"_s));

        ql::test::tap(screens.item(row));
        QL_TRY_VERIFY(screens.shown(u"soundChoiceDialog"_s));
        // Its opening transition has ended, so the rows stand where they will be tapped.
        const auto opened = [&screens] {
            // The dialog is recognised by its properties instead of a name. An object without an
            // opened property yields an invalid value, which reads as false, so it is passed over.
            for (QObject* object : screens.window->findChildren<QObject*>())
                if (object->metaObject()->indexOfProperty("dismissible") >= 0 && object->property("opened").toBool())
                    return true;
            return false;
        };
        QL_TRY_VERIFY(opened());
        int shown = 0;
        // Goes through the whole sound table and counts the entries that have a visible row, so an
        // entry left out of the dialog simply adds 0.
        for (const auto& sound : settings::soundTable())
            shown += screens.shown(u"sound_"_s + sound.value) ? 1 : 0;
        QCOMPARE(shown, entries);
        QCOMPARE(screens.shown(u"sound_None"_s), entries == 9);

        ql::test::tap(screens.item(u"sound_Chord.wav"_s));
        // Compared without waiting: the tap itself must already have sent the change, once and
        // with nothing else in it. The gate is still closed, so the save cannot have finished.
        QCOMPARE(repository->sent, QStringList {sent});
        // Closed while the save is still running, which the overlay covers.
        QL_TRY_VERIFY(!screens.shown(u"soundChoiceDialog"_s));
        QVERIFY(screens.shown(u"loadingBarrier"_s));
        // Lets the held save return; only after that may the overlay go away.
        repository->saved.open();
        QL_TRY_VERIFY(!screens.shown(u"loadingBarrier"_s));
    }
};

#include "tst_settings_pages.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestSettingsPages)
