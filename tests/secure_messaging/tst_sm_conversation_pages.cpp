// The conversation page in a real QML engine over the chat engine and the loopback server: the page
// marks read only while its window is shown (hidden or minimised: held), shows the history with its
// date headers, the typing line and the delivered marker, opens the receipts dialog from the marker,
// sends from its field, and offers the failed-message sheet. With QL_CONVERSATION_SCREENSHOTS naming a
// folder (under Xvfb) the screenshots slot saves the conversation and the receipts dialog in the light,
// dark and Arabic (right to left) forms.

#include "chat_fixture.h"
#include "conversation_fixture.h"
#include "kernel/qml_setup.h"
#include "kit/qml_test_theme.h"
#include "kit/quick_items.h"
#include "ql_secure_messaging/l10n/chat_localization.h"
#include "ql_secure_messaging/state/ql_receipts_state.h"
#include "ql_secure_messaging/theme/ql_chat_theme.h"
#include "ql_secure_messaging/theme/ql_chat_theme_object.h"

#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Router();
void qml_register_types_Quillorane_SecureMessaging();
void qml_register_types_Quillorane_SecureMessaging_L10n();

using namespace Qt::StringLiterals;
using namespace ql::sm;
namespace json = ql::json;
namespace rest = ql::rest;
using ql::test::ChatFixture;
using ql::test::firstNamed;
using ql::test::kConvChannel;
using ql::test::kConvPeer;
using ql::test::readReceiptsOn;
using ql::test::Reply;
using ql::test::run;
using Op = ql::test::FakePubSubService::Operation;

namespace {

const QString kConversationPage = u"qrc:/qt/qml/Quillorane/SecureMessaging/view/QLSecureMessagingView.qml"_s;

/// Every item named `name` under `from` that is visible.
QList<QQuickItem*> shownNamed(QQuickItem* from, const QString& name)
{
    QList<QQuickItem*> found;
    ql::test::collectNamed(from, name, found);
    QList<QQuickItem*> shown;
    for (QQuickItem* item : found)
        if (item->isVisible())
            shown.append(item);
    return shown;
}

QStringList textsOf(const QList<QQuickItem*>& items)
{
    QStringList texts;
    for (QQuickItem* item : items)
        texts.append(item->property("text").toString());
    return texts;
}

ChatUser conversationPeerUser()
{
    return ChatUser {kConvPeer, u"Olga"_s, u"Other"_s, ChatUserMetadata {true, {}}};
}

} // namespace

class TestConversationPages : public QObject, public ql::test::ConversationRun {
    Q_OBJECT

    std::unique_ptr<ql::test::QmlTestTheme> m_theme;
    std::unique_ptr<ql::ChatLocalization> m_chatTexts;
    std::unique_ptr<QLChatThemeObject> m_chatTheme;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QPointer<QQuickItem> m_page;

    /// The page on a window of its own (not shown yet); false when it cannot be made.
    bool startPage(const QStringList& unread, bool receipts = false)
    {
        // The app's and the chat's themes read the same desktop preference, as in the app.
        std::shared_ptr<ql::platform::ColorSchemeSource> scheme(&m_theme->colorScheme, [](ql::platform::ColorSchemeSource*) {});
        startChat(unread, {ql::platform::colorSchemeSourceProvider.overrideWithValue(scheme)});
        ql::ProviderContainer* container = &m_fx->container();
        m_theme->theme.setChatThemeHook([container](std::optional<ql::ui::ThemeMode> mode) {
            updateChatThemeMode(*container, mode);
        });
        m_chatTheme = std::make_unique<QLChatThemeObject>(m_fx->container());
        QLChatThemeObject::setInstance(m_chatTheme.get());
        if (receipts) {
            rest::QLOrganizationSettingsDto settings;
            settings.organizationId = 123;
            settings.enableSecureChat = true;
            settings.enableChatReceipt = true;
            run(m_fx->cache()->saveOrganizationSettings(settings));
        }
        ql::setQmlProviderContainer(&m_fx->container());
        ql::router::AppRouter::setInstance(m_router.get());
        m_engine = std::make_unique<QQmlEngine>();
        ql::configureQmlEngine(*m_engine);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(420, 720);
        QQmlComponent component(m_engine.get(), QUrl(kConversationPage));
        if (component.isError()) {
            qWarning("%s", qPrintable(component.errorString()));
            return false;
        }
        QObject* made = component.createWithInitialProperties(
            {{u"channel"_s, kConvChannel}, {u"contextString"_s, u"ctx-b"_s}, {u"organizationId"_s, u"123"_s},
             {u"appBarTitle"_s, u"Chat b"_s}});
        if (!made)
            qWarning("%s", qPrintable(component.errorString()));
        m_page = qobject_cast<QQuickItem*>(made);
        if (!m_page)
            return false;
        m_page->setParentItem(m_window->contentItem());
        m_page->setSize(m_window->size());
        return true;
    }

    void showWindow()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    /// A history page: Olga's two messages `gapMs` apart, then the member's own, a minute later.
    void history(qint64 gapMs)
    {
        const qint64 base = QDateTime::currentMSecsSinceEpoch() - 3'600'000;
        ChatUser me;
        me.id = ChatFixture::contactId();
        me.firstName = u"Me"_s;
        me.lastName = u"Member"_s;
        me.metadata.isActive = true;
        run(content()->onReceiveBatchHistory({chatTextMessage(me, base + gapMs + 120'000, u"own-1"_s, u"See you there"_s),
                                              chatTextMessage(conversationPeerUser(), base + gapMs, u"h-2"_s, u"Are you coming?"_s),
                                              chatTextMessage(conversationPeerUser(), base, u"h-1"_s, u"Hello team"_s)}));
        settle();
    }

    QQuickItem* page() const { return m_page.data(); }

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
        ql::ChatLocalization::setInstance(m_chatTexts.get());
    }

    void cleanupTestCase()
    {
        ql::ChatLocalization::setInstance(nullptr);
        m_chatTexts.reset();
        m_theme.reset();
    }

    void cleanup()
    {
        delete m_page.data();
        m_window.reset();
        m_engine.reset();
        QLChatThemeObject::setInstance(nullptr);
        m_chatTheme.reset();
        m_theme->theme.setChatThemeHook(nullptr);
        ql::setQmlProviderContainer(nullptr);
        ql::router::AppRouter::setInstance(nullptr);
        m_fx.reset();
        m_router.reset();
        m_theme->colorScheme.setDark(false);
        m_theme->language.switchLocale(std::nullopt);
    }

    /// The page's own window decides: not shown (hidden, as closing leaves it, or minimised) holds
    /// the read receipt; shown sends it and clears the badge.
    void markReadFollowsTheWindow_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::newRow("hidden") << false;
        QTest::newRow("minimised") << true;
    }
    void markReadFollowsTheWindow()
    {
        QFETCH(bool, minimise);
        QVERIFY(startPage({u"m1"_s, u"m2"_s, u"m3"_s}));
        settle();
        QVERIFY(readReceiptsOn(*m_fx, kConvChannel).isEmpty());
        QCOMPARE(badge().size(), 3);
        showWindow();
        QVERIFY(ChatFixture::waitFor([&] { return badge().isEmpty(); }));
        QCOMPARE(readReceiptsOn(*m_fx, kConvChannel), (QList<QStringList> {{u"m1"_s, u"m2"_s, u"m3"_s}}));

        if (minimise)
            m_window->showMinimized();
        else
            m_window->hide();
        QVERIFY(ChatFixture::waitFor([&] { return !page()->property("windowShown").toBool(); }));
        run(content()->onReceiveBatchHistory({}));
        run(content()->onReceiveTextMessage(ql::test::storedTextFrom(kConvPeer, u"m4"_s, QDateTime::currentMSecsSinceEpoch())));
        settle();
        QCOMPARE(readReceiptsOn(*m_fx, kConvChannel).size(), 1);
        QCOMPARE(badge(), QSet<QString> {u"m4"_s});
        m_window->showNormal();
        QVERIFY(ChatFixture::waitFor([&] { return readReceiptsOn(*m_fx, kConvChannel).size() == 2; }));
        QCOMPARE(readReceiptsOn(*m_fx, kConvChannel).last(), QStringList {u"m4"_s});
    }

    /// Placeholder first; then the bubbles with one date header per gap of a minute or more, the
    /// sender's name once per group, the typing line and the marker; the marker opens the dialog.
    void historyTypingAndMarker_data()
    {
        QTest::addColumn<qint64>("gapMs");
        QTest::addColumn<int>("headers");
        // Own message 2 minutes after the second: always one header there.
        QTest::newRow("59 s") << qint64(59'000) << 1;
        QTest::newRow("61 s") << qint64(61'000) << 2;
    }
    void historyTypingAndMarker()
    {
        QFETCH(qint64, gapMs);
        QFETCH(int, headers);
        json::Json receipts = json::Json::array(
            {json::Json {{"messageId", "own-1"}, {"contactId", "789"}, {"downloadedAt", 5}, {"readAt", 17000000000000000}}});
        QVERIFY(startPage({}, true));
        m_fx->server->on("GET", "/api/v2/secure-chats/receipts/own-1", Reply::json(200, json::dump(receipts)));
        showWindow();
        // The placeholder text shows exactly while the history is not fetched.
        QCOMPARE(ql::test::namedText(page(), u"fetchingChat"_s), u"Fetching chat history..."_s);
        QObject* view = page()->property("viewState").value<QObject*>();
        QCOMPARE(firstNamed(page(), u"fetchingChat"_s)->isVisible(), view->property("fetchingHistory").toBool());
        history(gapMs);
        QVERIFY(ChatFixture::waitFor([&] { return shownNamed(page(), u"bubbleText"_s).size() == 3; }));
        QCOMPARE(shownNamed(page(), u"dateHeader"_s).size(), headers);
        const QStringList names = gapMs > 60'000 ? QStringList {u"Olga Other"_s, u"Olga Other"_s} : QStringList {u"Olga Other"_s};
        QCOMPARE(textsOf(shownNamed(page(), u"senderName"_s)), names);
        QCOMPARE(ql::test::namedText(page(), u"appBarTitle"_s), u"Chat b"_s);
        QVERIFY(ChatFixture::waitFor([&] {
            return ql::test::namedText(page(), u"appBarPeopleHeader"_s) == u"1 People"_s;
        }));

        // Olga types.
        const auto typing = m_fx->container().notifier(QLSecureMessagingTypingStateFamily(kConvChannel));
        run(typing->onReceiveTypingPayload(BaseMessage {
            kConvChannel + u"-utility"_s,
            json::Json {{"contactId", 789}, {"typing", true}, {"messageIds", json::Json::array()}}, 1}));
        QVERIFY(ChatFixture::waitFor([&] {
            return ql::test::namedText(page(), u"typingText"_s) == u"Olga Other is typing..."_s;
        }));

        // The marker under the own message, with its counts; its tap opens the dialog.
        QVERIFY(ChatFixture::waitFor([&] { return !shownNamed(page(), u"readText"_s).isEmpty(); }));
        QCOMPARE(textsOf(shownNamed(page(), u"deliveredText"_s)), QStringList {u"Delivered 1/1"_s});
        QCOMPARE(textsOf(shownNamed(page(), u"readText"_s)), QStringList {u"Read 1/1"_s});
        QQuickItem* marker = shownNamed(page(), u"qlDeliveredMessage"_s).value(0);
        QVERIFY(marker);
        QMetaObject::invokeMethod(marker, "showDialog");
        QVERIFY(ChatFixture::waitFor([&] { return firstNamed(m_window->contentItem(), u"qlReadReceiptsAlertDialog"_s); }));
        QQuickItem* dialog = firstNamed(m_window->contentItem(), u"qlReadReceiptsAlertDialog"_s);
        QVERIFY(ChatFixture::waitFor([&] { return shownNamed(dialog, u"receiptName"_s).size() == 1; }));
        QCOMPARE(ql::test::namedText(dialog, u"receiptsTitle"_s), u"Read receipts"_s);
        QCOMPARE(ql::test::namedText(dialog, u"receiptsSummary"_s), u"Delivered 1/1 Read 1/1"_s);
        QCOMPARE(ql::test::namedText(dialog, u"receiptName"_s), u"Olga Other"_s);
        QCOMPARE(ql::test::namedText(dialog, u"receiptDelivery"_s), u"Delivered"_s);
        QVERIFY(ql::test::namedText(dialog, u"receiptRead"_s).startsWith(u"Read at Nov 1"_s));
        QPointer<QQuickItem> open(dialog);
        ql::test::clickCentre(firstNamed(dialog, u"receiptsClose"_s));
        QVERIFY(ChatFixture::waitFor([&] { return open.isNull(); }));
    }

    /// The field sends blanks; a refused publish leaves an error bubble whose tap opens the sheet;
    /// "Delete" removes it.
    void sendAndFailedSheet()
    {
        QVERIFY(startPage({}));
        showWindow();
        history(10'000);
        QQuickItem* field = firstNamed(page(), u"messageInput"_s);
        QVERIFY(field);
        QObject* input = firstNamed(page(), u"qlMessagingTextField"_s)->property("inputState").value<QObject*>();
        QVERIFY(input);
        QQuickItem* send = firstNamed(page(), u"sendButton"_s);
        QVERIFY(!send->isEnabled());
        field->setProperty("text", u"  "_s);
        QVERIFY(send->isEnabled());
        settle(); // the typing signal of the change is published first
        QCOMPARE(ql::test::typingFlagsOn(*m_fx, kConvChannel), QList<bool> {true});
        m_fx->server->failNext(Op::publish, 403);
        ql::test::clickCentre(send);
        QCOMPARE(field->property("text").toString(), QString());
        QVERIFY(ChatFixture::waitFor([&] { return !input->property("sending").toBool(); }));
        int row = -1;
        for (int i = 0; i < shown().size(); ++i)
            if (shown().at(i).kind == ChatViewMessageKind::text && shown().at(i).text == u"  "_s)
                row = i;
        QVERIFY(row >= 0);
        QCOMPARE(shown().at(row).status, ChatViewMessageStatus::error);
        const qsizetype before = shown().size();

        QObject* view = page()->property("viewState").value<QObject*>();
        QMetaObject::invokeMethod(view, "tapMessage", Q_ARG(int, row));
        QQuickItem* sheet = firstNamed(page(), u"qlFailedMessageSheet"_s);
        QVERIFY(ChatFixture::waitFor([&] { return sheet->property("shown").toBool(); }));
        QCOMPARE(sheet->property("title").toString(), u"An error occurred. Please try again."_s);
        QMetaObject::invokeMethod(sheet, "choose", Q_ARG(QVariant, 2));
        QVERIFY(ChatFixture::waitFor([&] { return shown().size() == before - 1; }));
        QVERIFY(ChatFixture::waitFor([&] { return !sheet->property("shown").toBool(); }));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        QTest::newRow("light") << false << u"en"_s;
        QTest::newRow("dark") << true << u"en"_s;
        QTest::newRow("ar") << false << u"ar"_s;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, language);
        const QString folder = qEnvironmentVariable("QL_CONVERSATION_SCREENSHOTS");
        if (folder.isEmpty() || QGuiApplication::platformName() == u"offscreen"_s)
            QSKIP("Set QL_CONVERSATION_SCREENSHOTS to a folder and run under a display");
        QDir().mkpath(folder);
        if (language != u"en"_s)
            m_theme->language.switchLocale(ql::LocaleId::parse(language));
        json::Json receipts = json::Json::array(
            {json::Json {{"messageId", "own-1"}, {"contactId", "789"}, {"downloadedAt", 5}, {"readAt", 17000000000000000}}});
        QVERIFY(startPage({}, true));
        m_theme->colorScheme.setDark(dark); // the app's and the chat's themes follow
        m_fx->fx->clock.setNow(QDateTime::currentDateTime()); // today's headers show the time alone
        m_fx->server->on("GET", "/api/v2/secure-chats/receipts/own-1", Reply::json(200, json::dump(receipts)));
        showWindow();
        history(61'000);
        const auto typing = m_fx->container().notifier(QLSecureMessagingTypingStateFamily(kConvChannel));
        run(typing->onReceiveTypingPayload(BaseMessage {
            kConvChannel + u"-utility"_s,
            json::Json {{"contactId", 789}, {"typing", true}, {"messageIds", json::Json::array()}}, 1}));
        QVERIFY(ChatFixture::waitFor([&] { return !shownNamed(page(), u"readText"_s).isEmpty(); }));
        QTest::qWait(700);
        const QString suffix = u"-"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s;
        QVERIFY(m_window->grabWindow().save(folder + u"/conversation"_s + suffix));
        QMetaObject::invokeMethod(shownNamed(page(), u"qlDeliveredMessage"_s).value(0), "showDialog");
        QVERIFY(ChatFixture::waitFor([&] {
            QQuickItem* dialog = firstNamed(m_window->contentItem(), u"qlReadReceiptsAlertDialog"_s);
            return dialog && !shownNamed(dialog, u"receiptName"_s).isEmpty();
        }));
        QTest::qWait(400);
        QVERIFY(m_window->grabWindow().save(folder + u"/receipts-dialog"_s + suffix));
        QPointer<QQuickItem> dialog(firstNamed(m_window->contentItem(), u"qlReadReceiptsAlertDialog"_s));
        ql::test::clickCentre(firstNamed(dialog.data(), u"receiptsClose"_s));
        QVERIFY(ChatFixture::waitFor([&] { return dialog.isNull(); }));

        // A failed message and its sheet.
        settle();
        m_fx->server->failNext(Op::publish, 403);
        run(content()->sendMessage(u"This one did not go"_s));
        QQuickItem* sheet = firstNamed(page(), u"qlFailedMessageSheet"_s);
        QMetaObject::invokeMethod(page()->property("viewState").value<QObject*>(), "tapMessage", Q_ARG(int, 0));
        QVERIFY(ChatFixture::waitFor([&] { return sheet->property("shown").toBool(); }));
        QTest::qWait(400);
        QVERIFY(m_window->grabWindow().save(folder + u"/failed-sheet"_s + suffix));
        QMetaObject::invokeMethod(sheet, "choose", Q_ARG(QVariant, 0));
    }
};

QTEST_MAIN(TestConversationPages)
#include "tst_sm_conversation_pages.moc"
