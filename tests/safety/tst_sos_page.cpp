// The SOS page in a real QML engine over the safety run: the pre-SOS countdown's texts, "SOS Now",
// "Cancel", a journey's page (also in a window that is never shown), a page opened while an SOS runs.
// With QL_SOS_SCREENSHOTS naming a folder, the screenshots slot saves the countdown at "07" and the
// activated body with automatic check-in on (under Xvfb).

#include "safety_fixture.h"

#include "core/location/location_switches.h"
#include "kernel/qml_setup.h"
#include "kit/capture_sink.h"
#include "kit/qml_test_theme.h"
#include "ql_logging/ql_logger.h"
#include "router/route_table.h"
#include "ui/mobile/safety/safety_dialogs.h"

#include <QDir>
#include <QGuiApplication>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ql::test::Reply;
using ql::test::SafetyRun;

void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Router();
void qml_register_types_Quillorane_Safety();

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
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QList<QQuickItem*> m_pages;

    void startRun(bool autoCheckIn = false)
    {
        m_run = std::make_unique<SafetyRun>();
        m_run->server.on("POST", "/api/v2/contacts/panics", Reply::json(200, "{\"panicId\":42}"));
        m_run->server.on("POST", "/api/v2/contacts/checkins", Reply::json(200, "{\"id\":\"ci-1\"}"));
        m_run->setOrgSettings(ql::test::safetyOrgSettings({pageButton()}, autoCheckIn));
        ql::test::run(m_run->router->go(u"/home"_s));
        ql::router::AppRouter::setInstance(m_run->router.get());
        ql::setQmlProviderContainer(&m_run->container());
        m_run->listenToSos(); // the home page's listener
        m_engine = std::make_unique<QQmlEngine>();
        ql::configureQmlEngine(*m_engine);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(720, 720);
    }

    /// A page made as the routed app makes it, on the window (shown or not).
    QQuickItem* openPage(std::optional<qint64> journey, bool shown = true)
    {
        QQmlComponent component(m_engine.get(), QUrl(QString::fromLatin1(ql::router::kSosPage)));
        const QVariantMap properties{{u"button"_s, QVariant::fromValue(pageButton())},
                                     {u"escortlineId"_s, journey ? QVariant::fromValue(*journey) : QVariant()}};
        QObject* made = component.createWithInitialProperties(properties);
        if (!made)
            qWarning("%s", qPrintable(component.errorString()));
        auto* page = qobject_cast<QQuickItem*>(made);
        if (!page)
            return nullptr;
        page->setParentItem(m_window->contentItem());
        page->setSize(QSizeF(720, 720));
        m_pages.append(page);
        if (shown) {
            m_window->show();
            if (!QTest::qWaitForWindowExposed(m_window.get()))
                qWarning("the window was not exposed");
        }
        QCoreApplication::processEvents(); // the page's deferred opening
        return page;
    }

    static QQuickItem* child(QQuickItem* from, const QString& name)
    {
        if (from->objectName() == name)
            return from;
        for (QQuickItem* item : from->childItems())
            if (QQuickItem* found = child(item, name))
                return found;
        return nullptr;
    }

    static QString remaining(QQuickItem* page) { return child(page, u"sosRemaining"_s)->property("text").toString(); }
    static bool activated(QQuickItem* page) { return child(page, u"sosActivatedBody"_s)->isVisible(); }

    static void press(QQuickItem* page, const QString& name)
    {
        QJSValue action = child(page, name)->property("pressAction").value<QJSValue>();
        QVERIFY(action.isCallable());
        action.call();
    }

    int posts() const { return m_run->requestsTo("POST", ql::test::kPanicPath).size(); }

private slots:
    void initTestCase()
    {
        ql::QLLogger::initialize({m_sink});
        qml_register_types_Quillorane_UiToolkit();
        qml_register_types_Quillorane_Localization();
        qml_register_types_Quillorane_Router();
        qml_register_types_Quillorane_Safety();
        m_texts = std::make_unique<ql::test::QmlTestTheme>(false);
    }

    void cleanup()
    {
        qDeleteAll(m_pages);
        m_pages.clear();
        m_window.reset();
        m_engine.reset();
        ql::setQmlProviderContainer(nullptr);
        ql::router::AppRouter::setInstance(nullptr);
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
            QCOMPARE(child(page, u"sosCountdownButtons"_s)->isVisible(), true);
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
        QVERIFY(!child(page, u"sosCountdownBody"_s)->isVisible());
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
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nimport Quillorane.Safety\nItem { width: 720; height: 720\n"
                          "SafetyDialogLayer { anchors.fill: parent } }",
                          QUrl(u"qrc:/tst_sos_page/Layer.qml"_s));
        auto* layer = qobject_cast<QQuickItem*>(component.create());
        QVERIFY2(layer, qPrintable(component.errorString()));
        layer->setParentItem(m_window->contentItem());
        m_pages.append(layer);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(ql::safety::SafetyDialogHost::instance().attached());
        const auto dialogs = m_run->container().read(ql::safety::safetyDialogsProvider);
        auto answer = ql::test::observe(dialogs->askRetry(u"Unable to fetch current location. Try again."_s));
        QQuickItem* shown = nullptr;
        QTRY_VERIFY((shown = child(m_window->contentItem(), u"safetyDialog"_s)) != nullptr);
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
        QTRY_VERIFY(!child(m_window->contentItem(), u"safetyDialog"_s));
        qDeleteAll(m_pages);
        m_pages.clear();
        QVERIFY(!ql::safety::SafetyDialogHost::instance().attached());
    }

    void screenshots()
    {
        const QString folder = qEnvironmentVariable("QL_SOS_SCREENSHOTS");
        if (folder.isEmpty() || QGuiApplication::platformName() == u"offscreen"_s)
            QSKIP("Set QL_SOS_SCREENSHOTS to a folder and run under a display");
        QDir().mkpath(folder);
        startRun(true);
        QQuickItem* page = openPage(std::nullopt);
        QVERIFY(page);
        m_run->seconds(3);
        QCOMPARE(remaining(page), u"07"_s);
        QTest::qWait(300);
        QVERIFY(m_window->grabWindow().save(folder + u"/sos-countdown-07.png"_s));
        press(page, u"sosNowButton"_s);
        QTRY_VERIFY(activated(page));
        QTRY_VERIFY(m_run->container().read(ql::location::autoCheckinEnabledProvider));
        QTRY_VERIFY(child(page, u"sosAutoCheckInText"_s)->isVisible());
        QTest::qWait(300);
        QVERIFY(m_window->grabWindow().save(folder + u"/sos-activated.png"_s));
    }
};

QTEST_MAIN(TestSosPage)
#include "tst_sos_page.moc"
