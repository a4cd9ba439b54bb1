// The member's away settings page in a real QML engine (offscreen) over the chat engine and the kit's
// loopback publish/subscribe service, pushed on a router as the chat routes push it: leaving without a
// change sends nothing; a change sends one user-metadata PATCH and one publish on the organisation
// channel (without waiting) and stores both cache values; the message keeps at most 2,000 characters.

#include "sm_screens_fixture.h"

#include "kit/patience.h"
#include "ql_secure_messaging/models/ql_base_message.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "ql_secure_messaging/view/ql_away_message_settings.h"
#include "router/app_router.h"

#include <QJSValue>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;
using ql::test::FakePubSubService;
using ql::test::SmScreens;

namespace {

const QString kAwayListPath = u"/chats/123"_s;
const QString kAwaySettingsPath = u"/chats/123/settings"_s;
const QString kAwayUserPath = u"/v2/objects/sk-1/uuids/us-123-456"_s;

std::shared_ptr<router::AppRouter> awayRouter()
{
    std::vector<router::Route> routes {
        {u"/chats/:organizationId"_s,
         [](const router::RouteState&) {
             return router::PageSpec {u"list"_s, {}};
         },
         u"chatList"_s},
        {u"/chats/:organizationId/settings"_s,
         [](const router::RouteState&) {
             return router::PageSpec {u"qrc:/qt/qml/Quillorane/SecureMessaging/view/QLAwayMessageSettingsView.qml"_s, {}};
         },
         u"awayMessage"_s},
    };
    return std::make_shared<router::AppRouter>(std::move(routes), kAwayListPath);
}

} // namespace

class TestSmAwaySettings : public QObject {
    Q_OBJECT

    std::shared_ptr<router::AppRouter> m_router;
    std::unique_ptr<SmScreens> m_screens;

    /// The page over the chat list, the cache holding `enabled` and `message` (none: never stored).
    QQuickItem* openPage(bool enabled, std::optional<QString> message, bool withDevice = true)
    {
        m_router = awayRouter();
        m_screens =
            std::make_unique<SmScreens>(withDevice, std::vector<Override> {sm::qlRouterProvider.overrideWithValue(m_router)});
        const auto cache = m_screens->chat->cache();
        if (message)
            test::run(cache->setChatAwayMessage(message));
        test::run(cache->setChatAwayMessageEnabled(enabled));
        test::run(m_router->start());
        test::run(m_router->push(kAwaySettingsPath));
        if (!m_screens->showPage(u"view/QLAwayMessageSettingsView.qml"_s))
            return nullptr;
        QCoreApplication::processEvents(); // the page's deferred opening
        return m_screens->page();
    }

    QObject* pageState() { return m_screens->page()->property("pageState").value<QObject*>(); }
    QQuickItem* editor() { return m_screens->item(u"awayMessageInput"_s); }
    FakePubSubService& service() { return m_screens->chat->service; }

    /// The app bar's way back.
    void goBack()
    {
        QQuickItem* bar = m_screens->item(u"awayAppBar"_s);
        QVERIFY(bar);
        QVERIFY(QMetaObject::invokeMethod(bar, "backRequested"));
    }

    void toggleSwitch()
    {
        m_screens->settle();
        test::clickCentre(m_screens->item(u"awaySwitch"_s));
        QCoreApplication::processEvents();
    }

    void typeText(const QString& text)
    {
        QQuickItem* input = editor();
        QVERIFY(input);
        input->forceActiveFocus();
        input->setProperty("cursorPosition", input->property("text").toString().size());
        for (const QChar c : text)
            QTest::keyClick(m_screens->window.get(), c.toLatin1());
        QCoreApplication::processEvents();
    }

    QList<test::RecordedRequest> awayRequests()
    {
        return service().requestsOf(FakePubSubService::Operation::objects)
               + service().requestsOf(FakePubSubService::Operation::publish);
    }

private slots:
    void cleanup()
    {
        m_screens.reset();
        m_router.reset();
    }

    void limitMessage_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("kept");
        const QString full(2000, u'x');
        const QString almost(1999, u'x');
        QTest::newRow("under the limit") << u"ab"_s << u"abc"_s << u"abc"_s;
        QTest::newRow("at the limit") << almost << full << full;
        QTest::newRow("2,001st character refused") << full << full + u'y' << full;
        QTest::newRow("paste cut to the limit") << almost << almost + u"yz"_s << almost + u'y';
        // One character as a reader sees it, several code units: it fits as the 2,000th.
        QTest::newRow("emoji with skin tone as one")
            << almost << almost + u"\U0001F44D\U0001F3FD"_s << almost + u"\U0001F44D\U0001F3FD"_s;
        QTest::newRow("pair never split") << QString(1998, u'x') << QString(1998, u'x') + u"\U00010428\U00010428\U00010428"_s
                                          << QString(1998, u'x') + u"\U00010428\U00010428"_s;
    }
    void limitMessage()
    {
        QFETCH(QString, previous);
        QFETCH(QString, next);
        QFETCH(QString, kept);
        QCOMPARE(sm::limitAwayMessage(previous, next), kept);
        QVERIFY(sm::awayMessageLength(kept) <= sm::kAwayMessageMaxLength);
    }

    /// The page as it opens: title, row, field label, the field disabled while away is off, the counter.
    void pageShowsStoredSettings_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<std::optional<QString>>("message");
        QTest::newRow("never set") << false << std::optional<QString>();
        QTest::newRow("away with a message") << true << std::optional(u"Out today"_s);
        QTest::newRow("off, message kept") << false << std::optional(u"Out today"_s);
    }
    void pageShowsStoredSettings()
    {
        QFETCH(bool, enabled);
        QFETCH(std::optional<QString>, message);
        QQuickItem* page = openPage(enabled, message);
        QVERIFY(page);
        const QStringList texts = test::visibleTexts(page);
        QVERIFY(texts.contains(u"Secure Chat Settings"_s));
        QVERIFY(texts.contains(u"Set Myself as Away"_s));
        QVERIFY(texts.contains(u"Away Message"_s));
        const QString shown = message.value_or(QString());
        QCOMPARE(editor()->property("text").toString(), shown);
        QCOMPARE(m_screens->item(u"awayMessageField"_s)->isEnabled(), enabled);
        QCOMPARE(m_screens->item(u"awaySwitch"_s)->property("checked").toBool(), enabled);
        QCOMPARE(test::namedText(page, u"awayMessageCounter"_s), u"%1/2000"_s.arg(shown.size()));
    }

    /// The field grows with the message up to ten lines, then scrolls; its editor is as tall as all its
    /// lines (it was one line tall, and the lines below the first were never drawn).
    void messageFieldLines_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("one line") << 1;
        QTest::newRow("four lines") << 4;
        QTest::newRow("fourteen lines") << 14;
    }
    void messageFieldLines()
    {
        QFETCH(int, lines);
        QStringList text;
        for (int i = 1; i <= lines; ++i)
            text << u"line %1"_s.arg(i);
        QVERIFY(openPage(true, text.join(u'\n')));
        QQuickItem* field = m_screens->item(u"awayMessageField"_s);
        QCOMPARE(editor()->property("lineCount").toInt(), lines);
        QCOMPARE(field->property("visibleLines").toInt(), std::min(lines, 10));
        QVERIFY(editor()->height() >= editor()->property("contentHeight").toReal());
    }

    /// Leaving without a change sends nothing, whichever way the page is left.
    void backWithoutChange_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<std::optional<QString>>("message");
        QTest::addColumn<bool>("byRouter");
        QTest::addColumn<int>("toggles");
        QTest::newRow("never set, app bar") << false << std::optional<QString>() << false << 0;
        QTest::newRow("away, app bar") << true << std::optional(u"Out today"_s) << false << 0;
        QTest::newRow("away, router pop") << true << std::optional(u"Out today"_s) << true << 0;
        QTest::newRow("switched on and off again") << false << std::optional<QString>() << false << 2;
    }
    void backWithoutChange()
    {
        QFETCH(bool, enabled);
        QFETCH(std::optional<QString>, message);
        QFETCH(bool, byRouter);
        QFETCH(int, toggles);
        QVERIFY(openPage(enabled, message));
        for (int i = 0; i < toggles; ++i)
            toggleSwitch();
        QCOMPARE(pageState()->property("awayEnabled").toBool(), enabled);
        if (byRouter)
            QVERIFY(test::run(m_router->pop()));
        else
            goBack();
        QL_TRY_COMPARE(m_router->location(), kAwayListPath);
        QTest::qWait(50); // anything sent without waiting would have gone by now
        QCOMPARE(awayRequests().size(), 0);
        const auto cache = m_screens->chat->cache();
        QCOMPARE(cache->chatAwayMessageEnabled(), enabled);
        QCOMPARE(cache->chatAwayMessage(), message);
    }

    /// A change sends one PATCH of the member's away metadata and one publish on the organisation
    /// channel, and stores both values; switching off keeps the text.
    void changeIsSentAndStored_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<std::optional<QString>>("message");
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sentEnabled");
        QTest::addColumn<std::optional<QString>>("sentMessage");
        QTest::newRow("switched on with a message")
            << false << std::optional<QString>() << true << u"At the dentist"_s << true << std::optional(u"At the dentist"_s);
        QTest::newRow("switched on, no message")
            << false << std::optional<QString>() << true << QString() << true << std::optional<QString>();
        QTest::newRow("switched off, text kept")
            << true << std::optional(u"Out today"_s) << true << QString() << false << std::optional(u"Out today"_s);
        QTest::newRow("text changed") << true << std::optional(u"Out"_s) << false << u" until 3"_s << true
                                      << std::optional(u"Out until 3"_s);
    }
    void changeIsSentAndStored()
    {
        QFETCH(bool, enabled);
        QFETCH(std::optional<QString>, message);
        QFETCH(bool, toggle);
        QFETCH(QString, typed);
        QFETCH(bool, sentEnabled);
        QFETCH(std::optional<QString>, sentMessage);
        QVERIFY(openPage(enabled, message));
        if (toggle)
            toggleSwitch();
        QCOMPARE(m_screens->item(u"awayMessageField"_s)->isEnabled(), sentEnabled);
        if (!typed.isEmpty())
            typeText(typed);
        goBack();
        QL_TRY_COMPARE(m_router->location(), kAwayListPath);

        const auto cache = m_screens->chat->cache();
        QCOMPARE(cache->chatAwayMessageEnabled(), sentEnabled);
        QCOMPARE(cache->chatAwayMessage(), sentMessage);
        QL_TRY_COMPARE(service().requestsOf(FakePubSubService::Operation::publish).size(), 1);
        const QList<test::RecordedRequest> patches = service().requestsOf(FakePubSubService::Operation::objects);
        QCOMPARE(patches.size(), 1);
        QCOMPARE(patches.first().method, QByteArray("PATCH"));
        QCOMPARE(patches.first().path, kAwayUserPath);
        QCOMPARE(FakePubSubService::queryValue(patches.first(), u"include"_s), std::optional(u"custom"_s));
        const auto custom = nlohmann::ordered_json::parse(patches.first().body.toStdString()).at("custom");
        QCOMPARE(custom.at("away_enabled").get<bool>(), sentEnabled);
        QCOMPARE(custom.at("contact_id").get<std::string>(), std::string("456"));
        if (sentMessage)
            QCOMPARE(QString::fromStdString(custom.at("away_message").get<std::string>()), *sentMessage);
        else
            QVERIFY(!custom.contains("away_message") || custom.at("away_message").is_null());

        // The organisation channel's record opens to the same settings.
        const QList<FakePubSubService::Message> published = service().messages(test::ChatFixture::orgChannel());
        QCOMPARE(published.size(), 1);
        QCOMPARE(published.first().publisher, test::ChatFixture::contactId());
        const sm::QLPubNubMessage record = test::run(cache->decryptEnvelope(
            sm::BaseMessage {published.first().channel, published.first().payload, published.first().timetoken},
            test::ChatFixture::orgChannel()));
        QCOMPARE(record.type, sm::QLPubNubMessageType::awayMessage);
        QCOMPARE(record.awayEnabled, std::optional(sentEnabled));
        QCOMPARE(record.awayMessage, sentMessage);

        // Stored: a new run of the engine reads them back (no screen is shown any more).
        m_screens->window.reset();
        m_screens->engine.reset();
        setQmlProviderContainer(nullptr);
        m_screens->chat->fx->start();
        m_screens->chat->fx->initialize();
        QCOMPARE(m_screens->chat->cache()->chatAwayMessageEnabled(), sentEnabled);
        QCOMPARE(m_screens->chat->cache()->chatAwayMessage(), sentMessage);
    }

    /// Without a chat device the away record cannot go; the settings are stored and the page closes all
    /// the same, and the member is told nothing.
    void sendFailureStillStores()
    {
        QVERIFY(openPage(false, std::nullopt, false));
        toggleSwitch();
        typeText(u"Gone fishing"_s);
        goBack();
        QL_TRY_COMPARE(m_router->location(), kAwayListPath);
        const auto cache = m_screens->chat->cache();
        QVERIFY(cache->chatAwayMessageEnabled());
        QCOMPARE(cache->chatAwayMessage(), std::optional(u"Gone fishing"_s));
        QTest::qWait(50); // checks an absence: nothing is sent
        QCOMPARE(awayRequests().size(), 0);
    }

    /// Typing past 2,000 characters is refused; the counter stops at 2000/2000.
    void fieldRefusesThe2001stCharacter()
    {
        QQuickItem* page = openPage(true, QString(1999, u'x'));
        QVERIFY(page);
        typeText(u"ab"_s);
        QCOMPARE(editor()->property("text").toString(), QString(1999, u'x') + u'a');
        QCOMPARE(test::namedText(page, u"awayMessageCounter"_s), u"2000/2000"_s);
        typeText(u"c"_s);
        QCOMPARE(editor()->property("text").toString().size(), 2000);
        QCOMPARE(pageState()->property("message").toString(), QString(1999, u'x') + u'a');
        goBack();
        QL_TRY_COMPARE(m_router->location(), kAwayListPath);
        QCOMPARE(m_screens->chat->cache()->chatAwayMessage(), std::optional(QString(1999, u'x') + u'a'));
    }
};

#include "tst_sm_away_settings.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestSmAwaySettings)
