// The Escortline pages in a real QML engine over the safety run: the running page's countdown text,
// warning colours and exit mode, the PIN entry with its message and error colours, the explanation's
// Continue by keyboard, the PIN page and the check-in time field, and no property of any page object holding the PIN or the
// duress code. With QL_ESCORTLINE_SCREENSHOTS naming a folder, the screenshots slot saves the pages in the light and dark themes
// (under Xvfb).

#include "safety_pages.h"

#include "core/http_client/session_manager.h"
#include "kernel/bidi_text.h"
#include "kit/patience.h"
#include "ql_local_storage/app_lifecycle_state.h"
#include "router/route_table.h"
#include "ui/mobile/safety/escortline_active.h"

#include <QQuickItem>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ql::test::Reply;
using ql::test::SafetyRun;

using ql::test::firstNamed;
using ql::test::namedText;
using ql::test::propertyTexts;

namespace {

// The two codes share no digit, and neither occurs in 1111 or 1357, the wrong codes typed below,
// so a text that contains one of them points to that code and not to a typed mistake.
const QString kPagePin = u"2468"_s;
const QString kPageDuress = u"9731"_s;

// Goes to the pages as a QVariant, since the route's extras are a QVariantMap.
ql::rest::QLCustomButton journeyButton()
{
    return ql::test::safetyButton(3, u"Walk"_s, u"Chaperone"_s);
}

} // namespace

// A test function calls startRun, opens its page through openRoute or openJourney, and then finds
// the page's items by object name. QtTest calls cleanup after each function and data row, so a
// test starts without the pages, requests or router stack of the one before.
class TestEscortlinePages : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();
    // Made once in initTestCase and kept for the whole class, so a theme change made by one row
    // stays until cleanup undoes it.
    std::unique_ptr<ql::test::QmlTestTheme> m_texts;
    // Null between tests; startRun fills it and cleanup empties it. A test must call startRun
    // before it uses any helper that opens a page.
    std::unique_ptr<SafetyRun> m_run;
    // Declared after m_run, so it is destroyed first: members go in reverse order, and the stage
    // was started on the run.
    ql::test::SafetyPageStage m_stage;

    // Registers the replies before any page exists, so a request made while a page opens already
    // has its answer.
    void startRun()
    {
        m_run = std::make_unique<SafetyRun>();
        m_run->server.on("POST", "/api/v2/contacts/escortlines", Reply::json(200, "{\"id\":77}"));
        // The 77 in the path is the id that the POST reply gives and that openJourney passes as
        // escortlineId, so ending the journey finds this reply.
        m_run->server.on("PUT", "/api/v2/contacts/escortlines/77", Reply::json(200, "{\"id\":77}"));
        m_run->server.on("POST", "/api/v2/contacts/checkins", Reply::json(200, "{\"id\":\"ci-1\"}"));
        m_run->server.on("POST", "/api/v2/contacts/panics", Reply::json(200, "{\"panicId\":42}"));
        ql::test::run(m_run->session->setDuressCode(kPageDuress));
        m_stage.start(*m_run, QSize(480, 760));
    }

    /// The page of `location` as the route table builds it, on the shown window.
    QQuickItem* openRoute(const QString& location, const QVariantMap& extra)
    {
        // The push comes first because makeTop builds whatever page is on top of the router's
        // stack. The result is null if no page was built, so callers check it with QVERIFY before
        // reading items.
        ql::test::run(m_run->router->push(location, extra));
        QQuickItem* page = m_stage.makeTop(*m_run->router);
        if (!page)
            return nullptr;
        // The window is shown before the events are processed, so the deferred opening runs on a
        // visible page.
        m_stage.show();
        QCoreApplication::processEvents(); // the page's deferred opening
        return page;
    }

    // Opens the running page directly, without passing through the explanation, PIN and time
    // pages. The interval is in seconds: 46 shows as 00:46, and 900 is a quarter of an hour.
    QQuickItem* openJourney(qint64 interval)
    {
        return openRoute(u"/safety/escortline_active"_s, QVariantMap {{u"pin"_s, kPagePin},
                                                                      {u"interval"_s, interval},
                                                                      {u"button"_s, QVariant::fromValue(journeyButton())},
                                                                      {u"escortlineId"_s, 77}});
    }

    /// Types `code` into the page's PIN entry as the member would.
    void type(QQuickItem* page, const QString& code)
    {
        // The digits go to the window as input for the pinInput item. Processing events afterwards
        // lets queued handlers run, so the caller can read the message or colour at once.
        ql::test::typeDigits(m_stage.window.get(), firstNamed(page, u"pinInput"_s), code);
        QCoreApplication::processEvents();
    }

    // Calls the button's press action directly, so it needs no active window or pointer position.
    // Real clicks and keys are covered by captionedButtons.
    static void press(QQuickItem* page, const QString& name) { ql::test::callPressAction(firstNamed(page, name)); }

private slots:
    void initTestCase()
    {
        m_texts = ql::test::startSafetyScreens(m_sink);
        // Set once for the whole class; no test here changes it.
        ql::setLastLifecycleState(ql::AppLifecycleState::resumed);
    }

    // The stage stops before the run is destroyed, because its pages were built on that run. This
    // also runs after a skipped screenshots row, where startRun was not reached; resetting the
    // null pointer then does nothing.
    void cleanup()
    {
        m_stage.stop();
        m_run.reset();
        // The texts object outlives the test, so without this the dark screenshots row would leave
        // the dark scheme on for what follows.
        m_texts->colorScheme.setDark(false);
    }

    /// The page starts the countdown; an interval of 46 s warns at 45 s (tip and red ring), one of
    /// 45 s never does.
    void runningPageWarning_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("warns");
        // The rows sit on either side of the threshold: the first counts down from 46 to 45, the
        // second begins at 45.
        QTest::newRow("46 s") << 46 << true;
        QTest::newRow("45 s") << 45 << false;
    }
    void runningPageWarning()
    {
        QFETCH(int, interval);
        QFETCH(bool, warns);
        startRun();
        QQuickItem* page = openJourney(interval);
        QVERIFY(page);
        // Putting the bare number after "00:" works because both intervals have two digits and are
        // below 60. The expected text passes through leftToRight as the displayed one carries the
        // same direction marks.
        QCOMPARE(namedText(page, u"journeyTime"_s), ql::leftToRight(u"00:%1"_s.arg(interval)));
        QCOMPARE(namedText(page, u"journeyTip"_s), u"Enter your PIN code before the timer expires"_s);
        // Advances 1 s for the 46 s row and 0 s for the 45 s row, so both show 00:45. What still
        // differs is whether the countdown arrived there or began there.
        m_run->seconds(interval - 45);
        QCOMPARE(namedText(page, u"journeyTime"_s), ql::leftToRight(u"00:45"_s));
        QCOMPARE(namedText(page, u"journeyTip"_s), warns ? u"Your time is running out to enter your PIN code"_s
                                                         : u"Enter your PIN code before the timer expires"_s);
        QObject* state = page->property("pageState").value<QObject*>();
        QCOMPARE(state->property("warning").toBool(), warns);
    }

    /// A wrong code shows the message under red boxes and uses an attempt; the PIN checks in and
    /// empties the entry; exit mode swaps the tip and hides the ring.
    void runningPageEntry()
    {
        startRun();
        QQuickItem* page = openJourney(900);
        QVERIFY(page);
        QQuickItem* entry = firstNamed(page, u"qlPinCode"_s);
        // Read before anything is typed, so the later comparison needs no fixed colour value and
        // holds whatever the theme's normal colour is.
        const QColor normal = entry->property("boxColor").value<QColor>();
        type(page, u"1111"_s);
        QCOMPARE(namedText(page, u"pinMessage"_s), u"Your codes do not match."_s);
        QVERIFY(firstNamed(page, u"pinMessage"_s)->isVisible());
        QVERIFY(entry->property("boxColor").value<QColor>() != normal);
        QCOMPARE(m_run->toasts, QStringList {u"2 attempts remaining"_s});
        QVERIFY(firstNamed(page, u"pinClear"_s)->isVisible());
        // The wrong digits are emptied first, so the PIN is typed into a blank entry.
        QMetaObject::invokeMethod(entry, "clear");
        QCoreApplication::processEvents();
        type(page, kPagePin);
        QL_TRY_COMPARE(m_run->requestsTo("POST", ql::test::kCheckInPath).size(), 1);
        QL_TRY_COMPARE(entry->property("text").toString(), QString());
        // The wrong code had left 2 attempts; the right PIN brings the count back to 3.
        QCOMPARE(m_run->container().notifier(ql::safety::escortlineActiveProvider)->remainingAttempts(), 3);

        press(page, u"journeyExitButton"_s);
        QCOMPARE(namedText(page, u"journeyTip"_s), u"Enter your PIN code to Exit"_s);
        QVERIFY(!firstNamed(page, u"journeyRing"_s)->isVisible());
        QVERIFY(firstNamed(page, u"cancelExitButton"_s)->isVisible());
        // The same PIN now ends the journey: in exit mode it leads to a PUT on the journey, where
        // before it led to a check-in POST.
        type(page, kPagePin);
        QL_TRY_COMPARE(m_run->requestsTo("PUT", u"/api/v2/contacts/escortlines/77"_s).size(), 1);
        QL_TRY_COMPARE(m_run->stack(), QStringList {u"/home"_s});
        QVERIFY(!m_run->container().notifier(ql::safety::escortlineActiveProvider)->isRunning());
    }

    /// The PIN page, confirming with another code: the message, and next stays disabled.
    void pinPageMismatch()
    {
        startRun();
        // With a pin in the extras the page opens at its confirming step, as the tip checked below
        // shows, and compares what is typed with 2468.
        QQuickItem* page = openRoute(u"/safety/escortline_set_pin_code"_s,
                                     QVariantMap {{u"button"_s, QVariant::fromValue(journeyButton())}, {u"pin"_s, kPagePin}});
        QVERIFY(page);
        QCOMPARE(namedText(page, u"pinTip"_s), u"To confirm your new PIN code please re-enter it below."_s);
        type(page, u"1357"_s);
        QCOMPARE(namedText(page, u"pinMessage"_s), u"Your codes do not match."_s);
        QVERIFY(!firstNamed(page, u"pinNextButton"_s)->isEnabled());
        QMetaObject::invokeMethod(firstNamed(page, u"qlPinCode"_s), "clear");
        type(page, kPagePin);
        QVERIFY(firstNamed(page, u"pinNextButton"_s)->isEnabled());
        QCOMPARE(m_run->stack().last(), u"/safety/escortline_set_pin_code"_s); // 100 ms after the focus goes
        // The delay runs on the run's own clock, so the page stays put until the test advances it.
        // The check just before shows that it had not moved on early.
        m_run->run->clock.advance(100ms);
        QL_TRY_COMPARE(m_run->stack().last(), u"/safety/escortline_checkin_time"_s);
    }

    /// The interval field: "0", "61" and "" disable start and colour the hint; "05" is valid.
    void checkInTimeField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        // 0 and 61 are refused at the low and high ends, and the empty text is refused too. 05
        // shows that a leading zero does not make a number invalid.
        QTest::newRow("0") << u"0"_s << false;
        QTest::newRow("61") << u"61"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("05") << u"05"_s << true;
    }
    void checkInTimeField()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        startRun();
        QQuickItem* page = openRoute(u"/safety/escortline_checkin_time"_s,
                                     QVariantMap {{u"button"_s, QVariant::fromValue(journeyButton())}, {u"pin"_s, kPagePin}});
        QVERIFY(page);
        // The named item wraps the real text input, which it exposes through its "field" property.
        QObject* field = firstNamed(page, u"intervalField"_s)->property("field").value<QObject*>();
        QCOMPARE(field->property("text").toString(), u"1"_s);
        // Sets the text directly instead of by key events, so the row's exact value, even the
        // empty one, reaches the page's check.
        field->setProperty("text", typed);
        QCoreApplication::processEvents();
        QCOMPARE(firstNamed(page, u"checkInTimeStartButton"_s)->property("enabled").toBool(), valid);
        const QColor hint = firstNamed(page, u"intervalHint"_s)->property("color").value<QColor>();
        // Compares two truths: the hint has this opaque red exactly when the value is invalid. For
        // 05 this also proves that the hint is not red.
        QCOMPARE(hint == QColor::fromRgba(0xFFB3261E), !valid);
    }

    /// The interval by keyboard alone: the field has the keyboard when the page opens, Ctrl+A and typing
    /// replace the interval, Return starts the journey with it.
    void intervalByKeyboard()
    {
        startRun();
        // A copy of the account gets a device id and is made active again. The tests that start a
        // journey from the time page prepare this and the position first; checkInTimeField looks
        // at the enabled state alone and does without.
        auto account = *m_run->session->currentAccount();
        account.deviceId = u"dev-1"_s;
        ql::test::run(m_run->session->setActiveAccount(account));
        ql::test::run(m_run->container().notifier(ql::safety::createEscortlineNotifierProvider)->requestCurrentPosition());
        QQuickItem* page = openRoute(u"/safety/escortline_checkin_time"_s,
                                     QVariantMap {{u"button"_s, QVariant::fromValue(journeyButton())}, {u"pin"_s, kPagePin}});
        QVERIFY(page);
        QQuickWindow* window = m_stage.window.get();
        // Qt reports an active focus item and handles keys as a user would see them once the
        // window is active, so the test waits for that before looking at focus.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, ql::test::patienceMs()));
        auto* field = firstNamed(page, u"intervalField"_s)->property("field").value<QQuickItem*>();
        QVERIFY(field);
        QL_TRY_COMPARE(window->activeFocusItem(), field);
        // The field opens with "1" in it. Selecting all makes the next digit replace it; otherwise
        // 1 and 5 would be added to the old text and the check for "15" would fail.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_1);
        QTest::keyClick(window, Qt::Key_5);
        QCOMPARE(field->property("text").toString(), u"15"_s);
        QTest::keyClick(window, Qt::Key_Return);
        QL_TRY_COMPARE(m_run->requestsTo("POST", u"/api/v2/contacts/escortlines"_s).size(), 1);
        // The comma in the pattern ends the number, so an interval such as 150 would not match.
        QVERIFY(m_run->requestsTo("POST", u"/api/v2/contacts/escortlines"_s).first().body.contains("\"interval\":15,"));
    }

    /// The explanation by keyboard alone: Continue has the keyboard when the page opens, with its focus
    /// ring shown, and Space goes on to the PIN page.
    void explanationByKeyboard()
    {
        startRun();
        // Puts /home at the bottom of the stack, so the final check can tell what lies beneath the
        // PIN page.
        ql::test::run(m_run->router->go(u"/home"_s));
        QQuickItem* page =
            openRoute(u"/safety/escortline_explanation"_s, QVariantMap {{u"button"_s, QVariant::fromValue(journeyButton())}});
        QVERIFY(page);
        QQuickWindow* window = m_stage.window.get();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, ql::test::patienceMs()));
        QQuickItem* continueButton = firstNamed(page, u"escortlineContinueButton"_s);
        QVERIFY(continueButton);
        QL_TRY_COMPARE(window->activeFocusItem(), continueButton);
        // Searched inside the button, so a focus ring on another control cannot satisfy the check.
        QQuickItem* ring = firstNamed(continueButton, u"focusRing"_s);
        QVERIFY(ring && ring->isVisible());
        QTest::keyClick(window, Qt::Key_Space);
        QL_TRY_COMPARE(m_run->router->location(), u"/safety/escortline_set_pin_code"_s);
        // The explanation is gone from the stack: Continue replaced it, so going back from the PIN
        // page leads to /home.
        QCOMPARE(m_run->stack(), (QStringList {u"/home"_s, u"/safety/escortline_set_pin_code"_s}));
    }

    /// The words under the journey's round buttons belong to them: a click on "Exit", "SOS Now" or
    /// "Start" (or on its disc) acts as the button, and Tab reaches the button, whose Space presses it.
    void captionedButtons_data()
    {
        // "caption" and "disc" are pointer clicks on that part of the button; "space" and "enter"
        // reach it by Tab and press that key.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("how");
        QTest::newRow("'Exit' caption clicked") << u"journeyExitButton"_s << u"caption"_s;
        QTest::newRow("'Exit' by Tab and Space") << u"journeyExitButton"_s << u"space"_s;
        QTest::newRow("'SOS Now' caption clicked") << u"journeySosButton"_s << u"caption"_s;
        QTest::newRow("'SOS Now' round button clicked") << u"journeySosButton"_s << u"disc"_s;
        QTest::newRow("'Start' caption clicked") << u"checkInTimeStartButton"_s << u"caption"_s;
        QTest::newRow("'Start' by Tab and Enter") << u"checkInTimeStartButton"_s << u"enter"_s;
        QTest::newRow("'Cancel' caption clicked") << u"checkInTimeCancelButton"_s << u"caption"_s;
    }
    void captionedButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, how);
        startRun();
        auto account = *m_run->session->currentAccount();
        account.deviceId = u"dev-1"_s;
        ql::test::run(m_run->session->setActiveAccount(account));
        const auto journey = m_run->container().notifier(ql::safety::escortlineActiveProvider);
        // The name's prefix picks the page: the checkInTime buttons are on the time page, the
        // journey buttons on the running page.
        const bool timePage = button.startsWith(u"checkInTime"_s);
        QQuickItem* page = nullptr;
        if (timePage) {
            ql::test::run(m_run->container().notifier(ql::safety::createEscortlineNotifierProvider)->requestCurrentPosition());
            page = openRoute(u"/safety/escortline_checkin_time"_s,
                             QVariantMap {{u"button"_s, QVariant::fromValue(journeyButton())}, {u"pin"_s, kPagePin}});
        } else {
            page = openJourney(900);
        }
        QVERIFY(page);
        QQuickItem* target = firstNamed(page, button);
        QVERIFY(target);
        QQuickWindow* window = m_stage.window.get();
        if (how == u"caption"_s || how == u"disc"_s) {
            // The part is looked up within the target button, because the page has several round
            // buttons with parts of the same names.
            QQuickItem* part = firstNamed(target, how == u"caption"_s ? u"floatingActionCaption"_s : u"floatingActionDisc"_s);
            QVERIFY(part && part->isVisible());
            ql::test::clickCentre(part);
        } else {
            window->requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(window, ql::test::patienceMs()));
            // Sends no Tab if the target already has the focus, and gives up after 20. The check
            // after the loop turns a button that Tab cannot reach into a failure instead of an
            // endless loop.
            for (int tab = 0; tab < 20 && !target->hasActiveFocus(); ++tab)
                QTest::keyClick(window, Qt::Key_Tab);
            QVERIFY(target->hasActiveFocus());
            // Key_Enter is the keypad's key in Qt; intervalByKeyboard covers Key_Return.
            QTest::keyClick(window, how == u"space"_s ? Qt::Key_Space : Qt::Key_Enter);
        }
        if (button == u"journeyExitButton"_s) {
            QL_TRY_COMPARE(namedText(page, u"journeyTip"_s), u"Enter your PIN code to Exit"_s);
        } else if (button == u"journeySosButton"_s) {
            QL_TRY_COMPARE(journey->state(), 0);
            QVERIFY(!journey->silentSOS());
        } else if (button == u"checkInTimeStartButton"_s) {
            QL_TRY_COMPARE(m_run->requestsTo("POST", u"/api/v2/contacts/escortlines"_s).size(), 1);
        } else {
            // Waits until the page has closed before counting, so the zero covers what Cancel
            // itself did: it leaves without starting a journey.
            QL_TRY_COMPARE(m_run->stack(), QStringList {u"/home"_s});
            QCOMPARE(m_run->requestsTo("POST", u"/api/v2/contacts/escortlines"_s).size(), 0);
        }
    }

    /// After a journey on the page, no property of any object holds the PIN or the duress code.
    void noSecretInProperties()
    {
        startRun();
        QQuickItem* page = openJourney(900);
        QVERIFY(page);
        // A wrong code and then the right one, so the scan follows both the mismatch and the
        // check-in. The duress code is not typed; it is present through the session alone.
        type(page, u"1111"_s);
        QMetaObject::invokeMethod(firstNamed(page, u"qlPinCode"_s), "clear");
        type(page, kPagePin);
        QL_TRY_COMPARE(m_run->requestsTo("POST", ql::test::kCheckInPath).size(), 1);
        // The entry holds the PIN while it is being typed, so the scan has to wait until it has
        // been emptied or it would find the PIN there.
        QL_TRY_COMPARE(firstNamed(page, u"qlPinCode"_s)->property("text").toString(), QString());
        const QStringList texts = propertyTexts(page);
        // Guards the loop below: if the walk over the page found few or no texts, the loop would
        // pass without proving anything.
        QVERIFY(texts.size() > 50);
        for (const QString& shown : texts) {
            // Uses contains and not equality, so a code inside a longer text counts too. The
            // offending text is printed on failure.
            QVERIFY2(!shown.contains(kPagePin), qPrintable(shown));
            QVERIFY2(!shown.contains(kPageDuress), qPrintable(shown));
        }
        // Applies the same check to the lines captured by the sink, which was handed over in
        // initTestCase.
        for (const QString& line : m_sink->lines()) {
            QVERIFY2(!line.contains(kPagePin), qPrintable(line));
            QVERIFY2(!line.contains(kPageDuress), qPrintable(line));
        }
    }

    void screenshots_data() { ql::test::addThemeRows(); }
    void screenshots()
    {
        QFETCH(bool, dark);
        const QString folder = ql::test::screenshotFolder("QL_ESCORTLINE_SCREENSHOTS");
        // Checked before startRun, so an ordinary test run skips these rows without building a
        // page.
        if (folder.isEmpty())
            QSKIP("Set QL_ESCORTLINE_SCREENSHOTS to a folder and run under a display");
        m_texts->colorScheme.setDark(dark);
        startRun();
        // At 46 s the first picture shows the plain countdown; the single second advanced below
        // takes it to 45 and gives the warning picture.
        QQuickItem* page = openJourney(46);
        QVERIFY(page);
        // Waits in real time, which lets the window paint before it is saved; the countdown is
        // moved by the run's seconds call instead.
        QTest::qWait(200);
        QVERIFY(ql::test::saveShot(*m_stage.window, folder, u"escortline-running"_s, dark));
        m_run->seconds(1);
        QTest::qWait(200);
        QVERIFY(ql::test::saveShot(*m_stage.window, folder, u"escortline-warning"_s, dark));
        press(page, u"journeyExitButton"_s);
        QTest::qWait(200);
        QVERIFY(ql::test::saveShot(*m_stage.window, folder, u"escortline-exit"_s, dark));
        // Removes the finished page so the next one is photographed on an empty stage, while the
        // run itself carries on.
        m_stage.clearPages();

        QQuickItem* pinPage = openRoute(u"/safety/escortline_set_pin_code"_s,
                                        QVariantMap {{u"button"_s, QVariant::fromValue(journeyButton())}, {u"pin"_s, kPagePin}});
        QVERIFY(pinPage);
        // The wrong code is left in the entry, so the picture keeps the message and the error
        // colours.
        type(pinPage, u"1357"_s);
        QTest::qWait(200);
        QVERIFY(ql::test::saveShot(*m_stage.window, folder, u"escortline-pin-mismatch"_s, dark));
        m_stage.clearPages();

        QQuickItem* timePage = openRoute(u"/safety/escortline_checkin_time"_s,
                                         QVariantMap {{u"button"_s, QVariant::fromValue(journeyButton())}, {u"pin"_s, kPagePin}});
        QVERIFY(timePage);
        QTest::qWait(200);
        QVERIFY(ql::test::saveShot(*m_stage.window, folder, u"escortline-checkin-time"_s, dark));
        m_stage.clearPages();

        QQuickItem* explanation =
            openRoute(u"/safety/escortline_explanation"_s, QVariantMap {{u"button"_s, QVariant::fromValue(journeyButton())}});
        QVERIFY(explanation);
        QTest::qWait(200);
        QVERIFY(ql::test::saveShot(*m_stage.window, folder, u"escortline-explanation"_s, dark));
    }
};

#include "tst_escortline_pages.moc"

} // namespace QL_FILE_SCOPE

// The macro defines main, which must be at global scope, so it stands after the namespace closes
// and names the class in full.
QTEST_MAIN(QL_FILE_SCOPE::TestEscortlinePages)
