// The SOS page in a real QML engine over the safety run: the pre-SOS countdown's texts, "SOS Now",
// "Cancel", a journey's page (also in a window that is never shown), a page opened while an SOS runs.
// With QL_SOS_SCREENSHOTS naming a folder, the screenshots slot saves the countdown at "07" and the
// activated body with automatic check-in on (under Xvfb).

#include "safety_pages.h"

#include "core/location/location_switches.h"
#include "kernel/bidi_text.h"
#include "kit/patience.h"
#include "ql_localization/localization.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_ui_toolkit/url_launcher.h"
#include "router/route_table.h"
#include "ui/mobile/safety/safety_actions.h"
#include "ui/mobile/safety/safety_dialogs.h"
#include "ui/mobile/safety/safety_navigation.h"

#include <QGlyphRun>
#include <QJSValue>
#include <QQmlComponent>
#include <QQuickItem>
#include <QScopeGuard>
#include <QTest>
#include <QTextLayout>

#include <cmath>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ql::test::Reply;
using ql::test::SafetyRun;

using ql::test::firstNamed;

namespace {

ql::rest::QLCustomButton pageButton()
{
    return ql::test::safetyButton(7, u"SOS"_s, u"SOS"_s);
}

} // namespace

class TestSosPage : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();
    std::unique_ptr<ql::test::QmlTestTheme> m_texts;
    std::unique_ptr<SafetyRun> m_run;
    ql::test::SafetyPageStage m_stage;

    void startRun(bool autoCheckIn = false, std::vector<ql::Override> extra = {})
    {
        m_run = std::make_unique<SafetyRun>(std::move(extra));
        m_run->server.on("POST", "/api/v2/contacts/panics", Reply::json(200, "{\"panicId\":42}"));
        m_run->server.on("POST", "/api/v2/contacts/checkins", Reply::json(200, "{\"id\":\"ci-1\"}"));
        m_run->setOrgSettings(ql::test::safetyOrgSettings({pageButton()}, autoCheckIn));
        m_stage.start(*m_run, QSize(720, 720));
        m_run->listenToSos(); // the home page's listener
    }

    /// A page made as the routed app makes it, on the window (shown or not).
    QQuickItem* openPage(std::optional<qint64> journey, bool shown = true)
    {
        const QVariantMap properties {{u"button"_s, QVariant::fromValue(pageButton())},
                                      {u"escortlineId"_s, journey ? QVariant::fromValue(*journey) : QVariant()}};
        QQuickItem* page = m_stage.make(QString::fromLatin1(ql::router::kSosPage), properties);
        if (!page)
            return nullptr;
        if (shown)
            m_stage.show();
        QCoreApplication::processEvents(); // the page's deferred opening
        return page;
    }

    /// The remaining seconds as shown, which must stand isolated left to right.
    static QString remaining(QQuickItem* page)
    {
        const QString shown = ql::test::namedText(page, u"sosRemaining"_s);
        if (shown.size() < 2 || shown.front() != QChar(0x2066) || shown.back() != QChar(0x2069))
            return u"not isolated: "_s + shown;
        return shown.mid(1, shown.size() - 2);
    }
    static bool activated(QQuickItem* page) { return firstNamed(page, u"sosActivatedBody"_s)->isVisible(); }
    static bool sending(QQuickItem* page) { return firstNamed(page, u"sosSendingBody"_s)->isVisible(); }
    static bool failedShown(QQuickItem* page) { return firstNamed(page, u"sosFailedBody"_s)->isVisible(); }

    /// Nothing on the page says that the SOS is active or activated.
    static bool saysNothingActive(QQuickItem* page)
    {
        const QStringList texts = ql::test::visibleTexts(page);
        return !texts.contains(u"SOS is active"_s) && !texts.contains(u"SOS Mode Activated"_s);
    }

    /// The organisation's emergency-call button, dialling +1 555 0100.
    static ql::rest::QLCustomButton emergencyCallButton()
    {
        ql::rest::QLCustomButton call = ql::test::safetyButton(12, u"Call"_s, u"PhoneCall"_s);
        ql::rest::QLAction dial = ql::test::safetyAction(u"dialPhoneNumber"_s);
        ql::rest::QLEmergencyPhoneNumber dialled;
        dialled.countryCode = u"1"_s;
        dialled.phoneNumber = u"5550100"_s;
        dial.defaultNumber = dialled;
        call.actions.append(dial);
        return call;
    }

    static void press(QQuickItem* page, const QString& name) { ql::test::callPressAction(firstNamed(page, name)); }

    int posts() const { return m_run->requestsTo("POST", ql::test::kPanicPath).size(); }

private slots:
    void initTestCase() { m_texts = ql::test::startSafetyScreens(m_sink); }

    void cleanup()
    {
        m_stage.stop();
        m_run.reset();
    }

    /// "10" … "01" in one-second steps, one panic at 10, then the activated body.
    void countdown()
    {
        startRun();
        QQuickItem* page = openPage(std::nullopt);
        QVERIFY(page);
        QVERIFY(!activated(page));
        for (int second = 0; second < 10; ++second) {
            QCOMPARE(remaining(page), QString::number(10 - second).rightJustified(2, u'0'));
            QCOMPARE(firstNamed(page, u"sosCountdownButtons"_s)->isVisible(), true);
            m_run->seconds(1);
        }
        QL_TRY_COMPARE(posts(), 1);
        QL_TRY_VERIFY(activated(page));
        QCOMPARE(page->property("pageState").value<QObject*>()->property("activated").toBool(), true);
        m_run->seconds(3);
        QCOMPARE(posts(), 1);
    }

    /// "SOS Now" at 3 (also pressed twice): one panic, and the count stops.
    void sosNow_data()
    {
        QTest::addColumn<int>("presses");
        QTest::newRow("once") << 1;
        QTest::newRow("twice") << 2;
    }
    void sosNow()
    {
        QFETCH(int, presses);
        startRun();
        QQuickItem* page = openPage(std::nullopt);
        QVERIFY(page);
        m_run->seconds(3);
        QCOMPARE(remaining(page), u"07"_s);
        for (int i = 0; i < presses; ++i)
            press(page, u"sosNowButton"_s);
        QL_TRY_COMPARE(posts(), 1);
        QL_TRY_VERIFY(activated(page));
        m_run->seconds(10);
        QCOMPARE(posts(), 1);
    }

    /// "Cancel": no panic, "/home", nothing running.
    void cancel()
    {
        startRun();
        QQuickItem* page = openPage(std::nullopt);
        QVERIFY(page);
        ql::test::run(m_run->router->push(u"/safety/sos"_s, QVariantMap {{u"button"_s, QVariant::fromValue(pageButton())}}));
        m_run->seconds(4);
        press(page, u"sosCancelButton"_s);
        QL_TRY_COMPARE(m_run->stack(), QStringList {u"/home"_s});
        m_run->seconds(12);
        QCOMPARE(posts(), 0);
        QVERIFY(!m_run->sos()->running());
    }

    /// A journey's page shows the activated body at once and raises the SOS, also in a window that is
    /// never shown (in the tray, or minimised, nothing is drawn).
    void journey_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("window shown") << true;
        QTest::newRow("window hidden") << false;
    }
    void journey()
    {
        QFETCH(bool, shown);
        startRun();
        QQuickItem* page = openPage(77, shown);
        QVERIFY(page);
        QVERIFY(sending(page) || activated(page));
        QVERIFY(!firstNamed(page, u"sosCountdownBody"_s)->isVisible());
        QL_TRY_COMPARE(posts(), 1);
        QL_TRY_VERIFY(activated(page));
        QVERIFY(!sending(page));
        QVERIFY(m_run->requestsTo("POST", ql::test::kPanicPath).first().body.contains("\"escortlineId\":77"));
    }

    /// A page opened while an SOS runs starts nothing and shows that SOS (activated once its panic is in).
    void reopenedWhileRunning()
    {
        startRun();
        QQuickItem* first = openPage(std::nullopt);
        QVERIFY(first);
        press(first, u"sosNowButton"_s);
        QL_TRY_COMPARE(posts(), 1);
        QQuickItem* second = openPage(std::nullopt);
        QVERIFY(second);
        QL_TRY_VERIFY(activated(second));
        QVERIFY(!firstNamed(second, u"sosCountdownBody"_s)->isVisible());
        m_run->seconds(12);
        QCOMPARE(posts(), 1);
    }

    /// The words under the round buttons belong to them: a click on the caption or on the disc acts as
    /// the button (under a pointer cursor), and Tab reaches each button, whose Space and Enter press it.
    void captionedButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("cancels");
        QTest::newRow("'Cancel' caption clicked") << u"sosCancelButton"_s << u"caption"_s << true;
        QTest::newRow("'SOS Now' caption clicked") << u"sosNowButton"_s << u"caption"_s << false;
        QTest::newRow("'SOS Now' round button clicked") << u"sosNowButton"_s << u"disc"_s << false;
        QTest::newRow("Tab to 'Cancel', Space") << u"sosCancelButton"_s << u"space"_s << true;
        QTest::newRow("Tab to 'SOS Now', Enter") << u"sosNowButton"_s << u"enter"_s << false;
        QTest::newRow("Tab to 'Cancel', Return") << u"sosCancelButton"_s << u"return"_s << true;
    }
    void captionedButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, how);
        QFETCH(bool, cancels);
        startRun();
        ql::test::run(m_run->router->push(u"/safety/sos"_s, QVariantMap {{u"button"_s, QVariant::fromValue(pageButton())}}));
        QQuickItem* page = openPage(std::nullopt);
        QVERIFY(page);
        m_run->seconds(2);
        QQuickItem* target = firstNamed(page, button);
        QVERIFY(target);
        QQuickWindow* window = m_stage.window.get();
        if (how == u"caption"_s || how == u"disc"_s) {
            QQuickItem* part = firstNamed(target, how == u"caption"_s ? u"floatingActionCaption"_s : u"floatingActionDisc"_s);
            QVERIFY(part && part->isVisible());
            const QPoint centre = part->mapToScene(QPointF(part->width() / 2, part->height() / 2)).toPoint();
            QTest::mouseMove(window, centre);
            QL_TRY_COMPARE(window->cursor().shape(), Qt::PointingHandCursor);
            ql::test::clickCentre(part);
        } else {
            window->requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(window, ql::test::patienceMs()));
            for (int tab = 0; tab < 12 && !target->hasActiveFocus(); ++tab)
                QTest::keyClick(window, Qt::Key_Tab);
            QVERIFY(target->hasActiveFocus());
            QVERIFY(firstNamed(target, u"floatingActionFocusRing"_s)->isVisible());
            const Qt::Key key = how == u"space"_s ? Qt::Key_Space : how == u"enter"_s ? Qt::Key_Enter : Qt::Key_Return;
            QTest::keyClick(window, key);
        }
        if (cancels) {
            QL_TRY_COMPARE(m_run->stack(), QStringList {u"/home"_s});
            m_run->seconds(12);
            QCOMPARE(posts(), 0);
        } else {
            QL_TRY_COMPARE(posts(), 1);
            QL_TRY_VERIFY(activated(page));
        }
    }

    void failedPageStartsOnRetry_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light theme") << false;
        QTest::newRow("dark theme") << true;
    }
    /// Once the panic failed the keyboard starts on "Retry" (Return sends a new panic), whose label stands out
    /// from its colour by at least 4.5:1 in both themes.
    void failedPageStartsOnRetry()
    {
        QFETCH(bool, dark);
        m_texts->colorScheme.setDark(dark);
        auto lightAgain = qScopeGuard([this] { m_texts->colorScheme.setDark(false); });
        startRun();
        m_run->server.on("POST", "/api/v2/contacts/panics",
                         QList<ql::test::Action> {Reply::json(500, "{}"), Reply::json(200, "{\"panicId\":43}")});
        QQuickItem* page = openPage(std::nullopt);
        QVERIFY(page);
        press(page, u"sosNowButton"_s);
        QL_TRY_VERIFY(failedShown(page));
        QQuickItem* retry = firstNamed(page, u"sosRetryButton"_s);
        QVERIFY(retry);
        QL_TRY_COMPARE(page->window()->activeFocusItem(), retry);

        const auto luminance = [](const QColor& colour) {
            const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
        };
        const QColor label = retry->property("foregroundColor").value<QColor>();
        auto* background = retry->property("background").value<QQuickItem*>();
        QVERIFY(background);
        const QColor fill = background->property("color").value<QColor>();
        const double a = luminance(label);
        const double b = luminance(fill);
        const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
        QVERIFY2(ratio >= 4.5, qPrintable(label.name() + u" on "_s + fill.name() + u": "_s + QString::number(ratio, 'f', 2)));

        QTest::keyClick(page->window(), Qt::Key_Return);
        QL_TRY_COMPARE(posts(), 2);
    }

    /// A refused panic leaves no "SOS is active": the page says the alarm failed, offers a new try
    /// (a new panic) and, when the organisation has an emergency-call button, its number to call. A
    /// panic whose connection closed after it went out may have reached the server: not sent again, and
    /// the page says the organisation may not have been alerted.
    void refusedPanic_data()
    {
        QTest::addColumn<bool>("emergencyButton");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("cut");
        QTest::newRow("no emergency-call button") << false << QString() << false;
        QTest::newRow("with the emergency-call button") << true << u"+15550100"_s << false;
        QTest::newRow("cut after it went out, with the emergency-call button") << true << u"+15550100"_s << true;
    }
    void refusedPanic()
    {
        QFETCH(bool, emergencyButton);
        QFETCH(QString, number);
        QFETCH(bool, cut);
        startRun();
        const ql::test::Action first = cut ? ql::test::Action::close() : ql::test::Action(Reply::json(500, "{}"));
        m_run->server.on("POST", "/api/v2/contacts/panics",
                         QList<ql::test::Action> {first, Reply::json(200, "{\"panicId\":43}")});
        QList<ql::rest::QLCustomButton> buttons {pageButton()};
        if (emergencyButton) {
            ql::rest::QLCustomButton call = ql::test::safetyButton(12, u"Call"_s, u"PhoneCall"_s);
            ql::rest::QLAction dial = ql::test::safetyAction(u"dialPhoneNumber"_s);
            ql::rest::QLEmergencyPhoneNumber dialled;
            dialled.countryCode = u"1"_s;
            dialled.phoneNumber = u"5550100"_s;
            dial.defaultNumber = dialled;
            call.actions.append(dial);
            buttons.append(call);
        }
        m_run->setOrgSettings(ql::test::safetyOrgSettings(buttons, false));
        QQuickItem* page = openPage(std::nullopt);
        QVERIFY(page);
        press(page, u"sosNowButton"_s);
        QL_TRY_VERIFY(firstNamed(page, u"sosFailedBody"_s)->isVisible());
        QVERIFY(!activated(page));
        QVERIFY(!firstNamed(page, u"sosCountdownBody"_s)->isVisible());
        QVERIFY(!firstNamed(page, u"sosCountdownButtons"_s)->isVisible());
        QCOMPARE(ql::test::namedText(page, u"sosFailedText"_s),
                 cut ? u"The SOS alarm could not be confirmed. Your organization may not have been alerted.\n\n"
                       u"An unconfirmed SOS alarm may still be open. To cancel it, call the emergency number."_s
                     : u"The SOS alarm failed. Your organization has not been alerted."_s);
        QVERIFY(!ql::test::visibleTexts(page).contains(u"SOS is active"_s));
        QCOMPARE(firstNamed(page, u"sosEmergencyCall"_s)->isVisible(), emergencyButton);
        QCOMPARE(ql::test::namedText(page, u"sosEmergencyNumber"_s), ql::leftToRight(number));
        QL_TRY_COMPARE(m_run->toasts, QStringList {cut ? ql::Localization::current().sosAlarmUnconfirmed()
                                                       : ql::Localization::current().genericErrorText()});
        m_run->seconds(5);
        QVERIFY(firstNamed(page, u"sosFailedBody"_s)->isVisible());
        QCOMPARE(posts(), 1);

        // "Retry" sends a new panic at once.
        ql::test::clickCentre(firstNamed(page, u"sosRetryButton"_s));
        QL_TRY_COMPARE(posts(), 2);
        QL_TRY_VERIFY(activated(page));
        QVERIFY(!firstNamed(page, u"sosFailedBody"_s)->isVisible());
    }

    /// A panic the server has not answered is never shown as an active SOS: the page says that it is
    /// being sent. Answered after the client's time-out, or never: at the time-out the failure page,
    /// and the SOS has ended although the position report that follows the panic still waits for its
    /// service; the Escortline tile no longer leads to the SOS page; a late answer with no newer SOS
    /// becomes the running SOS; Retry and the SOS button each send a new panic at once.
    void slowPanic_data()
    {
        QTest::addColumn<bool>("answeredLate");
        QTest::newRow("answered after the client's time-out") << true;
        QTest::newRow("never answered") << false;
    }
    void slowPanic()
    {
        QFETCH(bool, answeredLate);
        // The run's member API client, with a short time-out.
        std::vector<ql::Override> extra;
        extra.push_back(ql::rest::qlHttpClientProvider.overrideWith([](ql::Ref& ref) {
            ql::rest::HttpClientOptions options;
            options.receiveTimeout = 300ms;
            return ql::rest::buildQlHttpClient(ref, options);
        }));
        startRun(false, std::move(extra));
        const ql::test::Action first = answeredLate ? ql::test::Action::hold() : ql::test::Action::stall();
        m_run->server.on("POST", "/api/v2/contacts/panics",
                         QList<ql::test::Action> {first, ql::test::Action::stall(), Reply::json(200, "{\"panicId\":44}")});
        // The position report after each panic goes to a service that never answers.
        m_run->server.on("POST", "/locations/batch", ql::test::Action::stall());
        const ql::rest::QLCustomButton walk = ql::test::safetyButton(30, u"Walk home"_s, u"Chaperone"_s);
        auto settings = ql::test::safetyOrgSettings({pageButton(), walk, emergencyCallButton()}, false);
        settings.enablePrivateIncidentZone = true;
        m_run->setOrgSettings(settings);
        ql::test::run(m_run->container().notifier(ql::location::incidentZoneEnabledProvider)->setEnabled(true));
        ql::test::run(m_run->session->setDuressCode(u"2580"_s));
        ql::test::run(m_run->router->push(u"/safety/sos"_s, QVariantMap {{u"button"_s, QVariant::fromValue(pageButton())}}));
        QQuickItem* page = openPage(std::nullopt);
        QVERIFY(page);

        press(page, u"sosNowButton"_s);
        QL_TRY_COMPARE(posts(), 1);
        std::shared_ptr<ql::test::HeldReply> held;
        if (answeredLate) {
            QL_TRY_VERIFY(!m_run->server.heldReplies().isEmpty());
            held = m_run->server.heldReplies().first();
        }
        QVERIFY(sending(page));
        QVERIFY(!activated(page));
        QVERIFY(!firstNamed(page, u"sosCountdownBody"_s)->isVisible());
        QVERIFY(ql::test::visibleTexts(page).contains(ql::Localization::current().loading()));
        QVERIFY(saysNothingActive(page));

        // The time-out: the failure page, and the SOS has ended while the position report still waits.
        m_run->run->clock.advance(300ms);
        QL_TRY_VERIFY(failedShown(page));
        QVERIFY(!sending(page) && !activated(page) && saysNothingActive(page));
        QVERIFY(!m_run->sos()->running());
        QL_TRY_COMPARE(m_run->requestsTo("POST", u"/locations/batch"_s).size(), 1);
        QCOMPARE(ql::test::namedText(page, u"sosEmergencyNumber"_s), ql::leftToRight(u"+15550100"_s));

        // The Escortline tile goes to the journey, not to the ended SOS.
        ql::test::run(ql::safety::clickEscortline(m_run->ref(), walk));
        QL_TRY_COMPARE(m_run->stack().last(), u"/safety/escortline_explanation"_s);
        ql::test::run(m_run->router->pop());
        QCOMPARE(m_run->stack().last(), u"/safety/sos"_s);

        // A late answer of the first panic, with no newer SOS: the server alerted the organisation, so
        // it is the member's running SOS.
        if (answeredLate) {
            held->reply(Reply::json(200, "{\"panicId\":42}"));
            QL_TRY_VERIFY(activated(page));
            QVERIFY(!failedShown(page));
            QVERIFY(m_run->sos()->running());
            m_run->seconds(6);
            QVERIFY(activated(page));
            QCOMPARE(posts(), 1);
            return;
        }

        // Retry: a new panic at once, shown as being sent, failing again at its time-out.
        ql::test::clickCentre(firstNamed(page, u"sosRetryButton"_s));
        QL_TRY_COMPARE(posts(), 2);
        QL_TRY_VERIFY(sending(page));
        QVERIFY(saysNothingActive(page));
        m_run->run->clock.advance(300ms);
        QL_TRY_VERIFY(failedShown(page));
        QVERIFY(!m_run->sos()->running());

        // The SOS button while the failure shows: a new panic at once, accepted this time.
        ql::test::run(ql::safety::clickSOS(m_run->ref(), pageButton()));
        QL_TRY_COMPARE(posts(), 3);
        QL_TRY_VERIFY(activated(page));
        QVERIFY(!failedShown(page));
        QCOMPARE(m_run->stack().last(), u"/safety/sos"_s);
    }

    /// The failure page follows the organisation settings and the emergency country that come after it
    /// (a fresh sign-in's settings, the country the home page selects by itself): its emergency number
    /// shows once they give one.
    void emergencyNumberArrivesAfterTheFailure()
    {
        startRun();
        m_run->server.on("POST", "/api/v2/contacts/panics", Reply::json(500, "{}"));
        QQuickItem* page = openPage(std::nullopt);
        QVERIFY(page);
        press(page, u"sosNowButton"_s);
        QL_TRY_VERIFY(failedShown(page));
        QVERIFY(!firstNamed(page, u"sosEmergencyCall"_s)->isVisible());
        m_run->setOrgSettings(ql::test::safetyOrgSettings({pageButton(), emergencyCallButton()}, false));
        QL_TRY_VERIFY(firstNamed(page, u"sosEmergencyCall"_s)->isVisible());
        QCOMPARE(ql::test::namedText(page, u"sosEmergencyNumber"_s), ql::leftToRight(u"+15550100"_s));
    }

    /// An isolated number reads left to right inside a right-to-left sentence: its "+" stands left of
    /// its digits, which keep their order (laid out bare in an Arabic sentence it showed "442079460100+").
    void numbersReadLeftToRightInArabic_data()
    {
        QTest::addColumn<QString>("number");
        QTest::newRow("phone number") << u"+442079460100"_s;
        QTest::newRow("number with blanks") << u"+1 555 0100"_s;
        QTest::newRow("time") << u"04:05"_s;
    }
    void numbersReadLeftToRightInArabic()
    {
        QFETCH(QString, number);
        const QString sentence = u"\u0627\u062A\u0635\u0644 "_s + ql::leftToRight(number) + u" \u0627\u0644\u0622\u0646"_s;
        QTextLayout layout(sentence, QFont());
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(2000);
        layout.endLayout();
        const int start = int(sentence.indexOf(number));
        // Where a character's glyph stands (none for a blank).
        const auto xOf = [&layout](int index) -> std::optional<qreal> {
            const QList<QGlyphRun> runs = layout.glyphRuns(index, 1);
            if (runs.isEmpty() || runs.first().positions().isEmpty())
                return std::nullopt;
            return runs.first().positions().first().x();
        };
        // Every character of the number stands right of the one before it.
        std::optional<qreal> previous;
        for (int i = start; i < start + number.size(); ++i) {
            const std::optional<qreal> x = xOf(i);
            if (!x || number.at(i - start) == u' ')
                continue;
            if (previous)
                QVERIFY2(*x > *previous, qPrintable(u"at "_s + QString::number(i - start)));
            previous = x;
        }
        QVERIFY(previous);
    }

    /// The program's dialogs: the layer the routed app holds shows a requested dialog with its texts and
    /// answers with the member's choice; without the layer a request is answered "no" at once.
    void dialogLayer_data()
    {
        QTest::addColumn<bool>("retry");
        QTest::newRow("retry") << true;
        QTest::newRow("cancel") << false;
    }
    void dialogLayer()
    {
        QFETCH(bool, retry);
        startRun();
        QQmlComponent component(m_stage.engine.get());
        component.setData("import QtQuick\nimport Quillorane.Safety\nItem { width: 720; height: 720\n"
                          "SafetyDialogLayer { anchors.fill: parent } }",
                          QUrl(u"qrc:/tst_sos_page/Layer.qml"_s));
        auto* layer = qobject_cast<QQuickItem*>(component.create());
        QVERIFY2(layer, qPrintable(component.errorString()));
        layer->setParentItem(m_stage.window->contentItem());
        m_stage.pages.append(layer);
        m_stage.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_stage.window.get(), ql::test::patienceMs()));
        QVERIFY(ql::safety::SafetyDialogHost::instance().attached());
        const auto dialogs = m_run->container().read(ql::safety::safetyDialogsProvider);
        auto answer = ql::test::observe(dialogs->askRetry(u"Unable to fetch current location. Try again."_s));
        QQuickItem* shown = nullptr;
        QL_TRY_VERIFY((shown = firstNamed(m_stage.window->contentItem(), u"safetyDialog"_s)) != nullptr);
        QCOMPARE(shown->property("message").toString(), u"Unable to fetch current location. Try again."_s);
        QCOMPARE(shown->property("secondaryLabel").toString(), u"Cancel"_s);
        QCOMPARE(shown->property("primaryLabel").toString(), u"Retry"_s);
        if (retry) {
            QJSValue action = shown->property("primaryAction").value<QJSValue>();
            QVERIFY(action.isCallable());
            action.call();
        } else {
            QVERIFY(QMetaObject::invokeMethod(shown, "closeRequested"));
        }
        QL_TRY_VERIFY(answer->done);
        QCOMPARE(answer->value, std::optional<bool>(retry));
        QL_TRY_VERIFY(!firstNamed(m_stage.window->contentItem(), u"safetyDialog"_s));
        m_stage.clearPages();
        QVERIFY(!ql::safety::SafetyDialogHost::instance().attached());
    }

    /// No program dials: the number comes in a dialog with its title, the sentence and the number as
    /// text to select and copy.
    void numberDialog()
    {
        startRun();
        QQmlComponent component(m_stage.engine.get());
        component.setData("import QtQuick\nimport Quillorane.Safety\nItem { width: 720; height: 720\n"
                          "SafetyDialogLayer { anchors.fill: parent } }",
                          QUrl(u"qrc:/tst_sos_page/NumberLayer.qml"_s));
        auto* layer = qobject_cast<QQuickItem*>(component.create());
        QVERIFY2(layer, qPrintable(component.errorString()));
        layer->setParentItem(m_stage.window->contentItem());
        m_stage.pages.append(layer);
        m_stage.show();
        struct NoDialler final : ql::ui::UrlLauncher {
            bool launch(const QUrl&) override { return false; }
        } launcher;
        ql::ui::UrlLauncher::setInstance(&launcher);
        const auto restore = qScopeGuard([] { ql::ui::UrlLauncher::setInstance(nullptr); });
        auto dialled = ql::test::observe(ql::safety::dial(m_run->ref(), u"+15550100"_s));
        QQuickItem* shown = nullptr;
        QL_TRY_VERIFY((shown = firstNamed(m_stage.window->contentItem(), u"safetyDialog"_s)) != nullptr);
        QCOMPARE(shown->property("titleText").toString(), u"Emergency Call"_s);
        QCOMPARE(shown->property("message").toString(),
                 u"No application on this computer can place calls. Dial this number from a phone:"_s);
        QQuickItem* detail = firstNamed(shown, u"dialogDetail"_s);
        QVERIFY(detail && detail->isVisible());
        QCOMPARE(detail->property("text").toString(), ql::leftToRight(u"+15550100"_s));
        QVERIFY(detail->property("selectByMouse").toBool());
        QVERIFY(detail->property("readOnly").toBool());
        QVERIFY(QMetaObject::invokeMethod(detail, "selectAll"));
        QCOMPARE(detail->property("selectedText").toString(), ql::leftToRight(u"+15550100"_s));
        QVERIFY(!dialled->done);
        QVERIFY(QMetaObject::invokeMethod(shown, "closeRequested"));
        QL_TRY_VERIFY(dialled->done);
        m_stage.clearPages();
    }

    void screenshots()
    {
        const QString folder = ql::test::screenshotFolder("QL_SOS_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("Set QL_SOS_SCREENSHOTS to a folder and run under a display");
        startRun(true);
        QQuickItem* page = openPage(std::nullopt);
        QVERIFY(page);
        m_run->seconds(3);
        QCOMPARE(remaining(page), u"07"_s);
        QTest::qWait(300);
        QVERIFY(m_stage.window->grabWindow().save(folder + u"/sos-countdown-07.png"_s));
        press(page, u"sosNowButton"_s);
        QL_TRY_VERIFY(activated(page));
        QL_TRY_VERIFY(m_run->container().read(ql::location::autoCheckinEnabledProvider));
        QL_TRY_VERIFY(firstNamed(page, u"sosAutoCheckInText"_s)->isVisible());
        QTest::qWait(300);
        QVERIFY(m_stage.window->grabWindow().save(folder + u"/sos-activated.png"_s));
        m_stage.clearPages();

        // A refused panic, with the organisation's emergency-call number.
        m_run->server.on("POST", "/api/v2/contacts/panics", Reply::json(500, "{}"));
        ql::rest::QLCustomButton call = ql::test::safetyButton(12, u"Call"_s, u"PhoneCall"_s);
        ql::rest::QLAction dial = ql::test::safetyAction(u"dialPhoneNumber"_s);
        ql::rest::QLEmergencyPhoneNumber dialled;
        dialled.countryCode = u"1"_s;
        dialled.phoneNumber = u"5550100"_s;
        dial.defaultNumber = dialled;
        call.actions.append(dial);
        m_run->setOrgSettings(ql::test::safetyOrgSettings({pageButton(), call}, true));
        m_run->seconds(130);
        page = openPage(std::nullopt);
        QVERIFY(page);
        press(page, u"sosNowButton"_s);
        QL_TRY_VERIFY(firstNamed(page, u"sosFailedBody"_s)->isVisible());
        QTest::qWait(300);
        QVERIFY(m_stage.window->grabWindow().save(folder + u"/sos-failed.png"_s));
    }
};

#include "tst_sos_page.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestSosPage)
