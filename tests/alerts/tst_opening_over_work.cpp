// An alert that opens by itself over work in progress, in a real QML engine against the fake member API:
// the app's page stack follows the router (the inbox page standing for the home page), the inbox's load
// of newer alerts opens the alert through the program's own opener, and the member's clicks go to the
// window. A reply sheet open on one alert never survives another alert's opening, nor sends to it; every
// imminent threat of a poll, and one replaced by a newer, gets its emergency window in turn.

#include "core/audio/audio_player.h"
#include "inbox_fixture.h"
#include "kernel/qml_setup.h"
#include "kit/keyboard_and_mirroring.h"
#include "kit/patience.h"
#include "kit/qml_test_theme.h"
#include "kit/quick_items.h"
#include "kit/task_outcome.h"
#include "router/navigation_state.h"
#include "ui/desktop/pages/alert_pages_context.h"
#include "ui/mobile/alert/components/notification_settings.h"
#include "ui/mobile/alert/message_list.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Router();
void qml_register_types_Quillorane_AlertComponents();
void qml_register_types_Quillorane_AlertForms();
void qml_register_types_Quillorane_DesktopPages();

using namespace Qt::StringLiterals;
using ql::test::Reply;

namespace {

const QString kMessages = u"/api/v2/notifications/messages/"_s;
const qint64 kNow = 1765710000000;

ql::json::Json alert(const QString& id, qint64 createdAt, bool threat, bool priority, bool read, ql::json::Json setting)
{
    ql::json::Json made = ql::test::alertJson(id, kNow - 60'000 + createdAt, QString(), priority, threat, read);
    made["setting"] = std::move(setting);
    return made;
}

/// The alert that asks for a reply, read and open in the inbox.
ql::json::Json replyWanted()
{
    return alert(u"a1"_s, 1000, false, false, true, {{"requestComment", true}});
}

/// The app's page stack as `RoutedApp.qml` follows the router, with the inbox page in the home page's place.
const QByteArray kStack = R"(
import QtQuick
import QtQuick.Controls
import Quillorane.Router
Item {
    function page(url) {
        return url.endsWith("/HomePage.qml") ? "qrc:/qt/qml/Quillorane/DesktopPages/NotificationListPage.qml" : url
    }
    function follow(operation) {
        if (operation === AppRouter.Pop) {
            stack.pop()
            return
        }
        if (!AppRouter.topPage())
            return
        const made = Qt.createComponent(page(AppRouter.topPage()))
        if (operation === AppRouter.Push)
            stack.push(made, AppRouter.topProperties())
        else
            stack.replace(null, made, AppRouter.topProperties())
    }
    StackView {
        id: stack
        objectName: "appStack"
        anchors.fill: parent
    }
    Connections {
        target: AppRouter
        function onStackChanged(operation) { follow(operation) }
    }
    Component.onCompleted: follow(AppRouter.Go)
}
)";

/// A signed-in inbox with the program's opener, the router's stack on screen at 1200 × 800, the page's
/// tones silent.
struct OpeningWorld {
    OpeningWorld()
    {
        static const bool registered = [] {
            qml_register_types_Quillorane_UiToolkit();
            qml_register_types_Quillorane_Localization();
            qml_register_types_Quillorane_Router();
            qml_register_types_Quillorane_AlertComponents();
            qml_register_types_Quillorane_AlertForms();
            qml_register_types_Quillorane_DesktopPages();
            return true;
        }();
        Q_UNUSED(registered);
        ql::data::NotificationSettingEntity sounds;
        sounds.prioritySound = u"None"_s;
        sounds.nonPrioritySound = u"None"_s;
        sounds.criticalSound = u"None"_s;
        run = std::make_unique<ql::test::InboxRun>(std::vector<ql::Override> {
            ql::audio::audioPlayerProvider.overrideWithValue(std::make_shared<ql::audio::FakeAudioPlayer>()),
            ql::alerts::getNotificationSettingsProvider.overrideWithValue(sounds),
        });
        run->signIn();
        // Alerts created just before now can still be confirmed.
        run->clock().setNow(QDateTime::fromMSecsSinceEpoch(kNow));
        ql::test::run(container().read(ql::desktop::desktopManagerProvider)->configure());
        ql::setQmlProviderContainer(&container());
        ql::router::AppRouter::setInstance(run->router.get());
        ql::pages::AlertPagesContext::set(nullptr, nullptr);
    }

    ~OpeningWorld()
    {
        window.reset();
        engine.reset();
        ql::router::AppRouter::setInstance(nullptr);
        ql::setQmlProviderContainer(nullptr);
    }

    ql::ProviderContainer& container() { return run->container(); }

    /// The server's alerts: `list` for the inbox's loads, each one's detail, and the answers to them.
    void serve(const QList<ql::json::Json>& list, const QList<ql::json::Json>& details)
    {
        run->server->on("GET", "/api/v2/notifications/messages", Reply::json(200, ql::test::alertsJson(list)));
        for (const ql::json::Json& one : details) {
            const QString id = QString::fromStdString(one["id"].get<std::string>());
            run->server->on("GET", (kMessages + id).toUtf8(), Reply::json(200, ql::json::dump(one)));
            run->server->on("PATCH", (kMessages + id).toUtf8(), Reply::json(200, R"({"id":")" + id.toUtf8() + "\"}"));
            run->server->on("POST", (kMessages + id).toUtf8(), Reply {200, "sent"});
        }
    }

    bool show()
    {
        engine = std::make_unique<QQmlEngine>();
        ql::configureQmlEngine(*engine);
        window = std::make_unique<QQuickWindow>();
        window->resize(1200, 800);
        QQmlComponent component(engine.get());
        component.setData(kStack, QUrl(u"qrc:/tst_opening_over_work/Stack.qml"_s));
        auto* root = qobject_cast<QQuickItem*>(component.create());
        if (!root) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        root->setParent(window.get());
        root->setParentItem(window->contentItem());
        root->setSize(QSizeF(1200, 800));
        window->show();
        return true;
    }

    QQuickItem* shown(const QString& name) const
    {
        QList<QQuickItem*> found;
        ql::test::collectNamed(window->contentItem(), name, found);
        for (QQuickItem* item : found) {
            if (item->isVisible())
                return item;
        }
        return nullptr;
    }
    QQuickItem* topPage() const
    {
        auto* stack = ql::test::firstNamed(window->contentItem(), u"appStack"_s);
        return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
    }
    /// The page stack at rest: no page sliding in or out (a moving stack takes no clicks), and the
    /// emergency window, when on top, showing its alert.
    bool settled() const
    {
        auto* stack = ql::test::firstNamed(window->contentItem(), u"appStack"_s);
        if (!stack || stack->property("busy").toBool())
            return false;
        QQuickItem* loading = shown(u"emergencyLoading"_s);
        return !loading;
    }
    /// The reply sheets on screen, of every page.
    int sheetsShown() const
    {
        int open = 0;
        for (QObject* sheet : window->findChildren<QObject*>(u"replySheet"_s))
            open += sheet->property("visible").toBool() ? 1 : 0;
        return open;
    }
    void click(QQuickItem* target)
    {
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    int requests(const QByteArray& method, const QString& path, const QByteArray& query = {}) const
    {
        int n = 0;
        for (const auto& request : run->server->requests())
            n += request.method == method && request.path == path && request.rawQuery == query ? 1 : 0;
        return n;
    }
    int confirmations(const QString& id) const { return requests("PATCH", kMessages + id, "operation=MARK_AS_CONFIRMED"); }
    int replies(const QString& id) const { return requests("POST", kMessages + id); }
    QByteArray replyBody(const QString& id) const
    {
        for (const auto& request : run->server->requests()) {
            if (request.method == "POST" && request.path == kMessages + id)
                return request.body;
        }
        return {};
    }

    /// The inbox shows `a1`, whose reply sheet is open with a draft typed in it.
    void draftOnTheFirstAlert()
    {
        QVERIFY(show());
        ql::test::run(run->router->go(u"/home"_s));
        ql::test::run(container().notifier(ql::alerts::messageListProvider)->refreshMessages());
        container()
            .notifier(ql::navigation::messageIdProvider)
            ->setState(ql::navigation::MessageId {u"a1"_s, std::nullopt, false, std::nullopt});
        QL_TRY_VERIFY(shown(u"replyButtonSlot"_s) && shown(u"replyButtonSlot"_s)->property("item").value<QQuickItem*>());
        click(shown(u"replyButtonSlot"_s)->property("item").value<QQuickItem*>());
        QL_TRY_VERIFY(shown(u"replyComment"_s));
        QL_TRY_VERIFY(shown(u"replyComment"_s)->property("editor").value<QQuickItem*>()->hasActiveFocus());
        ql::test::typeText(window.get(), u"On my way"_s);
        QCOMPARE(shown(u"replyComment"_s)->property("text").toString(), u"On my way"_s);
        QCOMPARE(sheetsShown(), 1);
    }

    /// The inbox's load of newer alerts (the poller's), which opens what must open by itself.
    void poll() { ql::test::run(container().notifier(ql::alerts::messageListProvider)->loadNewMessages()); }

    QString emergencyShown() const
    {
        QQuickItem* page = topPage();
        return page && page->objectName() == u"EmergencyDetailPage"_s ? page->property("messageId").toString() : QString();
    }

    std::unique_ptr<ql::test::InboxRun> run;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace

class TestOpeningOverWork : public QObject {
    Q_OBJECT

    ql::test::QmlTestTheme m_theme {false};

private slots:
    /// A reply sheet open on `a1` with a draft, then `b1` opens by itself: as an imminent threat (the
    /// emergency window over the inbox, the sheet's page still beneath it) or as a high-priority alert
    /// (the same alert page now showing `b1`). No sheet of `a1` stays on screen, the first click on
    /// Confirm confirms `b1`, and no reply is sent unless `b1`'s own sheet is opened, empty, and sent.
    /// Control: with nothing opening, the same sheet sends the draft to `a1`.
    void anAlertOpensByItselfOverWorkInProgress_data()
    {
        QTest::addColumn<QString>("opens"); // "threat", "priority" or "" (nothing)
        QTest::addColumn<bool>("asksForReply");
        QTest::newRow("an imminent threat") << u"threat"_s << false;
        QTest::newRow("an imminent threat that asks for a reply") << u"threat"_s << true;
        QTest::newRow("a high-priority alert") << u"priority"_s << false;
        QTest::newRow("a high-priority alert that asks for a reply") << u"priority"_s << true;
        QTest::newRow("nothing opens: the draft goes to its alert") << QString() << false;
    }
    void anAlertOpensByItselfOverWorkInProgress()
    {
        QFETCH(QString, opens);
        QFETCH(bool, asksForReply);
        OpeningWorld world;
        ql::json::Json setting = {{"requireConfirm", true}};
        if (asksForReply)
            setting["requestComment"] = true;
        const ql::json::Json second = alert(u"b1"_s, 2000, opens == u"threat"_s, true, false, setting);
        world.serve({replyWanted()}, {replyWanted(), second});
        world.draftOnTheFirstAlert();
        if (QTest::currentTestFailed())
            return;

        if (opens.isEmpty()) {
            world.click(world.shown(u"Auto_Button_send-message"_s));
            QL_TRY_COMPARE(world.replies(u"a1"_s), 1);
            QCOMPARE(world.replyBody(u"a1"_s), QByteArray(R"({"body":"On my way"})"));
            QL_TRY_COMPARE(world.sheetsShown(), 0);
            return;
        }

        world.run->server->on("GET", "/api/v2/notifications/messages", Reply::json(200, ql::test::alertsJson({second})));
        world.poll();
        if (opens == u"threat"_s) {
            QL_TRY_COMPARE(world.emergencyShown(), u"b1"_s);
        } else {
            QL_TRY_VERIFY(world.shown(u"AlertDetailPage"_s)
                          && world.shown(u"AlertDetailPage"_s)->property("messageId").toString() == u"b1"_s);
        }
        QCOMPARE(world.sheetsShown(), 0);
        QVERIFY(!world.shown(u"replyComment"_s));

        // The first click on Confirm confirms the alert shown.
        QL_TRY_VERIFY(world.settled());
        QL_TRY_VERIFY(world.shown(u"confirmButton"_s));
        world.click(world.shown(u"confirmButton"_s));
        QL_TRY_COMPARE(world.confirmations(u"b1"_s), 1);
        QCOMPARE(world.confirmations(u"a1"_s), 0);
        QCOMPARE(world.replies(u"a1"_s), 0);
        QCOMPARE(world.replies(u"b1"_s), 0);

        if (!asksForReply)
            return;
        // Its own reply: a sheet of its own, without the other alert's draft, sent to it.
        QQuickItem* replyButton = opens == u"threat"_s ? world.shown(u"Auto_Button_respond-message"_s)
                                                       : world.shown(u"replyButtonSlot"_s)->property("item").value<QQuickItem*>();
        QVERIFY(replyButton);
        world.click(replyButton);
        QL_TRY_VERIFY(world.shown(u"replyComment"_s));
        QCOMPARE(world.shown(u"replyComment"_s)->property("text").toString(), QString());
        QL_TRY_VERIFY(world.shown(u"replyComment"_s)->property("editor").value<QQuickItem*>()->hasActiveFocus());
        ql::test::typeText(world.window.get(), u"Safe"_s);
        world.click(world.shown(u"Auto_Button_send-message"_s));
        QL_TRY_COMPARE(world.replies(u"b1"_s), 1);
        QCOMPARE(world.replyBody(u"b1"_s), QByteArray(R"({"body":"Safe"})"));
        QCOMPARE(world.replies(u"a1"_s), 0);
    }

    /// Imminent threats each get their emergency window, newest first: two brought by one poll, or one
    /// whose window a newer one replaced at the next poll (already marked read by its window). Leaving a
    /// window opens the next; leaving the last one stays home.
    void everyImminentThreatIsShownInTurn_data()
    {
        QTest::addColumn<bool>("inOnePoll");
        QTest::newRow("two in one poll") << true;
        QTest::newRow("one replaced by a newer at the next poll") << false;
    }
    void everyImminentThreatIsShownInTurn()
    {
        QFETCH(bool, inOnePoll);
        OpeningWorld world;
        const ql::json::Json older = alert(u"t1"_s, 1000, true, false, false, ql::json::Json::object());
        const ql::json::Json newer = alert(u"t2"_s, 2000, true, false, false, ql::json::Json::object());
        // The older one's detail as read: its own window marked it (or the member read it elsewhere).
        ql::json::Json olderRead = older;
        olderRead["state"]["read"] = !inOnePoll;
        world.serve({}, {olderRead, newer});
        QVERIFY(world.show());
        ql::test::run(world.run->router->go(u"/home"_s));
        if (inOnePoll) {
            world.run->server->on("GET", "/api/v2/notifications/messages",
                                  Reply::json(200, ql::test::alertsJson({newer, older})));
            world.poll();
        } else {
            world.run->server->on("GET", "/api/v2/notifications/messages", Reply::json(200, ql::test::alertsJson({older})));
            world.poll();
            QL_TRY_COMPARE(world.emergencyShown(), u"t1"_s);
            world.run->server->on("GET", "/api/v2/notifications/messages", Reply::json(200, ql::test::alertsJson({newer})));
            world.poll();
        }
        QL_TRY_COMPARE(world.emergencyShown(), u"t2"_s);
        QL_TRY_VERIFY(world.settled());
        QL_TRY_VERIFY(world.shown(u"emergencyBack"_s));
        world.click(world.shown(u"emergencyBack"_s));
        QL_TRY_COMPARE(world.emergencyShown(), u"t1"_s);
        QVERIFY(world.run->window->fullScreen);
        QL_TRY_VERIFY(world.settled());
        QL_TRY_VERIFY(world.shown(u"emergencyBack"_s));
        world.click(world.shown(u"emergencyBack"_s));
        QL_TRY_COMPARE(world.run->router->location(), u"/home"_s);
        QL_TRY_VERIFY(!world.run->window->fullScreen);
        QVERIFY(world.container().read(ql::navigation::waitingThreatsProvider).isEmpty());
        // Each window marked its threat read once per opening.
        QCOMPARE(world.requests("PATCH", kMessages + u"t2"_s, "operation=MARK_AS_READ"), 1);
        QL_TRY_COMPARE(world.requests("PATCH", kMessages + u"t1"_s, "operation=MARK_AS_READ"), inOnePoll ? 1 : 2);
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TestOpeningOverWork test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_opening_over_work.moc"
