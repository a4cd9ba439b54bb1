// Pictures of the conversation page for a person to look at (light, dark, Arabic right to left): the
// conversation with date headers, the typing line and the delivered marker, the read receipts dialog and
// the failed-message sheet, written to build/<preset>/tests/secure_messaging/sm-conversation-*.png,
// sm-receipts-dialog-*.png and sm-failed-sheet-*.png. Needs a display (skipped without one).

#include "conversation_pages_fixture.h"

#include <QGuiApplication>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::sm;
namespace json = ql::json;
namespace rest = ql::rest;
using ql::test::ChatFixture;
using ql::test::firstNamed;
using ql::test::kConvChannel;
using ql::test::Reply;
using ql::test::run;
using ql::test::shownNamed;
using Op = ql::test::FakePubSubService::Operation;

// Each row goes through one sequence on one page: conversation, receipts dialog, failed sheet. A
// later picture needs the earlier steps to have finished, so each step waits for what it opens or
// closes.
class TestConversationScreens : public QObject, public ql::test::ConversationPageStage {
    Q_OBJECT

private slots:
    void initTestCase() { startStage(); }
    void cleanupTestCase() { stopStage(); }
    // Runs after each row, so a row's page is cleared before the next row starts its own.
    void cleanup() { clearPage(); }

    // A row's tag ends up in its file names, as in sm-conversation-dark.png, so renaming a row
    // renames its pictures.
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
        const QString folder = QStringLiteral(QL_BINARY_DIR) + u"/tests/secure_messaging"_s;
        // This function does not switch the language back, and the Arabic row is the last one.
        if (language != u"en"_s)
            m_theme->language.switchLocale(ql::LocaleId::parse(language));
        json::Json receipts = json::Json::array(
            {json::Json {{"messageId", "own-1"}, {"contactId", "789"}, {"downloadedAt", 5}, {"readAt", 17000000000000000}}});
        QVERIFY(startPage({}, true));
        m_theme->colorScheme.setDark(dark);                   // the app's and the chat's themes follow
        m_fx->fx->clock.setNow(QDateTime::currentDateTime()); // today's headers show the time alone
        // Scripted before the window is shown and the history arrives, so the answer is ready when
        // the marker asks for its receipts.
        m_fx->server->on("GET", "/api/v2/secure-chats/receipts/own-1", Reply::json(200, json::dump(receipts)));
        showWindow();
        history(61'000);
        const auto typing = m_fx->container().notifier(QLSecureMessagingTypingStateFamily(kConvChannel));
        // The record goes straight to the typing state, without passing through the
        // publish/subscribe client.
        run(typing->onReceiveTypingPayload(
            BaseMessage {kConvChannel + u"-utility"_s,
                         json::Json {{"contactId", 789}, {"typing", true}, {"messageIds", json::Json::array()}}, 1}));
        // The receipts come from the server, so the read text appears some time after the message
        // itself.
        QVERIFY(ChatFixture::waitFor([&] { return !shownNamed(page(), u"readText"_s).isEmpty(); }));
        QTest::qWait(700);
        const QString suffix = u"-"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s;
        // Saving does not create the folder; if it is not there, save returns false and the row
        // fails.
        QVERIFY(m_window->grabWindow().save(folder + u"/sm-conversation"_s + suffix));
        // The call's result is not looked at. If no marker is found, the wait below runs out and
        // fails the row.
        QMetaObject::invokeMethod(shownNamed(page(), u"qlDeliveredMessage"_s).value(0), "showDialog");
        QVERIFY(ChatFixture::waitFor([&] {
            // Searched from the window's content and not from the page, and taken as ready only
            // when it has a name row, so the picture is not of an empty dialog.
            QQuickItem* dialog = firstNamed(m_window->contentItem(), u"qlReadReceiptsAlertDialog"_s);
            return dialog && !shownNamed(dialog, u"receiptName"_s).isEmpty();
        }));
        QTest::qWait(400);
        QVERIFY(m_window->grabWindow().save(folder + u"/sm-receipts-dialog"_s + suffix));
        // Taken before the click: the pointer turns null when the dialog is destroyed, which is
        // how the wait below knows that it has closed.
        QPointer<QQuickItem> dialog(firstNamed(m_window->contentItem(), u"qlReadReceiptsAlertDialog"_s));
        ql::test::clickCentre(firstNamed(dialog.data(), u"receiptsClose"_s));
        QVERIFY(ChatFixture::waitFor([&] { return dialog.isNull(); }));

        // A failed message and its sheet.
        settle();
        // Set before sending, as it applies to the next publish.
        m_fx->server->failNext(Op::publish, 403);
        run(content()->sendMessage(u"This one did not go"_s));
        // The sheet is already there while hidden, so the wait looks at its property and not for a
        // new item.
        QQuickItem* sheet = firstNamed(page(), u"qlFailedMessageSheet"_s);
        QMetaObject::invokeMethod(page()->property("viewState").value<QObject*>(), "tapMessage", Q_ARG(int, 0));
        QVERIFY(ChatFixture::waitFor([&] { return sheet->property("shown").toBool(); }));
        QTest::qWait(400);
        QVERIFY(m_window->grabWindow().save(folder + u"/sm-failed-sheet"_s + suffix));
        QMetaObject::invokeMethod(sheet, "choose", Q_ARG(QVariant, 0));
    }
};

#include "tst_sm_conversation_screens.moc"

} // namespace QL_FILE_SCOPE

int main(int argc, char* argv[])
{
    // Checked before the application object is made, because Qt ends the process when its platform
    // plugin cannot connect to a display. The exit code 77 reports a skipped test.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return 77;
    QGuiApplication app(argc, argv);
    // A display may be set while another platform is chosen, such as offscreen; that run is
    // skipped too.
    if (QGuiApplication::platformName() != u"xcb")
        return 77;
    QL_FILE_SCOPE::TestConversationScreens test;
    return QTest::qExec(&test, argc, argv);
}
