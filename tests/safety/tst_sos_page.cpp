// The SOS page in a real QML engine over the safety run: the pre-SOS countdown's texts, "SOS Now",
// "Cancel", a journey's page (also in a window that is never shown), a page opened while an SOS runs.
// With QL_SOS_SCREENSHOTS naming a folder, the screenshots slot saves the countdown at "07" and the
// activated body with automatic check-in on (under Xvfb).

#include "safety_pages.h"

#include "core/location/location_switches.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/url_launcher.h"
#include "router/route_table.h"
#include "ui/mobile/safety/safety_actions.h"
#include "ui/mobile/safety/safety_dialogs.h"

#include <QJSValue>
#include <QQmlComponent>
#include <QQuickItem>
#include <QScopeGuard>
#include <QTest>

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

    void startRun(bool autoCheckIn = false)
    {
        m_run = std::make_unique<SafetyRun>();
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

    static QString remaining(QQuickItem* page) { return ql::test::namedText(page, u"sosRemaining"_s); }
    static bool activated(QQuickItem* page) { return firstNamed(page, u"sosActivatedBody"_s)->isVisible(); }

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
        QTRY_COMPARE(posts(), 1);
        QTRY_VERIFY(activated(page));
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
        QTRY_COMPARE(posts(), 1);
        QTRY_VERIFY(activated(page));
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
        QTRY_COMPARE(m_run->stack(), QStringList {u"/home"_s});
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
        QVERIFY(activated(page));
        QVERIFY(!firstNamed(page, u"sosCountdownBody"_s)->isVisible());
        QTRY_COMPARE(posts(), 1);
        QVERIFY(m_run->requestsTo("POST", ql::test::kPanicPath).first().body.contains("\"escortlineId\":77"));
    }

    /// A page opened while an SOS runs starts nothing and shows the activated body.
    void reopenedWhileRunning()
    {
        startRun();
        QQuickItem* first = openPage(std::nullopt);
        QVERIFY(first);
        press(first, u"sosNowButton"_s);
        QTRY_COMPARE(posts(), 1);
        QQuickItem* second = openPage(std::nullopt);
        QVERIFY(second);
        QVERIFY(activated(second));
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
            QTRY_COMPARE(window->cursor().shape(), Qt::PointingHandCursor);
            ql::test::clickCentre(part);
        } else {
            window->requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(window));
            for (int tab = 0; tab < 12 && !target->hasActiveFocus(); ++tab)
                QTest::keyClick(window, Qt::Key_Tab);
            QVERIFY(target->hasActiveFocus());
            QVERIFY(firstNamed(target, u"floatingActionFocusRing"_s)->isVisible());
            const Qt::Key key = how == u"space"_s ? Qt::Key_Space : how == u"enter"_s ? Qt::Key_Enter : Qt::Key_Return;
            QTest::keyClick(window, key);
        }
        if (cancels) {
            QTRY_COMPARE(m_run->stack(), QStringList {u"/home"_s});
            m_run->seconds(12);
            QCOMPARE(posts(), 0);
        } else {
            QTRY_COMPARE(posts(), 1);
            QTRY_VERIFY(activated(page));
        }
    }

    /// A refused panic leaves no "SOS is active": the page says the alarm failed, offers a new try
    /// (a new panic) and, when the organisation has an emergency-call button, its number to call.
    void refusedPanic_data()
    {
        QTest::addColumn<bool>("emergencyButton");
        QTest::addColumn<QString>("number");
        QTest::newRow("no emergency-call button") << false << QString();
        QTest::newRow("with the emergency-call button") << true << u"+15550100"_s;
    }
    void refusedPanic()
    {
        QFETCH(bool, emergencyButton);
        QFETCH(QString, number);
        startRun();
        m_run->server.on("POST", "/api/v2/contacts/panics",
                         QList<ql::test::Action> {Reply::json(500, "{}"), Reply::json(200, "{\"panicId\":43}")});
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
        QTRY_VERIFY(firstNamed(page, u"sosFailedBody"_s)->isVisible());
        QVERIFY(!activated(page));
        QVERIFY(!firstNamed(page, u"sosCountdownBody"_s)->isVisible());
        QVERIFY(!firstNamed(page, u"sosCountdownButtons"_s)->isVisible());
        QCOMPARE(ql::test::namedText(page, u"sosFailedText"_s),
                 u"The SOS alarm failed. Your organization has not been alerted."_s);
        QVERIFY(!ql::test::visibleTexts(page).contains(u"SOS is active"_s));
        QCOMPARE(firstNamed(page, u"sosEmergencyCall"_s)->isVisible(), emergencyButton);
        QCOMPARE(ql::test::namedText(page, u"sosEmergencyNumber"_s), number);
        QTRY_COMPARE(m_run->toasts, QStringList {ql::Localization::current().genericErrorText()});
        m_run->seconds(5);
        QVERIFY(firstNamed(page, u"sosFailedBody"_s)->isVisible());
        QCOMPARE(posts(), 1);

        // "Retry" sends a new panic at once.
        ql::test::clickCentre(firstNamed(page, u"sosRetryButton"_s));
        QTRY_COMPARE(posts(), 2);
        QTRY_VERIFY(activated(page));
        QVERIFY(!firstNamed(page, u"sosFailedBody"_s)->isVisible());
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
        QVERIFY(QTest::qWaitForWindowExposed(m_stage.window.get()));
        QVERIFY(ql::safety::SafetyDialogHost::instance().attached());
        const auto dialogs = m_run->container().read(ql::safety::safetyDialogsProvider);
        auto answer = ql::test::observe(dialogs->askRetry(u"Unable to fetch current location. Try again."_s));
        QQuickItem* shown = nullptr;
        QTRY_VERIFY((shown = firstNamed(m_stage.window->contentItem(), u"safetyDialog"_s)) != nullptr);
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
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->value, std::optional<bool>(retry));
        QTRY_VERIFY(!firstNamed(m_stage.window->contentItem(), u"safetyDialog"_s));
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
        QTRY_VERIFY((shown = firstNamed(m_stage.window->contentItem(), u"safetyDialog"_s)) != nullptr);
        QCOMPARE(shown->property("titleText").toString(), u"Emergency Call"_s);
        QCOMPARE(shown->property("message").toString(),
                 u"No application on this computer can place calls. Dial this number from a phone:"_s);
        QQuickItem* detail = firstNamed(shown, u"dialogDetail"_s);
        QVERIFY(detail && detail->isVisible());
        QCOMPARE(detail->property("text").toString(), u"+15550100"_s);
        QVERIFY(detail->property("selectByMouse").toBool());
        QVERIFY(detail->property("readOnly").toBool());
        QVERIFY(QMetaObject::invokeMethod(detail, "selectAll"));
        QCOMPARE(detail->property("selectedText").toString(), u"+15550100"_s);
        QVERIFY(!dialled->done);
        QVERIFY(QMetaObject::invokeMethod(shown, "closeRequested"));
        QTRY_VERIFY(dialled->done);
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
        QTRY_VERIFY(activated(page));
        QTRY_VERIFY(m_run->container().read(ql::location::autoCheckinEnabledProvider));
        QTRY_VERIFY(firstNamed(page, u"sosAutoCheckInText"_s)->isVisible());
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
        QTRY_VERIFY(firstNamed(page, u"sosFailedBody"_s)->isVisible());
        QTest::qWait(300);
        QVERIFY(m_stage.window->grabWindow().save(folder + u"/sos-failed.png"_s));
    }
};

QTEST_MAIN(TestSosPage)
#include "tst_sos_page.moc"
