// The safety buttons against the fake member API: the dispatch on type and actions, the emergency
// number's choice and its dialling, the check-in, and the safety utilities.

#include "safety_fixture.h"

#include "core/error_handling/exception_handler.h"
#include "core/location/ql_location.h"
#include "kernel/errors.h"
#include "kernel/json/json.h"
#include "kit/capture_sink.h"
#include "kit/patience.h"
#include "ql_localization/localization.h"
#include "ql_logging/ql_logger.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ql_ui_toolkit/url_launcher.h"
#include "ui/mobile/safety/safety_actions.h"
#include "ui/mobile/safety/safety_dialogs.h"
#include "ui/mobile/safety/safety_utils.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ql::rest::QLCustomButton;
using ql::rest::QLEmergencyPhoneNumber;
using ql::test::Reply;
using ql::test::SafetyRun;

namespace {

// Stands in for the platform's launcher: it notes the address and opens nothing, so a test can
// compare the whole list of openings. One instance serves the whole run, which is why init() has
// to empty it.
class RecordingLauncher final : public ql::ui::UrlLauncher {
public:
    bool launch(const QUrl& url) override
    {
        // The fully encoded form keeps percent escapes visible: a blank in a dialled number is
        // compared as "%20", not as a decoded space.
        opened.append(url.toString(QUrl::FullyEncoded));
        // The address is recorded before the answer is given, so a refused launch still shows up
        // in the list. The phoneCall row without a "tel:" handler relies on this.
        return handles;
    }
    QStringList opened;
    bool handles = true;
};

// Answers dialog requests without any window. Each request becomes one line in the shared list,
// with a prefix for its kind and "|" between its parts, so a single comparison checks kind, order
// and texts. The methods finish without waiting for anything.
class RecordingDialogs final : public ql::safety::SafetyDialogs {
public:
    QCoro::Task<bool> askRetry(QString message) override
    {
        shown.append(u"retry: "_s + message);
        // Prepared answers are used up from the front, and an exhausted list means "no". With
        // {true} the first question is answered yes and a second one no, so code that keeps asking
        // comes to an end.
        const bool answer = retryAnswers.isEmpty() ? false : retryAnswers.takeFirst();
        // Runs before the answer is handed back, so whatever the callback changes, such as the
        // position in checkIn(), is already in place when the caller tries again.
        if (answer && onRetry)
            onRetry();
        co_return answer;
    }
    QCoro::Task<void> inform(QString title, QString message) override
    {
        shown.append(u"inform: "_s + title + u"|"_s + message);
        co_return;
    }
    QCoro::Task<void> showNumber(QString title, QString message, QString number) override
    {
        shown.append(u"number: "_s + title + u"|"_s + message + u"|"_s + number);
        co_return;
    }
    QStringList shown;
    QList<bool> retryAnswers;
    std::function<void()> onRetry;
};

// Builds one entry for the number tables. The country stays unset for a null string, while a blank
// one such as "  " is stored as given; the emergencyNumber rows need both cases.
QLEmergencyPhoneNumber number(const QString& country, const QString& code, const QString& phone, bool authority = false,
                              bool ignoreValidation = false)
{
    QLEmergencyPhoneNumber made;
    if (!country.isNull())
        made.country = country;
    made.countryCode = code;
    made.phoneNumber = phone;
    made.authority = authority;
    made.ignoreValidation = ignoreValidation;
    return made;
}

// Makes a phone button that can dial: the list and the default number sit on its "dialPhoneNumber"
// action, not on the button itself. That action is appended after the ones passed in "more".
QLCustomButton phoneButton(QList<QLEmergencyPhoneNumber> list, std::optional<QLEmergencyPhoneNumber> defaultNumber,
                           QStringList more = {})
{
    QLCustomButton button = ql::test::safetyButton(12, u"Call"_s, u"PhoneCall"_s, more);
    ql::rest::QLAction dial = ql::test::safetyAction(u"dialPhoneNumber"_s);
    dial.numberList = std::move(list);
    dial.defaultNumber = std::move(defaultNumber);
    button.actions.append(dial);
    return button;
}

// Puts the organisation's own list and default into the fixture's settings. The safety part is
// written through directly, so safetyOrgSettings() has to deliver it filled.
ql::rest::QLOrganizationSettingsDto orgWithNumbers(QList<QLEmergencyPhoneNumber> list,
                                                   std::optional<QLEmergencyPhoneNumber> defaultNumber)
{
    auto settings = ql::test::safetyOrgSettings({}, false);
    settings.organizationSafetySetting->emergencyPhoneNumbers = std::move(list);
    settings.organizationSafetySetting->defaultEmergencyPhoneNumber = std::move(defaultNumber);
    return settings;
}

// Its code is lower case, while the number entries mostly say "GB", so a match in the tables below
// also shows that case is ignored. "44" is the dialling prefix.
const ql::CountryModel kBritain {u"United Kingdom"_s, u"United Kingdom"_s, u"gb"_s, u"44"_s};

} // namespace

// Most tests come in pairs: the function ending in _data fills a table and its namesake runs once
// for each row. A test builds its own SafetyRun, so settings, session and server start afresh; the
// launcher and the log sink are shared and are reset by init().
class TestSafetyActions : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();
    // Registered by address as the global launcher, so the registration must be withdrawn before
    // this object goes; cleanupTestCase() does that.
    RecordingLauncher m_launcher;
    // Shared with the container under test, so that the test can prepare answers and read the
    // record. It is null until dialogOverride() has run.
    std::shared_ptr<RecordingDialogs> m_dialogs;

    // Replaces the recorder with a fresh one and returns the override that injects it. Call it
    // while building the SafetyRun and before touching m_dialogs; a second call drops the earlier
    // record.
    std::vector<ql::Override> dialogOverride()
    {
        m_dialogs = std::make_shared<RecordingDialogs>();
        return {ql::safety::safetyDialogsProvider.overrideWithValue(m_dialogs)};
    }

    // Registers successful answers for both safety endpoints. Tests that want a refusal or a lost
    // connection register their own reply for the path instead.
    static void answerSafetyRequests(SafetyRun& run)
    {
        run.server.on("POST", "/api/v2/contacts/checkins", Reply::json(200, "{\"id\":\"ci-5\"}"));
        run.server.on("POST", "/api/v2/contacts/emergency-calls", Reply::json(200, "{\"id\":6}"));
    }

private slots:
    void initTestCase()
    {
        ql::QLLogger::initialize({m_sink});
        // The launcher is a global, not a provider of the container, so it is swapped once here
        // rather than through an override for each run.
        ql::ui::UrlLauncher::setInstance(&m_launcher);
    }
    void cleanupTestCase() { ql::ui::UrlLauncher::setInstance(nullptr); }
    // Qt Test calls this before every test function and again before every data row, so addresses
    // opened or a handler switched off in one row cannot leak into the next.
    void init()
    {
        m_sink->clear();
        m_launcher.opened.clear();
        m_launcher.handles = true;
    }

    /// Type, subtype and actions → the route pushed, the request sent, the address opened, or nothing.
    void dispatch_data()
    {
        QTest::addColumn<QLCustomButton>("button");
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QStringList>("opened");
        // Expected route stacks are listed from the bottom up. A row that expects just this one
        // says that no page was pushed.
        const QStringList home {u"/home"_s};
        const QStringList content {u"/home"_s, u"/safetyCustomContent"_s};
        QTest::newRow("Location: check-in") << ql::test::safetyButton(3, u"Check in"_s, u"Location"_s) << home
                                            << ql::test::kCheckInPath << QStringList {};
        // Showing the content does not replace the check-in: the row expects both the pushed page
        // and the request.
        QLCustomButton shown = ql::test::safetyButton(3, u"Check in"_s, u"Location"_s, {u"showContent"_s});
        QTest::newRow("Location with content: page, then check-in")
            << shown << content << ql::test::kCheckInPath << QStringList {};
        QTest::newRow("SOS: its page") << ql::test::safetyButton(7, u"SOS"_s, u"SOS"_s)
                                       << QStringList {u"/home"_s, u"/safety/sos"_s} << QString() << QStringList {};
        QLCustomButton form = ql::test::safetyButton(4, u"Report"_s, u"CustomForm"_s);
        ql::rest::QLAction trigger = ql::test::safetyAction(u"triggerIncident"_s);
        form.actions.append(trigger);
        // The row takes a copy of the button, so the template added to "form" afterwards changes
        // the next row and not this one. The "link" rows below are built the same way.
        QTest::newRow("CustomForm without template: nothing") << form << home << QString() << QStringList {};
        // A default-constructed template is enough to open the form: its presence decides here,
        // not its content.
        form.actions.first().incidentTemplate = ql::rest::QLIncidentTemplate {};
        QTest::newRow("CustomForm with template: the form")
            << form << QStringList {u"/home"_s, u"/safety/customForm"_s} << QString() << QStringList {};
        QLCustomButton link = ql::test::safetyButton(5, u"Intranet"_s, u"Content"_s, {u"showContent"_s});
        link.subtype = u"Hyperlink"_s;
        link.actions.first().hyperlink = u"https://example.org/safety"_s;
        QTest::newRow("Content hyperlink: the browser")
            << link << home << QString() << QStringList {u"https://example.org/safety"_s};
        // Subtype and action are those of the row before; the scheme alone makes the difference,
        // and neither the browser nor the content page may open.
        link.actions.first().hyperlink = u"file:///etc/passwd"_s;
        QTest::newRow("Content hyperlink outside the allow-list: nothing") << link << home << QString() << QStringList {};
        // Without an address the button falls back to its other meaning: "showContent" pushes the
        // content page although the subtype still says "Hyperlink".
        link.actions.first().hyperlink = QString();
        QTest::newRow("Content hyperlink empty: the content") << link << content << QString() << QStringList {};
        // Both content variants use the same route, so the stack alone cannot tell them apart;
        // dispatch() checks the page name as well.
        QLCustomButton report = ql::test::safetyButton(6, u"Travel"_s, u"Content"_s, {u"showContent"_s, u"showCountryReport"_s});
        QTest::newRow("Content with a country report") << report << content << QString() << QStringList {};
        QTest::newRow("Content without actions: nothing")
            << ql::test::safetyButton(6, u"Empty"_s, u"Content"_s) << home << QString() << QStringList {};
        QTest::newRow("PhoneCall without dialPhoneNumber: nothing")
            << ql::test::safetyButton(12, u"Call"_s, u"PhoneCall"_s, {u"reportLocation"_s}) << home << QString()
            << QStringList {};
        QTest::newRow("SelfReport: nothing")
            << ql::test::safetyButton(8, u"Self"_s, u"SelfReport"_s) << home << QString() << QStringList {};
        // The id is that of the SOS row above and the type differs only in case, yet no page may
        // open.
        QTest::newRow("type compared exactly")
            << ql::test::safetyButton(7, u"sos"_s, u"sos"_s) << home << QString() << QStringList {};
    }
    // Runs one button through performAction() and then checks every outlet at once: route stack,
    // contact requests and opened addresses. A row that expects nothing therefore fails on an
    // effect in any of them.
    void dispatch()
    {
        QFETCH(QLCustomButton, button);
        QFETCH(QStringList, stack);
        QFETCH(QString, request);
        QFETCH(QStringList, opened);
        SafetyRun run(dialogOverride());
        answerSafetyRequests(run);
        // The organisation has numbers: a button without "dialPhoneNumber" still dials none.
        run.setOrgSettings(orgWithNumbers({number(u"GB"_s, u"44"_s, u"999"_s)}, number(QString(), u"1"_s, u"911"_s)));
        // Gives the stack a known bottom page, so that pushed routes can be compared as a complete
        // list.
        ql::test::run(run.router->go(u"/home"_s));
        const auto actions = run.container().read(ql::safety::safetyActionsProvider);
        auto outcome = ql::test::observe(actions->performAction(button));
        QL_TRY_VERIFY(outcome->done);
        QVERIFY2(!outcome->failure, qPrintable(outcome->failureText()));
        // A dial comes one second after the button is pressed. Moving the clock past that point
        // makes an empty list mean "never dialled" and not merely "not dialled yet".
        run.run->clock.advance(2s);
        run.settle();
        QCOMPARE(run.stack(), stack);
        QStringList paths;
        // Only the contact endpoints count here, so a request to some other path would not disturb
        // the comparison.
        for (const auto& sent : run.server.requests())
            if (sent.path.startsWith(u"/api/v2/contacts/"_s))
                paths << sent.path;
        // Comparing lists instead of searching for the path also catches a request that was sent
        // twice.
        QCOMPARE(paths, request.isEmpty() ? QStringList {} : QStringList {request});
        QCOMPARE(m_launcher.opened, opened);
        if (stack.endsWith(u"/safetyCustomContent"_s)) {
            const QVariantMap shown = run.router->topProperties();
            QCOMPARE(shown.value(u"title"_s).toString(), button.name.value_or(QString()));
            // The country report takes precedence: the button in that row carries "showContent"
            // too, and still has to name the report page.
            QCOMPARE(shown.value(u"pageName"_s).toString(),
                     ql::safety::hasAction(button, u"showCountryReport"_s) ? u"CountryReportPage"_s : u"CustomContentPage"_s);
        }
        if (request == ql::test::kCheckInPath)
            QCOMPARE(run.toasts, QStringList {u"You have successfully checked in from this location."_s});
    }

    /// The organisation's list and default, the button's list and default, the country's case and blanks,
    /// and numbers dialled as stored.
    void emergencyNumber_data()
    {
        QTest::addColumn<QList<QLEmergencyPhoneNumber>>("orgList");
        QTest::addColumn<std::optional<QLEmergencyPhoneNumber>>("orgDefault");
        QTest::addColumn<QList<QLEmergencyPhoneNumber>>("buttonList");
        QTest::addColumn<std::optional<QLEmergencyPhoneNumber>>("buttonDefault");
        QTest::addColumn<bool>("hasCountry");
        QTest::addColumn<QString>("expected");
        using List = QList<QLEmergencyPhoneNumber>;
        const std::optional<QLEmergencyPhoneNumber> none;
        // An ordinary number is dialled as "+", country code and number: "44" and "999" give
        // "+44999".
        const auto orgGb = number(u"GB"_s, u"44"_s, u"999"_s);
        // A default needs no country of its own to be chosen; it steps in when the list has no
        // match.
        const auto orgDefault = number(QString(), u"1"_s, u"5550100"_s);
        QTest::newRow("organisation's number for the country")
            << List {orgGb} << std::optional(orgDefault) << List {} << none << true << u"+44999"_s;
        // The list knows only France and the country is Britain, so the default is taken: "+", "1"
        // and "5550100" give "+15550100".
        QTest::newRow("organisation's default") << List {number(u"FR"_s, u"33"_s, u"112"_s)} << std::optional(orgDefault)
                                                << List {} << none << true << u"+15550100"_s;
        // The country is trimmed and compared without case: " gB " matches "gb". The button's 101
        // then beats the organisation's 999.
        QTest::newRow("button's number for the country wins")
            << List {orgGb} << std::optional(orgDefault) << List {number(u" gB "_s, u"44"_s, u"101"_s)} << none << true
            << u"+44101"_s;
        // The button's default comes before the organisation's list. The button has no entry for
        // Britain, yet "+1211" wins over the organisation's exact match "+44999".
        QTest::newRow("button's default wins") << List {orgGb} << none << List {number(u"FR"_s, u"33"_s, u"112"_s)}
                                               << std::optional(number(QString(), u"1"_s, u"211"_s)) << true << u"+1211"_s;
        // Only when the button has neither a match nor a default does the choice move on to the
        // organisation.
        QTest::newRow("button without a match keeps the organisation's")
            << List {orgGb} << none << List {number(u"FR"_s, u"33"_s, u"112"_s)} << none << true << u"+44999"_s;
        // Without a country the British entry is passed over although it stands first; the entry
        // with an unset country matches instead.
        QTest::newRow("no country: only numbers without one")
            << List {orgGb, number(QString(), u"1"_s, u"911"_s)} << none << List {} << none << false << u"+1911"_s;
        QTest::newRow("blank country counts as none")
            << List {number(u"  "_s, u"1"_s, u"411"_s)} << none << List {} << none << false << u"+1411"_s;
        // An authority's number gets no "+44" in front; just the outer blanks go, so " 999 "
        // becomes "999".
        QTest::newRow("authority: as stored")
            << List {number(u"GB"_s, u"44"_s, u" 999 "_s, true)} << none << List {} << none << true << u"999"_s;
        // The country code "1" is left out and the blank inside the number survives.
        QTest::newRow("ignoreValidation: as stored")
            << List {} << none << List {} << std::optional(number(QString(), u"1"_s, u"0800 11"_s, false, true)) << true
            << u"0800 11"_s;
        // Putting the parts together would leave a bare "+". The result is an empty text instead,
        // which noNumberToast() shows being turned into a message.
        QTest::newRow("\"+\" alone is no number")
            << List {number(u"GB"_s, QString(), QString())} << none << List {} << none << true << QString();
        QTest::newRow("nothing anywhere") << List {} << none << List {} << none << true << QString();
    }
    // Keeps two kinds of "no number" apart: a button that can dial but finds nothing yields an
    // empty text, while a button without the dial action yields no value at all.
    void emergencyNumber()
    {
        QFETCH(QList<QLEmergencyPhoneNumber>, orgList);
        QFETCH(std::optional<QLEmergencyPhoneNumber>, orgDefault);
        QFETCH(QList<QLEmergencyPhoneNumber>, buttonList);
        QFETCH(std::optional<QLEmergencyPhoneNumber>, buttonDefault);
        QFETCH(bool, hasCountry);
        QFETCH(QString, expected);
        const auto settings = orgWithNumbers(orgList, orgDefault);
        const auto country = hasCountry ? std::optional(kBritain) : std::nullopt;
        QCOMPARE(ql::safety::emergencyNumberFor(phoneButton(buttonList, buttonDefault), settings, country),
                 std::optional(expected));
        // Without "dialPhoneNumber" there is no number at all.
        QCOMPARE(ql::safety::emergencyNumberFor(ql::test::safetyButton(12, u"Call"_s, u"PhoneCall"_s), settings, country),
                 std::optional<QString>());
    }

    /// The call's report starts at once; the dial follows one second later through the URL launcher,
    /// also when the report failed; without a handler for "tel:" the number is shown.
    void phoneCall_data()
    {
        // The body is compared byte for byte, so the order of the fields and the spelling "0.0"
        // are part of what these rows fix.
        QTest::addColumn<int>("reportStatus");
        QTest::addColumn<bool>("handles");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QByteArray>("body");
        // "reportLocation" puts the real position in the body, and "sendPhoneNumber" adds the
        // member's own number: prefix "44" and "5550199" give "+445550199".
        QTest::newRow("reported and dialled")
            << 200 << true << QStringList {u"reportLocation"_s, u"sendPhoneNumber"_s}
            << QByteArray(
                   "{\"latitude\":51.5,\"longitude\":-0.1276,\"buttonId\":12,\"buttonName\":\"Call\",\"fakeGis\":false,"
                   "\"userSelectedCountry\":\"United Kingdom\",\"phoneNumber\":\"+445550199\",\"callNumber\":\"+15550100\"}");
        // With neither action the position is sent as 0.0, 0.0 with "fakeGis" true, and the
        // member's number is empty. The number being called is reported all the same.
        QTest::newRow("without reportLocation: no position")
            << 200 << true << QStringList {}
            << QByteArray("{\"latitude\":0.0,\"longitude\":0.0,\"buttonId\":12,\"buttonName\":\"Call\",\"fakeGis\":true,"
                          "\"userSelectedCountry\":\"United Kingdom\",\"phoneNumber\":\"\",\"callNumber\":\"+15550100\"}");
        QTest::newRow("report failed, dialled all the same")
            << 500 << true << QStringList {}
            << QByteArray("{\"latitude\":0.0,\"longitude\":0.0,\"buttonId\":12,\"buttonName\":\"Call\",\"fakeGis\":true,"
                          "\"userSelectedCountry\":\"United Kingdom\",\"phoneNumber\":\"\",\"callNumber\":\"+15550100\"}");
        QTest::newRow("no tel handler: the number dialog")
            << 200 << false << QStringList {}
            << QByteArray("{\"latitude\":0.0,\"longitude\":0.0,\"buttonId\":12,\"buttonName\":\"Call\",\"fakeGis\":true,"
                          "\"userSelectedCountry\":\"United Kingdom\",\"phoneNumber\":\"\",\"callNumber\":\"+15550100\"}");
    }
    // Follows one call through its order in time: the report goes out, a second passes, then the
    // launcher is asked, and the number dialog appears only if the launcher declines.
    void phoneCall()
    {
        QFETCH(int, reportStatus);
        QFETCH(bool, handles);
        QFETCH(QStringList, actions);
        QFETCH(QByteArray, body);
        SafetyRun run(dialogOverride());
        run.server.on("POST", "/api/v2/contacts/emergency-calls", Reply::json(reportStatus, "{\"id\":6}"));
        m_launcher.handles = handles;
        // The list is empty, so the default is chosen whatever the country; the country set below
        // shows up only as "userSelectedCountry" in the report.
        run.setOrgSettings(orgWithNumbers({}, number(QString(), u"1"_s, u"5550100"_s)));
        // The session has to be filled before the action runs, because the report's body is built
        // from these values.
        ql::test::run(run.session->setEmergencyCountry(kBritain));
        ql::test::run(run.session->setSafetyPhoneNumber(u"5550199"_s));
        ql::test::run(run.session->setSafetyPhoneCountry(kBritain));
        const auto actionsOf = run.container().read(ql::safety::safetyActionsProvider);
        auto outcome = ql::test::observe(actionsOf->performAction(phoneButton({}, std::nullopt, actions)));
        // The report must be out before the clock is touched; this shows that it does not wait for
        // the delay.
        QL_TRY_COMPARE(run.requestsTo("POST", ql::test::kEmergencyCallPath).size(), 1);
        QCOMPARE(run.requestsTo("POST", ql::test::kEmergencyCallPath).first().body, body);
        QVERIFY(m_launcher.opened.isEmpty());
        // Stopping at 999 ms and then adding 1 ms pins the delay to exactly one second. Settling
        // in between lets a dial that came too early show itself.
        run.run->clock.advance(999ms);
        run.settle();
        QVERIFY(m_launcher.opened.isEmpty());
        run.run->clock.advance(1ms);
        QL_TRY_VERIFY(outcome->done);
        // Expected in every row, also where the launcher declines, since the attempt is recorded
        // as well.
        QCOMPARE(m_launcher.opened, QStringList {u"tel:+15550100"_s});
        // The two characters around the number are Unicode's left-to-right isolate and its end
        // mark. They keep the "+" in front of the digits when the surrounding text runs right to
        // left.
        QCOMPARE(m_dialogs->shown, handles ? QStringList {}
                                           : QStringList {u"number: Emergency Call|No application on this computer can place "
                                                          u"calls. Dial this number from a phone:|\u2066+15550100\u2069"_s});
        // A refused report is told; the number is dialled all the same.
        QL_TRY_COMPARE(run.toasts,
                       reportStatus == 500 ? QStringList {ql::Localization::current().genericErrorText()} : QStringList {});
    }

    void telAddress_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("address");
        QTest::newRow("plus kept") << u"+15550100"_s << u"tel:+15550100"_s;
        QTest::newRow("blanks encoded") << u"0800 11"_s << u"tel:0800%2011"_s;
        // Nothing in the number can change the scheme or add parts to the address.
        QTest::newRow("no other scheme") << u"javascript:alert(1)"_s << u"tel:javascript%3Aalert%281%29"_s;
        // "?" and "#" would start a query and a fragment; as "%3F" and "%23" they stay part of the
        // number.
        QTest::newRow("no query or fragment") << u"1?x=2#y"_s << u"tel:1%3Fx%3D2%23y"_s;
    }
    // Checks the finished address as well as its scheme, and that the allow-list for external
    // addresses accepts it; the launcher would otherwise have nothing it may open.
    void telAddress()
    {
        QFETCH(QString, number);
        QFETCH(QString, address);
        const QUrl url = ql::safety::telUrl(number);
        QCOMPARE(url.toString(QUrl::FullyEncoded), address);
        QCOMPARE(url.scheme(), u"tel"_s);
        QVERIFY(ql::ui::isAllowedExternalUrl(url));
    }

    // The default number exists but all its parts are empty, so the choice ends in an empty text.
    // The member is told, and neither a report nor a dial may follow.
    void noNumberToast()
    {
        SafetyRun run(dialogOverride());
        run.setOrgSettings(orgWithNumbers({}, number(QString(), QString(), QString())));
        const auto actions = run.container().read(ql::safety::safetyActionsProvider);
        ql::test::run(actions->performAction(phoneButton({}, std::nullopt)));
        QCOMPARE(run.toasts, QStringList {u"No Emergency Number found"_s});
        // Goes past the one-second dial delay, so that a late dial would be caught too.
        run.run->clock.advance(2s);
        run.settle();
        QVERIFY(run.server.requests().isEmpty());
        QVERIFY(m_launcher.opened.isEmpty());
    }

    void checkIn_data()
    {
        // A status of 0 stands for a connection closed without an answer, and an empty body for a
        // row in which no request may be sent. "retries" holds the answers given to the retry
        // dialog.
        QTest::addColumn<bool>("hasPosition");
        QTest::addColumn<bool>("journey");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<bool>>("retries");
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<QByteArray>("body");
        const QString retryText =
            u"retry: Unable to fetch current location. Please ensure wifi is enabled as this is required for location services."_s;
        const QString success = u"You have successfully checked in from this location."_s;
        // Outside a journey "escortlineId" is written as null and not left out. The phone number
        // is empty because this test stores none in the session.
        const QByteArray sent =
            "{\"latitude\":51.5,\"longitude\":-0.1276,\"buttonId\":3,\"buttonName\":\"Check in\",\"fakeGis\":false,"
            "\"escortlineId\":null,\"phoneNumber\":\"\"}";
        QTest::newRow("success") << true << false << 200 << QList<bool> {} << QStringList {} << QStringList {success} << sent;
        QTest::newRow("no position: the retry dialog, nothing sent")
            << false << false << 200 << QList<bool> {false} << QStringList {retryText} << QStringList {} << QByteArray();
        // The answer "yes" also sets the position through onRetry, so the second attempt sends the
        // same body as a check-in that had a position from the start.
        QTest::newRow("no position, retried with one")
            << false << false << 200 << QList<bool> {true} << QStringList {retryText} << QStringList {success} << sent;
        QTest::newRow("safety disabled: its toast only")
            << true << false << 400 << QList<bool> {} << QStringList {}
            << QStringList {u"Safety is disabled; check with your administrator."_s} << sent;
        QTest::newRow("500 without a code: the generic error, no success")
            << true << false << 500 << QList<bool> {} << QStringList {} << QStringList {u"Something went wrong"_s} << sent;
        QTest::newRow("journey check-in refused: the generic error")
            << true << true << 500 << QList<bool> {} << QStringList {} << QStringList {u"Something went wrong"_s}
            << QByteArray("{\"latitude\":51.5,\"longitude\":-0.1276,\"buttonId\":3,\"buttonName\":\"Check in\",\"fakeGis\":false,"
                          "\"escortlineId\":31,\"phoneNumber\":\"\"}");
        QTest::newRow("journey check-in with 11301: its text")
            << true << true << 400 << QList<bool> {} << QStringList {}
            << QStringList {u"Safety is disabled; check with your administrator."_s}
            << QByteArray("{\"latitude\":51.5,\"longitude\":-0.1276,\"buttonId\":3,\"buttonName\":\"Check in\",\"fakeGis\":false,"
                          "\"escortlineId\":31,\"phoneNumber\":\"\"}");
        // The server received the request, so the outcome is unknown. The member gets a text of
        // its own, and checkIn() verifies that exactly one request was made.
        QTest::newRow("answer lost after the server took it: may have been sent, not sent again")
            << true << false << 0 << QList<bool> {} << QStringList {}
            << QStringList {u"This may have been sent, but no answer came back. Sending it again may send it twice."_s} << sent;
        // A journey check-in does not stop to ask for a retry: without a position it goes out at
        // once with zeros and "fakeGis" true.
        QTest::newRow("journey without position: 0, 0, not real")
            << false << true << 200 << QList<bool> {} << QStringList {} << QStringList {success}
            << QByteArray("{\"latitude\":0.0,\"longitude\":0.0,\"buttonId\":3,\"buttonName\":\"Check in\",\"fakeGis\":true,"
                          "\"escortlineId\":31,\"phoneNumber\":\"\"}");
    }
    // Calls checkIn() directly rather than through a button, because the journey's id, the journey
    // flag and the success callback are arguments that a row has to control.
    void checkIn()
    {
        QFETCH(bool, hasPosition);
        QFETCH(bool, journey);
        QFETCH(int, status);
        QFETCH(QList<bool>, retries);
        QFETCH(QStringList, dialogs);
        QFETCH(QStringList, toasts);
        QFETCH(QByteArray, body);
        SafetyRun run(dialogOverride());
        // Each status picks a reply that exercises a different error path: 400 carries the code
        // 11301, 500 carries a message without a code, and 0 drops the connection.
        if (status == 400)
            run.server.on("POST", "/api/v2/contacts/checkins", Reply::json(400, "{\"error\":{\"code\":11301}}"));
        else if (status == 500)
            run.server.on("POST", "/api/v2/contacts/checkins", Reply::json(500, "{\"message\":\"boom\"}"));
        else if (status == 0)
            run.server.on("POST", "/api/v2/contacts/checkins", ql::test::Action::close());
        else
            answerSafetyRequests(run);
        if (!hasPosition)
            run.geolocation->position.reset();
        m_dialogs->retryAnswers = retries;
        // The callback keeps its own handle to the fake geolocation and no reference to "run",
        // since the dialogs that store it outlive the run.
        auto geolocation = run.geolocation;
        m_dialogs->onRetry = [geolocation] { geolocation->setPosition(51.5, -0.1276); };
        const QLCustomButton button = ql::test::safetyButton(3, u"Check in"_s, u"Location"_s);
        // The success text comes from this callback alone, so its absence from the failure rows
        // shows that the callback was not called.
        std::function<void()> onSuccess = [] { ql::ui::Toast::instance().show(ql::Localization::current().checkInSuccess()); };
        auto outcome = ql::test::observe(
            ql::safety::checkIn(run.ref(), button, journey ? std::optional<qint64>(31) : std::nullopt, onSuccess, journey));
        QL_TRY_VERIFY(outcome->done);
        // Even a refused check-in has to finish without an exception; the failure reaches the
        // member as a toast and does not travel up to the caller.
        QVERIFY2(!outcome->failure, qPrintable(outcome->failureText()));
        QCOMPARE(m_dialogs->shown, dialogs);
        const auto posts = run.requestsTo("POST", ql::test::kCheckInPath);
        QCOMPARE(posts.size(), body.isEmpty() ? 0 : 1);
        if (!body.isEmpty())
            QCOMPARE(posts.first().body, body);
        QL_TRY_COMPARE(run.toasts, toasts);
    }

    /// Every failed safety call reaches the member: the server's code text when the table has one, the
    /// network text without a connection, otherwise (a 500 without code, a time-out, a request that
    /// could not be built) the generic error.
    void failureToasts_data()
    {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("toast");
        // Builds a failure as the HTTP layer would raise it. A status of 0 leaves the response
        // unset, as with a time-out or a missing connection; any other status fills both the raw
        // body and the parsed JSON, so that a handler can read either.
        const auto http = [](ql::rest::HttpFailureKind kind, int status, const char* body) {
            ql::rest::RequestOptions request;
            request.path = u"/contacts/checkins"_s;
            std::optional<ql::rest::Response> response;
            if (status) {
                response = ql::rest::Response {};
                response->request = request;
                response->statusCode = status;
                response->body = body;
                response->data = ql::json::tryParse(QByteArray(body));
            }
            return std::make_exception_ptr(ql::rest::HttpFailure(request, kind, response));
        };
        const QString generic = u"Something went wrong"_s;
        using Kind = ql::rest::HttpFailureKind;
        QTest::newRow("500 without a code") << http(Kind::badResponse, 500, "{}") << generic;
        QTest::newRow("400 with 11301") << http(Kind::badResponse, 400, "{\"error\":{\"code\":11301}}")
                                        << u"Safety is disabled; check with your administrator."_s;
        QTest::newRow("receive time-out: not a sign-in text") << http(Kind::receiveTimeout, 0, "") << generic;
        QTest::newRow("no connection") << http(Kind::connectionError, 0, "") << ql::Localization::current().networkUnavailable();
        // This failure is no HTTP failure at all, so the handler also has to cope with exceptions
        // from before a request exists.
        QTest::newRow("a request that could not be built")
            << std::make_exception_ptr(ql::StateError("A journey needs the active account's device id")) << generic;
    }
    // Passes the failure straight to showSafetyFailure(), without a server or a button. The whole
    // toast list is compared, so a second message would fail the row.
    void failureToasts()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, toast);
        SafetyRun run;
        ql::test::run(ql::safety::showSafetyFailure(run.container().read(ql::exceptionHandlerProvider), failure));
        QL_TRY_COMPARE(run.toasts, QStringList {toast});
    }

    /// Location services off outside a journey: the facade's prompt, and nothing is sent.
    void checkInNeedsPermission()
    {
        int prompts = 0;
        std::vector<ql::Override> extra = dialogOverride();
        // Counts the prompts and declines. The counter is declared before the run, so it outlives
        // the presenter that refers to it.
        extra.push_back(ql::location::locationDialogPresenterProvider.overrideWithValue([&prompts]() -> QCoro::Task<bool> {
            ++prompts;
            co_return false;
        }));
        SafetyRun run(std::move(extra));
        // The endpoint would answer normally, so an empty request list is due to the declined
        // prompt and not to a missing reply.
        answerSafetyRequests(run);
        run.geolocation->servicesEnabled = false;
        ql::test::run(ql::safety::checkIn(run.ref(), ql::test::safetyButton(3, u"Check in"_s, u"Location"_s), std::nullopt, {}));
        QCOMPARE(prompts, 1);
        // The retry dialog belongs to a missing position; switched-off services must lead to the
        // location prompt alone.
        QVERIFY(m_dialogs->shown.isEmpty());
        QVERIFY(run.requestsTo("POST", ql::test::kCheckInPath).isEmpty());
    }

    void utilities_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<std::optional<QString>>("callback");
        QTest::newRow("with country") << u"5550100"_s << u"44"_s << std::optional(u"+445550100"_s);
        // Without a country the prefix falls back to "1", so "5550100" becomes "+15550100".
        QTest::newRow("no country: 1") << u"5550100"_s << QString() << std::optional(u"+15550100"_s);
        // A missing number yields no value, rather than a lone prefix such as "+44".
        QTest::newRow("no number: none") << QString() << u"44"_s << std::optional<QString>();
    }
    void utilities()
    {
        QFETCH(QString, phone);
        QFETCH(QString, prefix);
        QFETCH(std::optional<QString>, callback);
        // Only the prefix matters to this test; the other values are fillers. An empty prefix in
        // the table stands for having no country at all.
        const auto country = prefix.isEmpty() ? std::nullopt : std::optional(ql::CountryModel {u"X"_s, u"X"_s, u"XX"_s, prefix});
        QCOMPARE(ql::safety::callbackNumber(phone, country), callback);
    }

    void systemSosVideo_data()
    {
        QTest::addColumn<QList<QLCustomButton>>("buttons");
        QTest::addColumn<bool>("video");
        // The button is of type SOS but lacks the system flag, so it does not count, and the
        // answer is the default: video on.
        QTest::newRow("no system SOS button") << QList<QLCustomButton> {ql::test::safetyButton(2, u"SOS"_s, u"SOS"_s)} << true;
        QTest::newRow("system SOS with video")
            << QList<QLCustomButton> {ql::test::safetyButton(2, u"SOS"_s, u"SOS"_s, {u"recordVideoAudio"_s}, true)} << true;
        // The flag is the last argument. Once a system button exists, its own actions decide, and
        // without "recordVideoAudio" the answer is no.
        QTest::newRow("system SOS without video")
            << QList<QLCustomButton> {ql::test::safetyButton(2, u"SOS"_s, u"SOS"_s, {}, true)} << false;
    }
    void systemSosVideo()
    {
        QFETCH(QList<QLCustomButton>, buttons);
        QFETCH(bool, video);
        SafetyRun run;
        run.setOrgSettings(ql::test::safetyOrgSettings(buttons, false));
        QCOMPARE(ql::safety::getSystemSOSVideoAudioAction(run.ref()), video);
    }

    /// The program's own dialogs: without a page hosting them a request is answered at once (no retry);
    /// with one, QML's answer comes back.
    void dialogHost()
    {
        // Built without dialogOverride(), so the provider hands out the program's own dialogs and
        // not the recorder.
        SafetyRun run;
        const auto dialogs = run.container().read(ql::safety::safetyDialogsProvider);
        auto unhosted = ql::test::observe(dialogs->askRetry(u"m"_s));
        QL_TRY_VERIFY(unhosted->done);
        QCOMPARE(unhosted->value, std::optional<bool>(false));
        // The host is a single instance for the whole program, so the attached state set here has
        // to be taken back at the end of the test.
        auto& host = ql::safety::SafetyDialogHost::instance();
        host.setAttached(true);
        int shownId = 0;
        QString shownMessage;
        // The signal carries the id under which the answer must be given. The slot writes to local
        // variables, so it has to be disconnected before the function returns.
        const auto connection = connect(&host, &ql::safety::SafetyDialogHost::dialogRequested, this,
                                        [&](int id, const QString&, const QString& message, const QString&, const QString&) {
                                            shownId = id;
                                            shownMessage = message;
                                        });
        auto hosted = ql::test::observe(dialogs->askRetry(u"again?"_s));
        // No waiting here: the request must have been announced by the time askRetry() hands back
        // its task.
        QCOMPARE(shownMessage, u"again?"_s);
        // With a page attached, the question stays open until answer() is called with its id,
        // unlike the unhosted request above.
        QVERIFY(!hosted->done);
        host.answer(shownId, true);
        QL_TRY_VERIFY(hosted->done);
        QCOMPARE(hosted->value, std::optional<bool>(true));
        disconnect(connection);
        host.setAttached(false);
    }
};

#include "tst_safety_actions.moc"

} // namespace QL_FILE_SCOPE

// Defines main(), which must stand at global scope; hence the macro comes after the namespace is
// closed and names the class with its scope.
QTEST_MAIN(QL_FILE_SCOPE::TestSafetyActions)
