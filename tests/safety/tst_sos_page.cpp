// The SOS page in a real QML engine over the safety run: the pre-SOS countdown's texts, "SOS Now",
// "Cancel", a journey's page (also in a window that is never shown), a page opened while an SOS runs.
// With QL_SOS_SCREENSHOTS naming a folder, the screenshots slot saves the countdown at "07" and the
// activated body with automatic check-in on (under Xvfb).

#include "safety_pages.h"

#include "core/location/location_switches.h"
#include "router/route_table.h"
#include "ui/mobile/safety/safety_dialogs.h"

#include <QJSValue>
#include <QQmlComponent>
#include <QQuickItem>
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
        const QVariantMap properties{{u"button"_s, QVariant::fromValue(pageButton())},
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

    static void press(QQuickItem* page, const QString& name)
    {
        ql::test::callPressAction(firstNamed(page, name));
    }

    int posts() const { return m_run->requestsTo("POST", ql::test::kPanicPath).size(); }

private slots:
    void initTestCase()
    {
        m_texts = ql::test::startSafetyScreens(m_sink);
    }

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
        ql::test::run(m_run->router->push(u"/safety/sos"_s, QVariantMap{{u"button"_s, QVariant::fromValue(pageButton())}}));
        m_run->seconds(4);
        press(page, u"sosCancelButton"_s);
        QTRY_COMPARE(m_run->stack(), QStringList{u"/home"_s});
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
    }
};

QTEST_MAIN(TestSosPage)
#include "tst_sos_page.moc"
