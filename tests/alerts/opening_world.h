#pragma once

// The inbox as the program shows it, in a real QML engine against the fake member API: the app's page
// stack follows the router (the inbox page standing for the home page), the inbox's load of newer alerts
// opens what must open by itself through the program's own opener, the app's bar host at the bottom of
// the window, the member's images, the alert page's two players over fake sound outputs, and the member's
// clicks go to the window.

#include "core/audio/audio_player.h"
#include "inbox_fixture.h"
#include "kernel/qml_setup.h"
#include "kit/keyboard_and_mirroring.h"
#include "kit/patience.h"
#include "kit/qml_test_theme.h"
#include "kit/quick_items.h"
#include "kit/task_outcome.h"
#include "router/navigation_state.h"
#include "startup/open_message_handler.h"
#include "ui/desktop/pages/alert_pages_context.h"
#include "ui/desktop/pages/audio_clip_player.h"
#include "ui/mobile/alert/components/member_image_provider.h"
#include "ui/mobile/alert/components/notification_settings.h"
#include "ui/mobile/alert/components/private_downloads.h"
#include "ui/mobile/alert/message_list.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <tuple>

void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Router();
void qml_register_types_Quillorane_AlertComponents();
void qml_register_types_Quillorane_AlertForms();
void qml_register_types_Quillorane_DesktopPages();

namespace ql::test {

inline const QString kOpeningAlerts = QStringLiteral("/api/v2/notifications/messages/");
/// The run's now: alerts made just before it can still be confirmed.
inline constexpr qint64 kOpeningNow = 1765710000000;

/// An alert of the run, `createdAt` milliseconds after a minute before now, with its `setting`.
inline json::Json openingAlert(const QString& id, qint64 createdAt, bool threat, bool priority, bool read,
                               json::Json setting = json::Json::object())
{
    json::Json made = alertJson(id, kOpeningNow - 60'000 + createdAt, QString(), priority, threat, read);
    made["setting"] = std::move(setting);
    return made;
}

/// The app's page stack as `RoutedApp.qml` follows the router, with the inbox page in the home page's
/// place, and the app's bar host over it.
inline const QByteArray kOpeningStack = R"(
import QtQuick
import QtQuick.Controls
import Quillorane.Router
import Quillorane.UiToolkit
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
    QLMessageBarHost {
        objectName: "barHost"
        anchors.fill: parent
        z: 10
    }
    Connections {
        target: AppRouter
        function onStackChanged(operation) { follow(operation) }
    }
    Component.onCompleted: follow(AppRouter.Go)
}
)";

/// A signed-in inbox with the program's opener, the router's stack on screen (1200 × 800 unless shown at
/// another width), the tones silent unless the member's sounds are given.
struct OpeningWorld {
    explicit OpeningWorld(std::optional<data::NotificationSettingEntity> memberSounds = std::nullopt)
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
        data::NotificationSettingEntity sounds;
        sounds.prioritySound = QStringLiteral("None");
        sounds.nonPrioritySound = QStringLiteral("None");
        sounds.criticalSound = QStringLiteral("None");
        run = std::make_unique<InboxRun>(std::vector<Override> {
            audio::audioPlayerProvider.overrideWithValue(std::make_shared<audio::FakeAudioPlayer>()),
            alerts::getNotificationSettingsProvider.overrideWithValue(memberSounds.value_or(sounds)),
        });
        run->signIn();
        run->clock().setNow(QDateTime::fromMSecsSinceEpoch(kOpeningNow));
        ql::test::run(container().read(desktop::desktopManagerProvider)->configure());
        setQmlProviderContainer(&container());
        router::AppRouter::setInstance(run->router.get());
        alerts::PrivateDownloads::resetForTest();
        attachmentsPlayer = std::make_unique<pages::AudioClipPlayer>([this] { return attachmentsOutput; });
        clipsPlayer = std::make_unique<pages::AudioClipPlayer>([this] { return clipsOutput; });
        pages::AlertPagesContext::set(attachmentsPlayer.get(), clipsPlayer.get());
        // As the app shell does: the opener, and beside it the waiting threats' turn, from the start.
        container().read(app::openMessageProvider);
    }

    ~OpeningWorld()
    {
        window.reset();
        engine.reset();
        pages::AlertPagesContext::set(nullptr, nullptr);
        router::AppRouter::setInstance(nullptr);
        setQmlProviderContainer(nullptr);
    }

    ProviderContainer& container() { return run->container(); }

    /// The server's alerts: `list` for the inbox's loads, each one's detail, and the answers to them.
    void serve(const QList<json::Json>& list, const QList<json::Json>& details)
    {
        listed = list;
        run->server->on("GET", "/api/v2/notifications/messages", Reply::json(200, alertsJson(list)));
        for (const json::Json& one : details)
            serveDetail(one);
    }
    void serveDetail(const json::Json& one)
    {
        const QString id = QString::fromStdString(one["id"].get<std::string>());
        run->server->on("GET", (kOpeningAlerts + id).toUtf8(), Reply::json(200, json::dump(one)));
        run->server->on("PATCH", (kOpeningAlerts + id).toUtf8(), Reply::json(200, R"({"id":")" + id.toUtf8() + "\"}"));
        run->server->on("POST", (kOpeningAlerts + id).toUtf8(), Reply {200, "sent"});
        run->server->on("POST", (kOpeningAlerts + id + QStringLiteral("/surveys")).toUtf8(), Reply {200, "answered"});
    }
    /// The inbox's next loads of newer alerts bring `list`; its refreshes hold them too from now on.
    void serveNewer(const QList<json::Json>& list)
    {
        run->server->on("GET", "/api/v2/notifications/messages", Reply::json(200, alertsJson(list)),
                        FakeApiServer::PathMatch::Decoded, {{QStringLiteral("operation"), QStringLiteral("FIND_NEWER_BY_TIME")}});
        listed = list + listed;
        run->server->on("GET", "/api/v2/notifications/messages", Reply::json(200, alertsJson(listed)));
    }

    bool show(int width = 1200)
    {
        engine = std::make_unique<QQmlEngine>();
        configureQmlEngine(*engine);
        alerts::installMemberImageProvider(*engine, engine.get(), container());
        window = std::make_unique<QQuickWindow>();
        window->resize(width, 800);
        QQmlComponent component(engine.get());
        component.setData(kOpeningStack, QUrl(QStringLiteral("qrc:/opening_world/Stack.qml")));
        auto* root = qobject_cast<QQuickItem*>(component.create());
        if (!root) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        root->setParent(window.get());
        root->setParentItem(window->contentItem());
        root->setSize(QSizeF(width, 800));
        window->show();
        return true;
    }

    /// The inbox on screen, loaded, with nothing selected.
    bool showInbox(int width = 1200)
    {
        if (!show(width))
            return false;
        ql::test::run(run->router->go(QStringLiteral("/home")));
        ql::test::run(container().notifier(alerts::messageListProvider)->refreshMessages());
        return true;
    }

    QQuickItem* shown(const QString& name) const
    {
        QList<QQuickItem*> found;
        collectNamed(window->contentItem(), name, found);
        for (QQuickItem* item : found) {
            if (item->isVisible())
                return item;
        }
        return nullptr;
    }
    /// The visible `name` inside the visible `within`.
    QQuickItem* shownIn(const QString& within, const QString& name) const
    {
        QQuickItem* outer = shown(within);
        if (!outer)
            return nullptr;
        QList<QQuickItem*> found;
        collectNamed(outer, name, found);
        for (QQuickItem* item : found) {
            if (item->isVisible())
                return item;
        }
        return nullptr;
    }
    QQuickItem* topPage() const
    {
        auto* stack = firstNamed(window->contentItem(), QStringLiteral("appStack"));
        return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
    }
    /// The page stack at rest: no page sliding in or out (a moving stack takes no clicks), and the
    /// emergency window, when on top, showing its alert.
    bool settled() const
    {
        auto* stack = firstNamed(window->contentItem(), QStringLiteral("appStack"));
        if (!stack || stack->property("busy").toBool())
            return false;
        QQuickItem* loading = shown(QStringLiteral("emergencyLoading"));
        return !loading;
    }
    /// The alert the inbox's alert page shows; empty without one.
    QString alertPageShows() const
    {
        QQuickItem* page = shown(QStringLiteral("AlertDetailPage"));
        return page ? page->property("messageId").toString() : QString();
    }
    /// The reply sheets on screen, of every page.
    int sheetsShown() const
    {
        int open = 0;
        for (QObject* sheet : window->findChildren<QObject*>(QStringLiteral("replySheet")))
            open += sheet->property("visible").toBool() ? 1 : 0;
        return open;
    }
    /// The undo bars on screen.
    int undoBarsShown() const
    {
        QQuickItem* host = firstNamed(window->contentItem(), QStringLiteral("barHost"));
        if (!host)
            return 0;
        int bars = 0;
        for (QQuickItem* bar : host->childItems())
            bars += bar->property("undoBar").toBool() && bar->property("shown").toBool() ? 1 : 0;
        return bars;
    }
    /// A click at `target`'s centre once the page stack is at rest (a moving stack takes no clicks) and
    /// the window has laid out what changed (a column places its children before the next frame).
    void click(QQuickItem* item)
    {
        const QPointer<QQuickItem> target(item);
        std::ignore = QTest::qWaitFor([this] { return settled(); }, patienceMs());
        QSignalSpy drawn(window.get(), &QQuickWindow::frameSwapped);
        window->update();
        std::ignore = drawn.wait(patienceMs());
        if (!target) {
            qWarning("The item to click went away");
            return;
        }
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    /// The member clicks the alert's card in the list, once it is shown.
    void clickCard(const QString& id)
    {
        const QString card = QStringLiteral("card-") + id;
        std::ignore = QTest::qWaitFor([&] { return shown(card) != nullptr; }, patienceMs());
        if (QQuickItem* shownCard = shown(card))
            click(shownCard);
        else
            qWarning("No card of %s", qPrintable(id));
    }
    /// The button of the alert page's footer slot `slot`, once shown.
    QQuickItem* slotItem(const QString& slot) const
    {
        QQuickItem* holder = shown(slot);
        return holder ? holder->property("item").value<QQuickItem*>() : nullptr;
    }
    int requests(const QByteArray& method, const QString& path, const QByteArray& query = {}) const
    {
        int n = 0;
        for (const auto& request : run->server->requests())
            n += request.method == method && request.path == path && request.rawQuery == query ? 1 : 0;
        return n;
    }
    int confirmations(const QString& id) const { return requests("PATCH", kOpeningAlerts + id, "operation=MARK_AS_CONFIRMED"); }
    int readMarks(const QString& id) const { return requests("PATCH", kOpeningAlerts + id, "operation=MARK_AS_READ"); }
    int replies(const QString& id) const { return requests("POST", kOpeningAlerts + id); }
    int pollAnswers(const QString& id) const { return requests("POST", kOpeningAlerts + id + QStringLiteral("/surveys")); }
    QByteArray replyBody(const QString& id) const
    {
        for (const auto& request : run->server->requests()) {
            if (request.method == "POST" && request.path == kOpeningAlerts + id)
                return request.body;
        }
        return {};
    }

    /// The inbox's load of newer alerts (the poller's), which opens what must open by itself.
    void poll() { ql::test::run(container().notifier(alerts::messageListProvider)->loadNewMessages()); }

    QString emergencyShown() const
    {
        QQuickItem* page = topPage();
        return page && page->objectName() == QStringLiteral("EmergencyDetailPage") ? page->property("messageId").toString()
                                                                                   : QString();
    }
    QStringList waitingThreats()
    {
        QStringList ids;
        for (const navigation::WaitingThreat& threat : container().read(navigation::waitingThreatsProvider))
            ids.append(threat.messageId);
        return ids;
    }

    std::unique_ptr<InboxRun> run;
    /// What the inbox's refreshes answer.
    QList<json::Json> listed;
    std::shared_ptr<audio::FakeAudioPlayer> attachmentsOutput = std::make_shared<audio::FakeAudioPlayer>();
    std::shared_ptr<audio::FakeAudioPlayer> clipsOutput = std::make_shared<audio::FakeAudioPlayer>();
    std::unique_ptr<pages::AudioClipPlayer> attachmentsPlayer;
    std::unique_ptr<pages::AudioClipPlayer> clipsPlayer;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace ql::test
