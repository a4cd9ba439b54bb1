// The safety settings over the safety run: which rows the organisation's settings ask for, the leave
// check with its dialogs, the settings page and the duress-code page in a real QML engine (the duress
// row with its warnings and clearing, the two visits of the duress-code page, the phone number stored on
// focus loss), the steps after the first frame with the permission layer answering, and no property of
// any page object holding the duress code. With QL_SAFETY_SETTINGS_SCREENSHOTS naming a folder, the
// screenshots slot saves the settings page in the light and dark themes (under Xvfb).

#include "safety_pages.h"

#include "../app_shell/recording_recorder.h"
#include "core/http_client/session_manager.h"
#include "core/http_client/session_providers.h"
#include "domain/entities/safety_switches.h"
#include "kernel/bidi_text.h"
#include "kit/keyboard_and_mirroring.h"
#include "kit/patience.h"
#include "kit/task_outcome.h"
#include "platform_plugins/ql_macos_permission_handler.h"
#include "ql_analytics/ql_analytics.h"
#include "ql_local_storage/app_lifecycle_state.h"
#include "ql_local_storage/key_value_storage.h"
#include "ui/mobile/safety/country_select.h"
#include "ui/mobile/safety/escortline_active.h"
#include "ui/mobile/safety/safety_dialogs.h"
#include "ui/mobile/safety/safety_settings_page.h"

#include <QQuickItem>
#include <QScopeGuard>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::test::SafetyRun;

using ql::test::firstNamed;
using ql::test::namedText;
using ql::test::propertyTexts;

namespace {

/// Records every dialog; `confirm` answers from `confirmAnswers` (false when empty).
class SettingsDialogs final : public ql::safety::SafetyDialogs {
public:
    QCoro::Task<bool> askRetry(QString message) override
    {
        shown.append(u"retry: "_s + message);
        co_return false;
    }
    QCoro::Task<void> inform(QString title, QString message) override
    {
        shown.append(title.isEmpty() ? message : title + u"|"_s + message);
        co_return;
    }
    QCoro::Task<bool> confirm(QString title, QString message) override
    {
        shown.append(u"confirm: "_s + title + u"|"_s + message);
        co_return confirmAnswers.isEmpty() ? false : confirmAnswers.takeFirst();
    }
    QStringList shown;
    QList<bool> confirmAnswers;
};

/// The permission layer of the tests: records the order of the requests and answers each as set.
struct OrderedPermissions final : ql::platform_plugins::QlMacosPermissionHandlerPlatform {
    explicit OrderedPermissions(QStringList* asked) : asked(asked) {}
    QCoro::Task<bool> requestCameraPermission() override
    {
        asked->append(u"camera"_s);
        co_return camera;
    }
    QCoro::Task<bool> requestMicrophonePermission() override
    {
        asked->append(u"microphone"_s);
        co_return microphone;
    }
    QStringList* asked;
    bool camera = false;
    bool microphone = false;
};

ql::rest::QLOrganizationSettingsDto settingsWith(QList<ql::rest::QLAccountSafetySettings> accounts)
{
    ql::rest::QLOrganizationSettingsDto settings;
    settings.organizationId = 7;
    settings.organizationName = u"Harbour Trust"_s;
    ql::rest::QLOrganizationSafetySettings safety;
    safety.enableSafetyFeature = true;
    safety.accountSafetySettings = std::move(accounts);
    settings.organizationSafetySetting = safety;
    return settings;
}

ql::rest::QLAccountSafetySettings account(bool escortline, bool panicAndEscortline, bool emergencyCall,
                                          const QStringList& buttonTypes)
{
    ql::rest::QLAccountSafetySettings made;
    made.useEscortline = escortline;
    made.usePanicAndEscortline = panicAndEscortline;
    made.useEmergencyCall = emergencyCall;
    qint64 id = 1;
    for (const QString& type : buttonTypes)
        made.customButtons.append(ql::test::safetyButton(id++, type, type));
    return made;
}

/// The organisation's settings giving the duress-code and the current-country rows as asked.
ql::rest::QLOrganizationSettingsDto rowsFor(bool duress, bool country)
{
    return settingsWith({account(duress, false, country, {})});
}

const QString kCleared = u"CLEARED"_s;

} // namespace

class TestSafetySettings : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();
    std::shared_ptr<ql::test::RecordingRecorder> m_analytics = std::make_shared<ql::test::RecordingRecorder>();
    std::unique_ptr<ql::test::QmlTestTheme> m_texts;
    std::shared_ptr<SettingsDialogs> m_dialogs;
    std::unique_ptr<SafetyRun> m_run;
    ql::test::SafetyPageStage m_stage;
    QStringList m_asked;

    void startRun(nlohmann::ordered_json managed = nlohmann::ordered_json::object())
    {
        m_dialogs = std::make_shared<SettingsDialogs>();
        auto permissions = std::make_unique<OrderedPermissions>(&m_asked);
        ql::platform_plugins::QlMacosPermissionHandlerPlatform::setInstance(std::move(permissions));
        std::shared_ptr<ql::safety::SafetyDialogs> dialogs = m_dialogs;
        m_run =
            std::make_unique<SafetyRun>(std::vector<ql::Override> {ql::safety::safetyDialogsProvider.overrideWithValue(dialogs)},
                                        nullptr, std::move(managed));
        m_run->server.on("POST", "/api/v2/contacts/panics", ql::test::Reply::json(200, "{\"panicId\":42}"));
        m_stage.start(*m_run, QSize(480, 760));
    }

    /// The page on top of the router, as the route table builds it, on the shown window.
    QQuickItem* showTop()
    {
        QQuickItem* page = m_stage.makeTop(*m_run->router);
        if (!page)
            return nullptr;
        page->setZ(m_stage.pages.size() - 1);
        m_stage.show();
        QCoreApplication::processEvents(); // the page's deferred opening
        SafetyRun::settle();
        return page;
    }

    QQuickItem* openRoute(const QString& location, const QVariant& extra = {})
    {
        ql::test::run(m_run->router->push(location, extra));
        return showTop();
    }

    QQuickItem* openSettings() { return openRoute(u"/safetySetting"_s); }

    static void tap(QQuickItem* page, const QString& name)
    {
        QQuickItem* area = firstNamed(page, name);
        QVERIFY2(area, qPrintable(name));
        QVERIFY(area->isVisible());
        ql::test::clickCentre(area);
        SafetyRun::settle();
    }

    /// Types `code` into the page's PIN entry as the member would.
    void type(QQuickItem* page, const QString& code)
    {
        ql::test::typeDigits(m_stage.window.get(), firstNamed(page, u"pinInput"_s), code);
        SafetyRun::settle();
    }

    std::shared_ptr<ql::KeyValueStorage> storage() { return m_run->container().read(ql::session::keyValueStorageProvider); }

private slots:
    void initTestCase()
    {
        m_texts = ql::test::startSafetyScreens(m_sink);
        ql::QLAnalytics::resetForTesting();
        ql::QLAnalytics::initialize({m_analytics});
        ql::setLastLifecycleState(ql::AppLifecycleState::resumed);
    }

    void cleanupTestCase() { ql::QLAnalytics::resetForTesting(); }

    void cleanup()
    {
        m_stage.stop();
        m_run.reset();
        ql::platform_plugins::QlMacosPermissionHandlerPlatform::setInstance(nullptr);
        m_asked.clear();
        m_analytics->calls.clear();
        m_sink->clear();
        m_texts->colorScheme.setDark(false);
    }

    /// Which rows the first account entry asks for: the switches and the button types (lower-cased,
    /// blanks removed); a second entry is ignored; no settings show neither.
    void visibility_data()
    {
        QTest::addColumn<bool>("hasSettings");
        QTest::addColumn<QList<ql::rest::QLAccountSafetySettings>>("accounts");
        QTest::addColumn<bool>("duress");
        QTest::addColumn<bool>("country");
        using Accounts = QList<ql::rest::QLAccountSafetySettings>;
        QTest::newRow("no settings") << false << Accounts {} << false << false;
        QTest::newRow("no account entry") << true << Accounts {} << false << false;
        QTest::newRow("nothing on") << true << Accounts {account(false, false, false, {})} << false << false;
        QTest::newRow("useEscortline") << true << Accounts {account(true, false, false, {})} << true << false;
        QTest::newRow("usePanicAndEscortline") << true << Accounts {account(false, true, false, {})} << true << false;
        QTest::newRow("useEmergencyCall") << true << Accounts {account(false, false, true, {})} << false << true;
        QTest::newRow("Chaperone button") << true << Accounts {account(false, false, false, {u"Chaperone"_s})} << true << false;
        QTest::newRow("SOS button") << true << Accounts {account(false, false, false, {u"SOS"_s})} << true << false;
        QTest::newRow("Location and PhoneCall buttons")
            << true << Accounts {account(false, false, false, {u"Location"_s, u"PhoneCall"_s})} << false << true;
        QTest::newRow("Phone Call button") << true << Accounts {account(false, false, false, {u"Phone Call"_s})} << false << true;
        QTest::newRow("PHONECALL button") << true << Accounts {account(false, false, false, {u"PHONECALL"_s})} << false << true;
        QTest::newRow("s o s button") << true << Accounts {account(false, false, false, {u"s o s"_s})} << true << false;
        QTest::newRow("other types") << true << Accounts {account(false, false, false, {u"Content"_s, u"CustomForm"_s})} << false
                                     << false;
        QTest::newRow("second entry ignored")
            << true << Accounts {account(false, false, false, {}), account(true, true, true, {u"SOS"_s, u"PhoneCall"_s})} << false
            << false;
    }
    void visibility()
    {
        QFETCH(bool, hasSettings);
        QFETCH(QList<ql::rest::QLAccountSafetySettings>, accounts);
        QFETCH(bool, duress);
        QFETCH(bool, country);
        startRun();
        if (hasSettings)
            m_run->setOrgSettings(settingsWith(accounts));
        auto& container = m_run->container();
        auto duressListener = container.listen(ql::safety::showDuressCodeProvider, [](const auto&, const auto&) {});
        auto countryListener = container.listen(ql::safety::showCurrentCountryProvider, [](const auto&, const auto&) {});
        const auto duressValue = container.read(ql::safety::showDuressCodeProvider);
        const auto countryValue = container.read(ql::safety::showCurrentCountryProvider);
        QVERIFY(duressValue.hasValue());
        QVERIFY(countryValue.hasValue());
        QCOMPARE(*duressValue.valueOrNull(), duress);
        QCOMPARE(*countryValue.valueOrNull(), country);
        // The page shows the same rows.
        QQuickItem* page = openSettings();
        QVERIFY(page);
        QCOMPARE(firstNamed(page, u"duressCodeRow"_s)->isVisible(), duress);
        QCOMPARE(firstNamed(page, u"emergencyLocationRow"_s)->isVisible(), country);
        QVERIFY(firstNamed(page, u"safetyPhoneRow"_s)->isVisible());
    }

    /// A change of the organisation's settings while the page is open changes its rows.
    void rowsFollowTheSettings()
    {
        startRun();
        m_run->setOrgSettings(rowsFor(false, false));
        QQuickItem* page = openSettings();
        QVERIFY(page);
        QVERIFY(!firstNamed(page, u"duressCodeRow"_s)->isVisible());
        m_run->setOrgSettings(rowsFor(true, true));
        SafetyRun::settle();
        QVERIFY(firstNamed(page, u"duressCodeRow"_s)->isVisible());
        QVERIFY(firstNamed(page, u"emergencyLocationRow"_s)->isVisible());
    }

    /// The leave check: the duress code first, the country second.
    void validateSettings_data()
    {
        QTest::addColumn<bool>("duressApplies");
        QTest::addColumn<bool>("duressSet");
        QTest::addColumn<bool>("countryApplies");
        QTest::addColumn<bool>("countryStored");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("dialog");
        const QString duressWarning = u"Please create a Duress Code"_s;
        const QString countryWarning = u"Please select your current country"_s;
        QTest::newRow("nothing applies") << false << false << false << false << true << QString();
        QTest::newRow("duress missing") << true << false << false << false << false << duressWarning;
        QTest::newRow("duress missing before country") << true << false << true << false << false << duressWarning;
        QTest::newRow("duress set, country missing") << true << true << true << false << false << countryWarning;
        QTest::newRow("duress set, country stored") << true << true << true << true << true << QString();
        QTest::newRow("country missing") << false << false << true << false << false << countryWarning;
        QTest::newRow("country stored") << false << false << true << true << true << QString();
        QTest::newRow("country stored, row hidden") << false << false << false << true << true << QString();
        QTest::newRow("duress set, nothing else") << true << true << false << false << true << QString();
        // A code no row asks for does not keep the member.
        QTest::newRow("duress missing, row hidden") << false << true << false << false << true << QString();
    }
    void validateSettings()
    {
        QFETCH(bool, duressApplies);
        QFETCH(bool, duressSet);
        QFETCH(bool, countryApplies);
        QFETCH(bool, countryStored);
        QFETCH(bool, answer);
        QFETCH(QString, dialog);
        startRun();
        m_run->setOrgSettings(rowsFor(duressApplies, countryApplies));
        if (duressSet)
            ql::test::run(m_run->session->setDuressCode(u"2580"_s));
        if (countryStored)
            ql::test::run(m_run->session->setEmergencyCountry(ql::CountryModel {u"France"_s, u"France"_s, u"fr"_s, u"33"_s}));
        const bool got = *ql::test::runToEnd(ql::safety::validateSettings(m_run->ref(), m_run->session))->value;
        QCOMPARE(got, answer);
        QCOMPARE(m_dialogs->shown, dialog.isEmpty() ? QStringList {} : QStringList {dialog});
    }

    /// The back action of the page asks the leave check: with the duress code missing the page stays;
    /// once the code is set it closes.
    void backWithoutDuressCodeStays()
    {
        startRun();
        m_run->setOrgSettings(rowsFor(true, false));
        QQuickItem* page = openSettings();
        QVERIFY(page);
        m_dialogs->shown.clear(); // the first frame's steps
        QVERIFY(!*ql::test::runToEnd(m_run->router->pop())->value);
        QCOMPARE(m_run->router->location(), u"/safetySetting"_s);
        QCOMPARE(m_dialogs->shown, QStringList {u"Please create a Duress Code"_s});
        // The app bar's back goes the same way.
        QMetaObject::invokeMethod(m_run->router.get(), "popPage");
        SafetyRun::settle();
        QCOMPARE(m_run->router->location(), u"/safetySetting"_s);
        QCOMPARE(m_dialogs->shown.size(), 2);
        // The keyboard's back and the mouse's back button too.
        m_stage.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_stage.window.get(), ql::test::patienceMs()));
        QTest::keyClick(m_stage.window.get(), Qt::Key_Left, Qt::AltModifier);
        SafetyRun::settle();
        QCOMPARE(m_run->router->location(), u"/safetySetting"_s);
        QCOMPARE(m_dialogs->shown.size(), 3);
        QTest::mouseClick(m_stage.window.get(), Qt::BackButton, Qt::NoModifier, QPoint(240, 600));
        SafetyRun::settle();
        QCOMPARE(m_run->router->location(), u"/safetySetting"_s);
        QCOMPARE(m_dialogs->shown.size(), 4);
        ql::test::run(m_run->session->setDuressCode(u"2580"_s));
        QVERIFY(*ql::test::runToEnd(m_run->router->pop())->value);
        QCOMPARE(m_run->router->location(), u"/home"_s);
    }

    /// At the program's exit the provider container goes before the QML pages: a settings page that
    /// still guards the router's back must then be destroyed without reading the container.
    void pageDestroyedAfterItsContainer()
    {
        startRun();
        m_run->setOrgSettings(rowsFor(true, false));
        QPointer<QQuickItem> page = openSettings();
        QVERIFY(page);
        QCOMPARE(m_run->router->location(), u"/safetySetting"_s);
        m_run.reset();
        m_stage.stop();
        QVERIFY(!page);
    }

    /// A duress code from managed configuration shows as set; clearing it after the confirmation
    /// stores "CLEARED", records the event and the managed value no longer applies.
    void clearManagedDuressCode()
    {
        startRun(nlohmann::ordered_json {{"duressCode", "1234"}});
        m_run->setOrgSettings(rowsFor(true, false));
        QQuickItem* page = openSettings();
        QVERIFY(page);
        QCOMPARE(namedText(page, u"duressCodeLabel"_s), u"Clear Duress Code"_s);
        m_dialogs->shown.clear();
        // Cancel first: nothing changes.
        tap(page, u"duressCodeTap"_s);
        QCOMPARE(m_dialogs->shown,
                 QStringList {u"confirm: Clear Duress Code|Are you sure you want to clear your Duress Code?"_s});
        QCOMPARE(m_run->session->getDuressCode(), u"1234"_s);
        QCOMPARE(namedText(page, u"duressCodeLabel"_s), u"Clear Duress Code"_s);
        // Then OK.
        m_dialogs->confirmAnswers = {true};
        tap(page, u"duressCodeTap"_s);
        QL_TRY_COMPARE(storage()->getString(u"duressCode"_s), kCleared);
        QCOMPARE(m_run->session->getDuressCode(), QString());
        QCOMPARE(namedText(page, u"duressCodeLabel"_s), u"Duress Code"_s);
        QL_TRY_VERIFY(m_analytics->calls.contains(u"event UserClearedDuressCode"_s));
        // Without a code the row opens the duress-code page.
        tap(page, u"duressCodeTap"_s);
        QCOMPARE(m_run->router->location(), u"/safetySetting/create_duress_code"_s);
    }

    /// During an SOS or a journey the row shows its warning and changes nothing, with or without a code.
    void warningsWhileRunning_data()
    {
        QTest::addColumn<bool>("sos");
        QTest::addColumn<bool>("hasCode");
        QTest::addColumn<QString>("warning");
        const QString sosWarning = u"Warning: Duress code cannot be cleared until SOS is finished working."_s;
        const QString journeyWarning = u"Warning: Duress code cannot be cleared until Escortline is finished working."_s;
        QTest::newRow("SOS, code set") << true << true << sosWarning;
        QTest::newRow("SOS, no code") << true << false << sosWarning;
        QTest::newRow("journey, code set") << false << true << journeyWarning;
        QTest::newRow("journey, no code") << false << false << journeyWarning;
    }
    void warningsWhileRunning()
    {
        QFETCH(bool, sos);
        QFETCH(bool, hasCode);
        QFETCH(QString, warning);
        startRun();
        m_run->setOrgSettings(rowsFor(true, false));
        if (hasCode)
            ql::test::run(m_run->session->setDuressCode(u"2580"_s));
        m_run->listenToSos();
        auto journeyListener = m_run->container().listen(ql::safety::escortlineActiveProvider, [](const auto&, const auto&) {});
        if (sos) {
            ql::test::run(m_run->sos()->startSOS(std::nullopt, ql::test::safetyButton(5, u"Help"_s, u"SOS"_s)));
            QVERIFY(m_run->sos()->running());
        } else {
            ql::test::run(
                m_run->container()
                    .notifier(ql::safety::escortlineActiveProvider)
                    ->startTimer(m_run->ref(), u"1357"_s, 900, 77, ql::test::safetyButton(3, u"Walk"_s, u"Chaperone"_s)));
            QVERIFY(m_run->container().notifier(ql::safety::escortlineActiveProvider)->isRunning());
        }
        QQuickItem* page = openSettings();
        QVERIFY(page);
        m_dialogs->shown.clear();
        m_dialogs->confirmAnswers = {true};
        tap(page, u"duressCodeTap"_s);
        QCOMPARE(m_dialogs->shown, QStringList {warning});
        QCOMPARE(m_run->session->getDuressCode(), hasCode ? u"2580"_s : QString());
        QCOMPARE(m_run->router->location(), u"/safetySetting"_s);
        QVERIFY(!m_analytics->calls.contains(u"event UserClearedDuressCode"_s));
        if (sos)
            m_run->sos()->stopSOS();
    }

    /// The two visits: a different code on the confirming visit shows the message and keeps Done
    /// disabled; the same code stores it and returns to the settings page.
    void duressCodePage()
    {
        startRun();
        m_run->setOrgSettings(rowsFor(true, false));
        QQuickItem* settings = openSettings();
        QVERIFY(settings);
        tap(settings, u"duressCodeTap"_s);
        QCOMPARE(m_run->router->location(), u"/safetySetting/create_duress_code"_s);
        QQuickItem* choosing = showTop();
        QVERIFY(choosing);
        QVERIFY(namedText(choosing, u"duressTip"_s).startsWith(u"This is your secret code"_s));
        QVERIFY(!firstNamed(choosing, u"duressCancelButton"_s)->isVisible());
        QCOMPARE(namedText(choosing, u"duressContinueButton"_s), u"Next  \u2192"_s);
        type(choosing, u"4321"_s);
        QCOMPARE(m_run->stack(), (QStringList {u"/home"_s, u"/safetySetting"_s, u"/safetySetting/create_duress_code"_s,
                                               u"/safetySetting/create_duress_code"_s}));
        QQuickItem* confirming = showTop();
        QVERIFY(confirming);
        QCOMPARE(namedText(confirming, u"duressTip"_s), u"Confirm your code"_s);
        QVERIFY(firstNamed(confirming, u"duressCancelButton"_s)->isVisible());
        QCOMPARE(namedText(confirming, u"duressContinueButton"_s), u"Done  \u2192"_s);
        type(confirming, u"4320"_s);
        QCOMPARE(namedText(confirming, u"pinMessage"_s), u"Your codes do not match."_s);
        QVERIFY(!firstNamed(confirming, u"duressContinueButton"_s)->isEnabled());
        QVERIFY(firstNamed(confirming, u"qlPinCode"_s)->property("error").toBool());
        QCOMPARE(storage()->getString(u"duressCode"_s), QString());
        QMetaObject::invokeMethod(firstNamed(confirming, u"qlPinCode"_s), "clear");
        type(confirming, u"4321"_s);
        QL_TRY_COMPARE(m_run->router->location(), u"/safetySetting"_s);
        QCOMPARE(m_run->stack(), (QStringList {u"/home"_s, u"/safetySetting"_s}));
        QCOMPARE(storage()->getString(u"duressCode"_s), u"4321"_s);
        QCOMPARE(namedText(settings, u"duressCodeLabel"_s), u"Clear Duress Code"_s);
        // Apart from the entry the member typed into, no property of the pages and no log line holds
        // the code (the confirming page's handle has no text form).
        for (QQuickItem* page : {choosing, confirming})
            QMetaObject::invokeMethod(firstNamed(page, u"qlPinCode"_s), "clear");
        for (QQuickItem* page : {settings, choosing, confirming})
            for (const QString& shown : propertyTexts(page))
                QVERIFY2(!shown.contains(u"4321"_s), qPrintable(shown));
        for (const QString& line : m_sink->lines())
            QVERIFY2(!line.contains(u"4321"_s), qPrintable(line));
    }

    /// Cancel on the confirming visit returns to the settings page and stores nothing.
    void duressCodeCancel()
    {
        startRun();
        m_run->setOrgSettings(rowsFor(true, false));
        QVERIFY(openSettings());
        QQuickItem* confirming = openRoute(u"/safetySetting/create_duress_code"_s, QVariantMap {{u"code"_s, u"4321"_s}});
        QVERIFY(confirming);
        QMetaObject::invokeMethod(confirming->property("pageState").value<QObject*>(), "clickCancelBtn");
        QL_TRY_COMPARE(m_run->router->location(), u"/safetySetting"_s);
        QCOMPARE(storage()->getString(u"duressCode"_s), QString());
        QCOMPARE(m_run->session->getDuressCode(), QString());
    }

    /// The number typed is stored unchanged when the field loses the focus (the empty text too); the
    /// calling code stays apart.
    void phoneNumberOnFocusLoss()
    {
        startRun();
        QQuickItem* page = openSettings();
        QVERIFY(page);
        QCOMPARE(namedText(page, u"phonePrefix"_s), u"\u2066+1\u2069"_s);
        QCOMPARE(namedText(page, u"phoneCountryName"_s), u"United States"_s);
        QQuickItem* field = firstNamed(page, u"phoneNumberField"_s);
        QCOMPARE(field->property("placeholderText").toString(), u"Add A Phone Number"_s);
        QCOMPARE(field->property("maximumLength").toInt(), 20);
        ql::test::typeDigits(m_stage.window.get(), field, u"5550100"_s);
        SafetyRun::settle();
        QCOMPARE(storage()->getString(u"safety_phone_number"_s), QString()); // not while typing
        tap(page, u"safetySettingBackground"_s);
        QL_TRY_COMPARE(storage()->getString(u"safety_phone_number"_s), u"5550100"_s);
        QCOMPARE(m_run->session->getSafetyPhoneNumber(), u"5550100"_s);
        // Emptied: the empty text is stored.
        field->forceActiveFocus();
        field->setProperty("text", QString());
        tap(page, u"safetySettingBackground"_s);
        QL_TRY_VERIFY(!storage()->getString(u"safety_phone_number"_s).contains(u"555"_s));
        QCOMPARE(m_run->session->getSafetyPhoneNumber(), QString());
        // Typed and left without moving the focus: stored as the page goes.
        ql::test::typeDigits(m_stage.window.get(), field, u"5550199"_s);
        SafetyRun::settle();
        QVERIFY(field->hasActiveFocus());
        m_stage.pages.removeOne(page);
        delete page;
        QL_TRY_COMPARE(storage()->getString(u"safety_phone_number"_s), u"5550199"_s);
    }

    /// The country rows push the picker with the selected country, whether calling codes show, and the kind of
    /// choice.
    void countryRowsOpenThePicker()
    {
        startRun();
        m_run->setOrgSettings(rowsFor(false, true));
        ql::test::run(m_run->session->setEmergencyCountry(ql::CountryModel {u"France"_s, u"France"_s, u"fr"_s, u"33"_s}));
        QQuickItem* page = openSettings();
        QVERIFY(page);
        QCOMPARE(namedText(page, u"emergencyCountryName"_s), u"France"_s);
        tap(page, u"emergencyCountryTap"_s);
        QCOMPARE(m_run->router->location(), u"/safetySetting/select_country"_s);
        QVariantMap extra = m_run->router->top()->state.extra.toMap();
        QCOMPARE(extra.value(u"selectedCountry"_s).toString(), u"France"_s);
        QCOMPARE(extra.value(u"showCountryCode"_s).toBool(), false);
        QCOMPARE(extra.value(u"selectCountryType"_s).toString(), u"emergency_location"_s);
        ql::test::run(m_run->router->pop());
        tap(page, u"phoneCountryTap"_s);
        QCOMPARE(m_run->router->location(), u"/safetySetting/select_country"_s);
        extra = m_run->router->top()->state.extra.toMap();
        QCOMPARE(extra.value(u"selectedCountry"_s).toString(), u"United States"_s);
        QCOMPARE(extra.value(u"showCountryCode"_s).toBool(), true);
        QCOMPARE(extra.value(u"selectCountryType"_s).toString(), u"safety_phone"_s);
    }

    /// A country chosen through the picker's providers shows in its row; the calling code stays out of
    /// the stored number.
    void chosenCountriesShow()
    {
        startRun();
        m_run->setOrgSettings(rowsFor(false, true));
        ql::test::run(m_run->session->setSafetyPhoneNumber(u"5550100"_s));
        QQuickItem* page = openSettings();
        QVERIFY(page);
        ql::test::run(m_run->container().notifier(ql::safety::selectSafetyPhoneCountryProvider)->selectCountry(u"France"_s));
        ql::test::run(m_run->container().notifier(ql::safety::selectEmergencyCountryProvider)->selectCountry(u"Deutschland"_s));
        SafetyRun::settle();
        QCOMPARE(namedText(page, u"phoneCountryName"_s), u"France"_s);
        QCOMPARE(namedText(page, u"phonePrefix"_s), u"\u2066+33\u2069"_s);
        QCOMPARE(namedText(page, u"emergencyCountryName"_s), u"Germany"_s);
        QCOMPARE(m_run->session->getSafetyPhoneNumber(), u"5550100"_s);
    }

    /// After the first frame: camera before microphone, the permissions line, the position, the
    /// location dialog only where the country row applied without a country, then onboarding done.
    void firstFrame_data()
    {
        QTest::addColumn<bool>("countryApplies");
        QTest::addColumn<bool>("countryStored");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("country row, none stored") << true << false << true;
        QTest::newRow("country row, stored") << true << true << false;
        QTest::newRow("no country row") << false << false << false;
    }
    void firstFrame()
    {
        QFETCH(bool, countryApplies);
        QFETCH(bool, countryStored);
        QFETCH(bool, dialog);
        startRun();
        m_run->setOrgSettings(rowsFor(false, countryApplies));
        if (countryStored)
            ql::test::run(m_run->session->setEmergencyCountry(ql::CountryModel {u"France"_s, u"France"_s, u"fr"_s, u"33"_s}));
        QVERIFY(!m_run->session->hasCompletedSafetyFeatureOnboarding());
        QVERIFY(openSettings());
        QL_TRY_VERIFY(m_run->session->hasCompletedSafetyFeatureOnboarding());
        QCOMPARE(m_asked, (QStringList {u"camera"_s, u"microphone"_s}));
        QVERIFY(m_sink->lines().contains(u"DEBUG [permissions]  isCameraAllowed=false; isMicrophoneAllowed=false"_s));
        const QString poping =
            u"Your organization has added Emergency Call in your Safety settings. Confirm your location now to properly route your calls."_s;
        QCOMPARE(m_dialogs->shown, dialog ? QStringList {poping} : QStringList {});
        QCOMPARE(storage()->getBool(u"completedSafetyOnboarding"_s), true);
    }

    /// Tab walks the settings page in reading order (back, the duress row, the phone country and number,
    /// the emergency location); the duress code is then set without a pointer: Return on its row, the
    /// digits typed straight into the page that opens (twice), and the keyboard's back leaves only once
    /// the code exists.
    void keyboardOnlyDuressCode()
    {
        startRun();
        m_run->setOrgSettings(rowsFor(true, true));
        ql::test::run(m_run->session->setEmergencyCountry(ql::CountryModel {u"France"_s, u"France"_s, u"fr"_s, u"33"_s}));
        QQuickItem* settings = openSettings();
        QVERIFY(settings);
        QQuickWindow* window = m_stage.window.get();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, ql::test::patienceMs()));
        m_dialogs->shown.clear();
        settings->forceActiveFocus();
        QCOMPARE(ql::test::tabChain(window, settings), (QStringList {u"appBarBack"_s, u"duressCodeTap"_s, u"phoneCountryTap"_s,
                                                                     u"phoneNumberField"_s, u"emergencyCountryTap"_s}));
        // Back by keyboard (the app bar's button, then the keyboard's back) is refused without a code.
        settings->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(window->activeFocusItem()->objectName(), u"appBarBack"_s);
        QVERIFY(firstNamed(window->activeFocusItem(), u"focusRing"_s)->isVisible());
        QTest::keyClick(window, Qt::Key_Return);
        SafetyRun::settle();
        QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
        SafetyRun::settle();
        QCOMPARE(m_run->router->location(), u"/safetySetting"_s);
        QCOMPARE(m_dialogs->shown, (QStringList {u"Please create a Duress Code"_s, u"Please create a Duress Code"_s}));
        // The duress row, by Tab and Return.
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(window->activeFocusItem()->objectName(), u"duressCodeTap"_s);
        QVERIFY(firstNamed(window->activeFocusItem(), u"focusRing"_s)->isVisible());
        QTest::keyClick(window, Qt::Key_Return);
        SafetyRun::settle();
        QCOMPARE(m_run->router->location(), u"/safetySetting/create_duress_code"_s);
        QVERIFY(showTop());
        QCOMPARE(window->activeFocusItem()->objectName(), u"pinInput"_s);
        ql::test::typeText(window, u"4321"_s);
        SafetyRun::settle();
        QCOMPARE(m_run->router->location(), u"/safetySetting/create_duress_code"_s);
        QVERIFY(showTop());
        QCOMPARE(window->activeFocusItem()->objectName(), u"pinInput"_s);
        // Tab leaves the entry, and Shift+Tab comes back to it.
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(window->activeFocusItem()->objectName(), u"duressCancelButton"_s);
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(window->activeFocusItem()->objectName(), u"pinInput"_s);
        ql::test::typeText(window, u"4321"_s);
        QL_TRY_COMPARE(m_run->router->location(), u"/safetySetting"_s);
        QCOMPARE(storage()->getString(u"duressCode"_s), u"4321"_s);
        for (int closed = 0; closed < 2; ++closed) // the two duress pages, gone with their routes
            delete m_stage.pages.takeLast().data();
        // Now the keyboard's back leaves.
        settings->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
        QL_TRY_COMPARE(m_run->router->location(), u"/home"_s);
    }

    /// In Arabic the pages read from the right: each control stands where the mirror puts it.
    void mirroredInArabic_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("control");
        QTest::newRow("settings: the back button") << u"/safetySetting"_s << u"appBarBack"_s;
        QTest::newRow("settings: the duress row's SOS box") << u"/safetySetting"_s << u"duressSosBox"_s;
        QTest::newRow("duress code: the first PIN box") << u"/safetySetting/create_duress_code"_s << u"pinBox0"_s;
    }
    void mirroredInArabic()
    {
        QFETCH(QString, route);
        QFETCH(QString, control);
        startRun();
        m_run->setOrgSettings(rowsFor(true, true));
        QVERIFY(ql::test::mirrorLikeTheProgram(*m_stage.engine, *m_stage.window));
        QQuickItem* page = openRoute(route);
        QVERIFY(page);
        QQuickItem* item = firstNamed(page, control);
        QVERIFY(item);
        const ql::test::EdgeGaps leftToRight = ql::test::edgeGaps(item);
        QVERIFY2(qAbs(leftToRight.left - leftToRight.right) > 2, "a control off the middle shows a mirror");
        m_texts->localization.switchLocale(u"ar"_s);
        SafetyRun::settle();
        const ql::test::EdgeGaps rightToLeft = ql::test::edgeGaps(firstNamed(page, control));
        m_texts->localization.switchLocale(QString());
        QVERIFY2(
            ql::test::mirrored(leftToRight, rightToLeft),
            qPrintable(
                u"%1 %2 | %3 %4"_s.arg(leftToRight.left).arg(leftToRight.right).arg(rightToLeft.left).arg(rightToLeft.right)));
    }

    /// The callback number is one left-to-right unit in every language: in the mirrored Arabic page the
    /// prefix still stands just left of the number, each in its own order (mirrored it read "5550100 +44").
    void phoneReadsLeftToRightInArabic_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("English") << QString();
        QTest::newRow("Arabic") << u"ar"_s;
    }
    void phoneReadsLeftToRightInArabic()
    {
        QFETCH(QString, locale);
        startRun();
        m_run->setOrgSettings(rowsFor(true, true));
        ql::test::run(
            m_run->session->setSafetyPhoneCountry(ql::CountryModel {u"United Kingdom"_s, u"United Kingdom"_s, u"gb"_s, u"44"_s}));
        ql::test::run(m_run->session->setSafetyPhoneNumber(u"5550100"_s));
        QVERIFY(ql::test::mirrorLikeTheProgram(*m_stage.engine, *m_stage.window));
        m_texts->localization.switchLocale(locale);
        const auto english = qScopeGuard([this] { m_texts->localization.switchLocale(QString()); });
        QQuickItem* page = openSettings();
        QVERIFY(page);
        if (!locale.isEmpty())
            QL_TRY_VERIFY(ql::test::edgeGaps(firstNamed(page, u"appBarBack"_s)).left
                          > ql::test::edgeGaps(firstNamed(page, u"appBarBack"_s)).right);
        auto* prefix = firstNamed(page, u"phonePrefix"_s);
        auto* field = firstNamed(page, u"phoneNumberField"_s);
        QVERIFY(prefix && field);
        QL_TRY_COMPARE(field->property("text").toString(), u"5550100"_s);
        QCOMPARE(prefix->property("text").toString(), ql::leftToRight(u"+44"_s));
        // Where the number's characters stand on screen, left to right.
        QList<qreal> digits;
        for (int i = 0; i < 7; ++i) {
            QRectF at;
            QVERIFY(QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, at), Q_ARG(int, i)));
            digits.append(field->mapToScene(at.topLeft()).x());
        }
        for (int i = 1; i < digits.size(); ++i)
            QVERIFY2(digits.at(i) > digits.at(i - 1), qPrintable(u"digit "_s + QString::number(i)));
        const qreal prefixLeft = prefix->mapToScene(QPointF(0, 0)).x();
        const qreal prefixRight = prefixLeft + prefix->property("contentWidth").toReal();
        QVERIFY2(prefixRight <= digits.first() && digits.first() - prefixRight < 40,
                 qPrintable(u"prefix ends at %1, the number starts at %2"_s.arg(prefixRight).arg(digits.first())));
        // The unit keeps the left edge of the card in both directions.
        QVERIFY(prefixLeft < m_stage.window->width() / 4);
    }

    void screenshots_data() { ql::test::addThemeRows(); }
    void screenshots()
    {
        QFETCH(bool, dark);
        const QString folder = ql::test::screenshotFolder("QL_SAFETY_SETTINGS_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("Set QL_SAFETY_SETTINGS_SCREENSHOTS to a folder and run under a display");
        m_texts->colorScheme.setDark(dark);
        startRun(nlohmann::ordered_json {{"duressCode", "1234"}});
        m_run->setOrgSettings(rowsFor(true, true));
        ql::test::run(m_run->session->setSafetyPhoneNumber(u"5550100"_s));
        ql::test::run(m_run->session->setEmergencyCountry(ql::CountryModel {u"France"_s, u"France"_s, u"fr"_s, u"33"_s}));
        QQuickItem* page = openSettings();
        QVERIFY(page);
        QTest::qWait(200);
        QVERIFY(ql::test::saveShot(*m_stage.window, folder, u"safety-settings"_s, dark));
        tap(page, u"duressCodeTap"_s); // confirm answered no
        ql::test::run(m_run->session->clearDuressCode());
        tap(page, u"duressCodeTap"_s);
        QQuickItem* confirming = openRoute(u"/safetySetting/create_duress_code"_s, QVariantMap {{u"code"_s, u"4321"_s}});
        QVERIFY(confirming);
        type(confirming, u"4320"_s);
        QTest::qWait(200);
        QVERIFY(ql::test::saveShot(*m_stage.window, folder, u"safety-duress-mismatch"_s, dark));
    }
};

#include "tst_safety_settings.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestSafetySettings)
