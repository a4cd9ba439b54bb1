// The chat list page in a real QML engine over the chat engine and the loopback chat server: its
// rows (titles, previews, avatars, times, badges), the segments, the title and the new-chat button,
// a failed load with its retry, and the row tap. Built a second time to run under a display, where it
// writes the page in light, dark and Arabic (right to left) to the build folder and reads its colours.

#include "chat_list_fixture.h"
#include "kernel/qml_setup.h"
#include "kit/isolates.h"
#include "kit/patience.h"
#include "kit/qml_test_theme.h"
#include "kit/quick_items.h"
#include "ql_secure_messaging/l10n/chat_localization.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "ql_secure_messaging/theme/ql_chat_theme.h"
#include "ql_secure_messaging/theme/ql_chat_theme_object.h"
#include "ql_secure_messaging/view/ql_chat_list_state.h"
#include "router/app_router.h"
#include "router/router_providers.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Router();
void qml_register_types_Quillorane_SecureMessaging();
void qml_register_types_Quillorane_SecureMessaging_L10n();

namespace QL_FILE_SCOPE {

using ql::test::withIsolates;
using namespace Qt::StringLiterals;
using namespace ql::sm;
using ql::test::ChatFixture;
using ql::test::ChatListRun;
using ql::test::Reply;
using ql::test::firstNamed;
using ql::test::visibleTexts;

namespace {

const QString kChatListPage = u"qrc:/qt/qml/Quillorane/SecureMessaging/view/QLChatListView.qml"_s;

QList<QQuickItem*> allNamed(QQuickItem* from, const QString& name)
{
    QList<QQuickItem*> found;
    ql::test::collectNamed(from, name, found);
    return found;
}

/// The visible rows' texts of `name` ("chatTitle", "chatPreview"), top to bottom.
QStringList rowTexts(QQuickItem* page, const QString& name)
{
    QList<QQuickItem*> items = allNamed(page, name);
    std::sort(items.begin(), items.end(),
              [](QQuickItem* a, QQuickItem* b) { return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y(); });
    QStringList texts;
    for (QQuickItem* item : items)
        if (item->isVisible())
            texts.append(item->property("text").toString());
    return texts;
}

/// The row of the chat on `channel`.
QQuickItem* rowOf(QQuickItem* page, const QString& channel)
{
    for (QQuickItem* row : allNamed(page, u"QLChatListRow"_s))
        if (row->property("channel").toString() == channel)
            return row;
    return nullptr;
}

} // namespace

class TestChatListPage : public QObject {
    Q_OBJECT

    std::unique_ptr<ql::test::QmlTestTheme> m_theme;
    std::unique_ptr<ql::ChatLocalization> m_chatTexts;
    std::shared_ptr<ql::router::AppRouter> m_router;
    std::unique_ptr<ChatListRun> m_run;
    std::unique_ptr<QLChatThemeObject> m_chatTheme;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QPointer<QQuickItem> m_page;

    /// The member's chats with their messages, Ann (1) away.
    void startRun(bool scriptServer = true)
    {
        // The app's and the chat's themes read the same desktop preference, as in the app.
        std::shared_ptr<ql::platform::ColorSchemeSource> scheme(&m_theme->colorScheme, [](ql::platform::ColorSchemeSource*) {});
        m_run = std::make_unique<ChatListRun>(
            scriptServer,
            std::vector<ql::Override> {
                qlRouterProvider.overrideWith([](ql::Ref& ref) { return ref.watch(ql::router::appRouterProvider); }),
                ql::platform::colorSchemeSourceProvider.overrideWithValue(scheme)},
            false);
        ql::ProviderContainer* container = &m_run->container();
        m_theme->theme.setChatThemeHook(
            [container](std::optional<ql::ui::ThemeMode> mode) { updateChatThemeMode(*container, mode); });
        m_chatTheme = std::make_unique<QLChatThemeObject>(m_run->container());
        QLChatThemeObject::setInstance(m_chatTheme.get());
        // The program's router with the chat routes, as the desktop start-up installs it.
        m_router = m_run->container().read(qlRouterProvider);
        ql::test::run(m_router->go(u"/chats/123"_s));
        ql::router::AppRouter::setInstance(m_router.get());
        if (scriptServer) {
            m_run->startChat();
            m_run->loadMessages();
            m_run->container().notifier(QLSMUserAwayStateFamily(u"1"_s))->setStatus(QLAwayStatus {true, u"Out"_s});
        }
    }

    QQuickItem* openPage(QSize size = QSize(480, 760))
    {
        ql::setQmlProviderContainer(&m_run->container());
        m_engine = std::make_unique<QQmlEngine>();
        ql::configureQmlEngine(*m_engine);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(size);
        // The page the chat list route gives, made as the routed app makes it.
        if (m_router->topPage() != kChatListPage) {
            qWarning("the chat list route shows %s", qPrintable(m_router->topPage()));
            return nullptr;
        }
        QQmlComponent component(m_engine.get(), QUrl(m_router->topPage()));
        QObject* made = component.createWithInitialProperties(m_router->topProperties());
        if (!made)
            qWarning("%s", qPrintable(component.errorString()));
        m_page = qobject_cast<QQuickItem*>(made);
        if (!m_page)
            return nullptr;
        m_page->setParentItem(m_window->contentItem());
        m_page->setSize(QSizeF(size));
        m_window->show();
        QCoreApplication::processEvents();
        return m_page;
    }

    QObject* pageState() { return m_page->property("pageState").value<QObject*>(); }

    QString organizationIdShown() { return pageState()->property("organizationId").toString(); }

    bool listShown()
    {
        return ChatFixture::waitFor([&] {
            QQuickItem* list = firstNamed(m_page, u"chatList"_s);
            return list && list->isVisible() && !allNamed(m_page, u"QLChatListRow"_s).isEmpty();
        });
    }

private slots:
    void initTestCase()
    {
        qml_register_types_Quillorane_UiToolkit();
        qml_register_types_Quillorane_Localization();
        qml_register_types_Quillorane_Router();
        qml_register_types_Quillorane_SecureMessaging();
        qml_register_types_Quillorane_SecureMessaging_L10n();
        m_theme = std::make_unique<ql::test::QmlTestTheme>(false);
        m_chatTexts = std::make_unique<ql::ChatLocalization>(m_theme->localization);
    }

    void init() { ql::ChatLocalization::setInstance(m_chatTexts.get()); }

    void cleanup()
    {
        delete m_page.data();
        m_window.reset();
        m_engine.reset();
        ql::setQmlProviderContainer(nullptr);
        QLChatThemeObject::setInstance(nullptr);
        m_chatTheme.reset();
        m_theme->theme.setChatThemeHook(nullptr);
        m_run.reset();
        ql::router::AppRouter::setInstance(nullptr);
        m_router.reset();
        m_theme->colorScheme.setDark(false);
    }

    // The rows as the member sees them, the title and the segments.
    void rows()
    {
        startRun();
        QVERIFY(openPage());
        QVERIFY(listShown());
        const QStringList texts = visibleTexts(m_page);
        QVERIFY(texts.contains(u"Secure Chat"_s));
        QCOMPARE(organizationIdShown(), u"123"_s); // from the route's path
        QVERIFY(texts.contains(u"Chats"_s));
        QVERIFY(texts.contains(u"Incidents"_s));
        QL_TRY_COMPARE(rowTexts(m_page, u"chatTitle"_s),
                       (QStringList {withIsolates(u"[Team] (3)"_s), u"Duo"_s, withIsolates(u"[Failed] (2)"_s),
                                     withIsolates(u"[Quiet] (2)"_s), withIsolates(u"[Big] (8)"_s)}));
        QL_TRY_COMPARE(rowTexts(m_page, u"chatPreview"_s),
                       (QStringList {withIsolates(u"[Ann Lee]: [hello]"_s), withIsolates(u"You: [hi]"_s), QString(),
                                     withIsolates(u"[Ann Lee]: [ping]"_s), withIsolates(u"[Ann Lee]: [all]"_s)}));

        // Team: time and two unread; Failed: the two failed messages; Quiet: no time, no badge.
        QQuickItem* team = rowOf(m_page, u"team"_s);
        QL_TRY_COMPARE(ql::test::namedText(team, u"QLLastMessageTimestamp"_s), u"8:15 AM"_s);
        QL_TRY_COMPARE(ql::test::namedText(team, u"badgeCount"_s), u"2"_s);
        QL_TRY_VERIFY(firstNamed(team, u"badgeCount"_s)->isVisible());
        QQuickItem* failed = rowOf(m_page, u"failed"_s);
        QL_TRY_COMPARE(ql::test::namedText(failed, u"badgeCount"_s), u"2"_s);
        QQuickItem* quiet = rowOf(m_page, u"quiet"_s);
        QVERIFY(!firstNamed(quiet, u"QLLastMessageTimestamp"_s)->isVisible());
        QVERIFY(!firstNamed(quiet, u"badgeCount"_s));
        // The member is not away: no dot on the gear until they are.
        QQuickItem* memberDot = firstNamed(m_page, u"memberAwayIndicator"_s);
        QVERIFY(!memberDot->isVisible());
        m_run->container().notifier(QLSMUserAwayStateFamily(u"456"_s))->setStatus(QLAwayStatus {true, u"Back soon"_s});
        QL_TRY_VERIFY(memberDot->isVisible());
        // Ann is away: her dot on the avatar of "Duo"; Bob's avatar in "Failed" has none.
        QL_TRY_VERIFY(firstNamed(rowOf(m_page, u"duo"_s), u"awayDot"_s)->isVisible());
        QVERIFY(!firstNamed(rowOf(m_page, u"failed"_s), u"awayDot"_s)->isVisible());
        // Big: three avatars and "+5".
        QQuickItem* big = rowOf(m_page, u"big"_s);
        QL_TRY_VERIFY(firstNamed(big, u"moreAvatars"_s)->isVisible());
        QCOMPARE(ql::test::namedText(big, u"moreAvatarsText"_s), u"+5"_s);
    }

    // Incidents and back: the rows keep their previews and badges.
    void segments()
    {
        startRun();
        QVERIFY(openPage());
        QVERIFY(listShown());
        ql::test::clickCentre(firstNamed(m_page, u"segment1"_s));
        QL_TRY_COMPARE(rowTexts(m_page, u"chatTitle"_s), QStringList {u"Incident 7"_s});
        ql::test::clickCentre(firstNamed(m_page, u"segment0"_s));
        QL_TRY_COMPARE(rowTexts(m_page, u"chatTitle"_s).size(), 5);
        QL_TRY_COMPARE(rowTexts(m_page, u"chatPreview"_s).first(), withIsolates(u"[Ann Lee]: [hello]"_s));
        QL_TRY_COMPARE(ql::test::namedText(rowOf(m_page, u"team"_s), u"badgeCount"_s), u"2"_s);
    }

    // A tap on a row opens the chat; the new-chat button opens the directory.
    void taps()
    {
        startRun();
        QVERIFY(openPage());
        QVERIFY(listShown());
        QL_TRY_VERIFY(rowOf(m_page, u"duo"_s));
        ql::test::clickCentre(rowOf(m_page, u"duo"_s));
        QL_TRY_COMPARE(m_router->location(), u"/123/chat/ctx-duo"_s);
        ql::test::run(m_router->pop());
        ql::test::callPressAction(firstNamed(m_page, u"newChatButton"_s));
        QL_TRY_COMPARE(m_router->location(), u"/chat/contact/directory"_s);
    }

    // Pull to refresh asks the server for the chats once more.
    void pullToRefresh()
    {
        startRun();
        QVERIFY(openPage());
        QVERIFY(listShown());
        const int before = m_run->requestsTo("GET", u"/api/v2/secure-chats/chats"_s);
        QQuickItem* wrapper = firstNamed(m_page, u"chatListRefresh"_s);
        QVERIFY(QMetaObject::invokeMethod(wrapper, "refresh"));
        QVERIFY(wrapper->property("refreshing").toBool());
        QL_TRY_VERIFY(!wrapper->property("refreshing").toBool());
        QCOMPARE(m_run->requestsTo("GET", u"/api/v2/secure-chats/chats"_s), before + 1);
        QL_TRY_COMPARE(rowTexts(m_page, u"chatTitle"_s).size(), 5);
    }

    // A server error while loading shows "Something went wrong"; its retry loads the chats.
    void failedLoadAndRetry()
    {
        startRun(false);
        m_run->fx->fx->clock.setAutoAdvance(true);
        m_run->fx->service.on("GET", "/api/v2/secure-chats/chats", Reply::json(500, "{}"));
        QVERIFY(openPage());
        QL_TRY_VERIFY(firstNamed(m_page, u"defaultWhenError"_s)->isVisible());
        QVERIFY(visibleTexts(m_page).contains(u"Something went wrong"_s));
        QVERIFY(!firstNamed(m_page, u"chatList"_s)->isVisible());

        m_run->fx->service.on("GET", "/api/v2/secure-chats/chats", Reply::json(200, m_run->chatsPage()));
        m_run->fx->service.on("GET", "/api/v2/secure-chats/contacts", Reply::json(200, m_run->contactsPage()));
        m_run->fx->service.on("POST", "/api/v2/secure-chats/chats/me", Reply::json(200, ChatListRun::unreadRecords()));
        QQuickItem* retry = firstNamed(firstNamed(m_page, u"tryAgainErrorWidget"_s), u"retryButton"_s);
        QVERIFY(retry && retry->isVisible());
        ql::test::clickCentre(retry);
        QVERIFY(listShown());
        QVERIFY(!firstNamed(m_page, u"defaultWhenError"_s)->isVisible());
        QL_TRY_COMPARE(rowTexts(m_page, u"chatTitle"_s).first(), withIsolates(u"[Team] (3)"_s));
    }

#ifdef QL_CHAT_LIST_PICTURES
    // The page in light, dark and Arabic, written to the build folder; in dark the background is the
    // chat theme's and Ann's avatar carries the amber away dot.
    void pictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        QTest::newRow("light") << u"light"_s << false << u"en"_s;
        QTest::newRow("dark") << u"dark"_s << true << u"en"_s;
        QTest::newRow("ar") << u"ar"_s << false << u"ar"_s;
    }
    void pictures()
    {
        QFETCH(QString, name);
        QFETCH(bool, dark);
        QFETCH(QString, language);
        m_theme->language.switchLocale(ql::LocaleId::parse(language));
        startRun();
        ql::test::run(m_theme->theme.setTheme(dark ? ql::ui::ThemeMode::Dark : ql::ui::ThemeMode::Light));
        QVERIFY(openPage(QSize(480, 640)));
        QVERIFY(listShown());
        QL_TRY_VERIFY(rowOf(m_page, u"team"_s) && firstNamed(rowOf(m_page, u"team"_s), u"badgeCount"_s));
        QL_TRY_COMPARE(ql::test::namedText(rowOf(m_page, u"team"_s), u"badgeCount"_s), u"2"_s);
        QL_TRY_VERIFY(rowOf(m_page, u"big"_s) && firstNamed(rowOf(m_page, u"big"_s), u"moreAvatars"_s)->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), ql::test::patienceMs()));
        QTest::qWait(50); // one more frame for the avatars' text
        const QImage image = m_window->grabWindow();
        const QString folder = QStringLiteral(QL_BINARY_DIR) + u"/tests/secure_messaging/pictures"_s;
        QDir().mkpath(folder);
        QVERIFY(image.save(folder + u"/chat-list-"_s + name + u".png"_s));

        const bool rightToLeft = language == u"ar"_s;
        QQuickItem* duoAvatars = firstNamed(rowOf(m_page, u"duo"_s), u"QLChatListLeadingAvatars"_s);
        const QPointF avatarsAt = duoAvatars->mapToScene(QPointF(0, 0));
        QVERIFY(rightToLeft ? avatarsAt.x() > m_window->width() / 2 : avatarsAt.x() < m_window->width() / 2);
        // The page's background, in a corner beside the new-chat button.
        const QPoint corner = rightToLeft ? QPoint(image.width() - 8, image.height() - 8) : QPoint(8, image.height() - 8);
        QCOMPARE(image.pixelColor(corner).rgb() & 0xFFFFFF, dark ? 0x1F1C38u : 0xFFFFFFu);
        // Ann's away dot on the avatar of "Duo".
        QQuickItem* dot = nullptr;
        for (QQuickItem* candidate : allNamed(duoAvatars, u"awayDot"_s))
            if (candidate->isVisible())
                dot = candidate;
        QVERIFY(dot);
        const QPointF centre = dot->mapToScene(QPointF(dot->width() / 2, dot->height() / 2));
        QCOMPARE(image.pixelColor(centre.toPoint()).rgb() & 0xFFFFFF, 0xE8A81Cu);
        m_theme->language.switchLocale(std::nullopt);
        ql::test::run(m_theme->theme.setTheme(ql::ui::ThemeMode::System));
    }
#endif
};

#include "tst_sm_chat_list_page.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestChatListPage)
