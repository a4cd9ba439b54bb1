// Text from other members and from the server is shown as written on every chat screen: a chat name, a
// member's names and groups, an away text, a message, the system lines and the typing line that hold
// markup and an image link appear literally, and an image server on loopback gets no request. The
// pages run in a real QML engine over the chat engine on the kit's fake chat server.

#include "chat_page_window.h"
#include "directory_fixture.h"

#include "kernel/qml_setup.h"
#include "kit/patience.h"
#include "kit/qml_test_theme.h"
#include "kit/quick_items.h"
#include "ql_secure_messaging/state/ql_receipts_state.h"
#include "ql_secure_messaging/view/ql_directory_state.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Router();
void qml_register_types_Quillorane_SecureMessaging();
void qml_register_types_Quillorane_SecureMessaging_L10n();

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::sm;
using ql::test::ChatScreensRun;
using ql::test::run;

namespace {

/// A web server on loopback that answers nothing: it only counts who comes.
class ImageServer : public QObject {
public:
    ImageServer()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                socket->close();
                socket->deleteLater();
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    int connections = 0;

private:
    QTcpServer m_server;
};

/// What a peer could name: markup with an image on the loopback server.
QString hostile(quint16 port, const QString& word)
{
    return uR"(<img src="http://127.0.0.1:%1/x.png"><b>%2</b>)"_s.arg(port).arg(word);
}

} // namespace

class TestPeerText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qml_register_types_Quillorane_UiToolkit();
        qml_register_types_Quillorane_Localization();
        qml_register_types_Quillorane_Router();
        qml_register_types_Quillorane_SecureMessaging();
        qml_register_types_Quillorane_SecureMessaging_L10n();
        m_theme = std::make_unique<ql::test::QmlTestTheme>(false);
    }

    void cleanup() { stop(); }

    // Each chat screen that shows a peer's or the server's text, with what it must show literally.
    void peerTextIsPlain_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("words"); // the hostile texts' words it shows (see start())
        QTest::newRow("chat list: title and preview") << u"chatList"_s << QStringList {u"Renamed"_s, u"Preview"_s};
        QTest::newRow("conversation: title, names, message, system lines, typing")
            << u"conversation"_s << QStringList {u"Evil"_s, u"Message"_s, u"Renamed"_s};
        QTest::newRow("chat details: participants") << u"details"_s << QStringList {u"Evil"_s};
        QTest::newRow("participants") << u"participants"_s << QStringList {u"Evil"_s};
        QTest::newRow("directory: rows, groups and the selection") << u"directory"_s << QStringList {u"Evil"_s, u"Group"_s};
        QTest::newRow("information sheet: name, away text, groups")
            << u"sheet"_s << QStringList {u"Evil"_s, u"Away"_s, u"Group"_s};
    }

    void peerTextIsPlain()
    {
        QFETCH(QString, screen);
        QFETCH(QStringList, words);
        ImageServer images;
        start(images.port());

        if (screen == u"chatList"_s) {
            QVERIFY(show(u"QLChatListView"_s, {{u"organizationId"_s, u"123"_s}}));
            // A message that arrives while the list shows becomes the row's preview.
            QL_TRY_VERIFY(!shownWith(text(u"Renamed"_s)).isEmpty());
            QVERIFY(!m_run->chat->postText(m_team, u"evil"_s, text(u"Preview"_s)).isEmpty());
        } else if (screen == u"conversation"_s) {
            const auto conversation = m_run->fx->cache()->getConversationByContextString(m_team);
            QVERIFY(conversation);
            QVERIFY(show(u"QLSecureMessagingView"_s, {{u"channel"_s, conversation->dto.channel},
                                                      {u"contextString"_s, m_team},
                                                      {u"organizationId"_s, u"123"_s},
                                                      {u"appBarTitle"_s, conversation->dto.channelName}}));
            // The peer types.
            const auto typing = m_run->container().notifier(QLSecureMessagingTypingStateFamily(conversation->dto.channel));
            run(typing->onReceiveTypingPayload(BaseMessage {
                conversation->dto.channel + u"-utility"_s,
                ql::json::Json {{"contactId", 1003}, {"typing", true}, {"messageIds", ql::json::Json::array()}}, 1}));
            QL_TRY_VERIFY(!shownWith(text(u"Evil"_s) + u" Berg"_s + QChar(0x2069) + u" is typing..."_s).isEmpty());
        } else if (screen == u"details"_s || screen == u"sheet"_s) {
            QVERIFY(show(u"QLChatSettingsView"_s, {{u"contextString"_s, m_team}, {u"organizationId"_s, u"123"_s}}));
            if (screen == u"sheet"_s) {
                m_run->container().notifier(QLSMUserAwayStateFamily(u"1003"_s))->setStatus(QLAwayStatus {true, text(u"Away"_s)});
                QQuickItem* button = nullptr;
                QL_TRY_VERIFY((button = infoButtonOf(u"1003"_s)) && button->isVisible());
                ql::test::tap(button);
                QL_TRY_VERIFY(item(u"contactInfoTabs"_s));
            }
        } else if (screen == u"participants"_s) {
            QVERIFY(show(u"QLParticipantListView"_s, {{u"contextString"_s, m_team}}));
        } else if (screen == u"directory"_s) {
            QQuickItem* page = show(u"QLContactDirectoryView"_s, {{u"contextString"_s, QString()}});
            QVERIFY(page);
            auto* directory = page->property("directoryState").value<QLContactDirectoryState*>();
            QL_TRY_VERIFY(!directory->rows().isEmpty());
            directory->setChecked(u"1003"_s, true);
        }

        // Every hostile text shows as written, in a text item that takes it as plain text.
        for (const QString& word : std::as_const(words)) {
            QL_TRY_VERIFY2(!shownWith(text(word)).isEmpty(), qPrintable(word + u" not among: "_s + texts().join(u" | "_s)));
        }
        // Nothing was asked of the image server.
        settle();
        QTest::qWait(300); // checks an absence
        QCoreApplication::processEvents();
        QCOMPARE(images.connections, 0);
        for (QQuickItem* shown : shownWith(u"<img"_s)) {
            QVERIFY2(shown->property("textFormat").toInt() == 0, // Text.PlainText
                     qPrintable(shown->objectName() + u": "_s + shown->property("text").toString()));
        }
    }

private:
    QString text(const QString& word) const { return hostile(m_port, word); }

    // Signed in as "demo" (1001); "evil" (1003) is a member whose names, group, chat name, message and
    // renaming all hold markup: the chat is created as "Team", then renamed by evil to "Renamed"; evil
    // writes "Message".
    void start(quint16 port)
    {
        m_port = port;
        m_run = std::make_unique<ChatScreensRun>(&m_theme->localization);
        m_run->chat->addMember({u"evil"_s, {u"evil-token"_s}, u"1003"_s, text(u"Evil"_s), u"Berg"_s, {text(u"Group"_s)}});
        m_team = m_run->chat->createChat(u"demo"_s, {u"demo2"_s, u"evil"_s}, text(u"Team"_s), u"DIRECTORY"_s, true);
        QVERIFY(!m_team.isEmpty());
        // Evil renames the chat through the member API, as their own client would.
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(m_run->fx->service.origin() + u"/api/v2/secure-chats/chats/"_s + m_team));
        request.setRawHeader("Authorization", "token evil-token");
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        const QByteArray body = ql::json::dump(ql::json::Json {{"channelName", text(u"Renamed"_s).toStdString()}});
        std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, "PATCH", body));
        QL_TRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // The chat list and its preview keep the first name until the list is read again: read it after
        // the message, so the list shows the new name.
        QVERIFY(!m_run->chat->postText(m_team, u"evil"_s, text(u"Message"_s)).isEmpty());
        m_run->start();
        ql::router::AppRouter::setInstance(m_run->router.get());
        ql::setQmlProviderContainer(&m_run->container());
    }

    void stop()
    {
        m_window.reset();
        m_engine.reset();
        ql::setQmlProviderContainer(nullptr);
        ql::router::AppRouter::setInstance(nullptr);
        m_run.reset();
    }

    QQuickItem* show(const QString& name, const QVariantMap& properties)
    {
        return ql::test::showChatPage(m_engine, m_window, name, properties, QUrl(u"qrc:/tst_sm_peer_text/Harness.qml"_s));
    }

    QList<QQuickItem*> roots() const
    {
        QList<QQuickItem*> found {m_window->contentItem()};
        if (QQuickItem* overlay = m_window->property("overlay").value<QQuickItem*>())
            found.append(overlay);
        return found;
    }

    /// The visible text items whose text contains `part`.
    QList<QQuickItem*> shownWith(const QString& part) const
    {
        QList<QQuickItem*> found;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (!item || !item->isVisible())
                return;
            if (item->inherits("QQuickText") && item->property("text").toString().contains(part))
                found.append(item);
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        for (QQuickItem* root : roots())
            walk(root);
        return found;
    }

    QStringList texts() const
    {
        QStringList all;
        for (QQuickItem* root : roots())
            all += ql::test::visibleTexts(root);
        return all;
    }

    QQuickItem* item(const QString& name) const
    {
        QList<QQuickItem*> found;
        for (QQuickItem* root : roots())
            ql::test::collectNamed(root, name, found);
        found.removeIf([](QQuickItem* item) { return !item->isVisible(); });
        return found.isEmpty() ? nullptr : found.first();
    }

    QQuickItem* infoButtonOf(const QString& contactId) const
    {
        QList<QQuickItem*> found;
        ql::test::collectNamed(m_window->contentItem(), u"infoButton"_s, found);
        for (QQuickItem* button : found) {
            if (button->parentItem()->property("contactId").toString() == contactId)
                return button;
        }
        return nullptr;
    }

    void settle()
    {
        QSignalSpy drawn(m_window.get(), &QQuickWindow::frameSwapped);
        m_window->update();
        drawn.wait(2000);
    }

    std::unique_ptr<ql::test::QmlTestTheme> m_theme;
    std::unique_ptr<ChatScreensRun> m_run;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QString m_team;
    quint16 m_port = 0;
};

#include "tst_sm_peer_text.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestPeerText)
