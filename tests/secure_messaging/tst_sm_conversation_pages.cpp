// The conversation page in a real QML engine over the chat engine and the loopback server: the page
// marks read only while its window is shown (hidden or minimised: held), shows the history with its
// date headers, the typing line and the delivered marker, opens the receipts dialog from the marker,
// sends from its field, and offers the failed-message sheet (runs offscreen; the pictures are
// tst_sm_conversation_screens).

#include "conversation_pages_fixture.h"
#include "kit/isolates.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/state/ql_participants_state.h"

namespace QL_FILE_SCOPE {

using ql::test::withIsolates;
using namespace Qt::StringLiterals;
using namespace ql::sm;
namespace json = ql::json;
namespace rest = ql::rest;
using ql::test::ChatFixture;
using ql::test::firstNamed;
using ql::test::shownNamed;
using ql::test::textsOf;
using ql::test::kConvChannel;
using ql::test::kConvPeer;
using ql::test::readReceiptsOn;
using ql::test::Reply;
using ql::test::run;
using Op = ql::test::FakePubSubService::Operation;

class TestConversationPages : public QObject, public ql::test::ConversationPageStage {
    Q_OBJECT

    /// The page shown in its window with three messages of history (10 s apart) on screen.
    bool showPageWithHistory()
    {
        if (!startPage({}))
            return false;
        showWindow();
        history(10'000);
        return ChatFixture::waitFor([&] { return shownNamed(page(), u"bubbleText"_s).size() == 3; });
    }

private slots:
    void initTestCase() { startStage(); }
    void cleanupTestCase() { stopStage(); }
    // A binding loop leaves a value stale: no page here may log one.
    void init() { QTest::failOnWarning(QRegularExpression(u"Binding loop"_s)); }
    void cleanup() { clearPage(); }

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
        // The receipt it means, not a count another receipt could fill; then no other one came.
        QVERIFY(ChatFixture::waitFor([&] { return readReceiptsOn(*m_fx, kConvChannel).contains(QStringList {u"m4"_s}); }));
        QCOMPARE(readReceiptsOn(*m_fx, kConvChannel), (QList<QStringList> {{u"m1"_s, u"m2"_s, u"m3"_s}, {u"m4"_s}}));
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
        // The member's own device receipted the message too: that counts for no one.
        const QString me = m_fx->container().read(ql::sm::qlChatUserProvider).id;
        QVERIFY(!me.isEmpty());
        receipts.push_back(
            json::Json {{"messageId", "own-1"}, {"contactId", me.toStdString()}, {"downloadedAt", 4}, {"readAt", 6}});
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
        QVERIFY(ChatFixture::waitFor([&] { return ql::test::namedText(page(), u"appBarPeopleHeader"_s) == u"1 People"_s; }));

        // Olga types.
        const auto typing = m_fx->container().notifier(QLSecureMessagingTypingStateFamily(kConvChannel));
        run(typing->onReceiveTypingPayload(
            BaseMessage {kConvChannel + u"-utility"_s,
                         json::Json {{"contactId", 789}, {"typing", true}, {"messageIds", json::Json::array()}}, 1}));
        QVERIFY(ChatFixture::waitFor(
            [&] { return ql::test::namedText(page(), u"typingText"_s) == withIsolates(u"[Olga Other] is typing..."_s); }));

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
    /// The marker moves to the member's newest message and shows that message's receipts, not those of
    /// the message it was under before.
    void markerFollowsTheNewestOwnMessage()
    {
        json::Json olgaHasIt = json::Json::array(
            {json::Json {{"messageId", "own-1"}, {"contactId", "789"}, {"downloadedAt", 5}, {"readAt", 17000000000000000}}});
        QVERIFY(startPage({}, true));
        m_fx->server->on("GET", "/api/v2/secure-chats/receipts/", Reply::json(200, "[]"),
                         ql::test::FakeApiServer::PathMatch::Prefix);
        m_fx->server->on("GET", "/api/v2/secure-chats/receipts/own-1", Reply::json(200, json::dump(olgaHasIt)));
        showWindow();
        history(10'000);
        QVERIFY(ChatFixture::waitFor(
            [&] { return textsOf(shownNamed(page(), u"deliveredText"_s)) == QStringList {u"Delivered 1/1"_s}; }));
        QCOMPARE(textsOf(shownNamed(page(), u"readText"_s)), QStringList {u"Read 1/1"_s});

        QQuickItem* field = firstNamed(page(), u"messageInput"_s);
        QVERIFY(field);
        field->setProperty("text", u"On my way"_s);
        ql::test::clickCentre(firstNamed(page(), u"sendButton"_s));
        // Nobody has the new message yet.
        QVERIFY(ChatFixture::waitFor([&] {
            const QList<QQuickItem*> markers = shownNamed(page(), u"qlDeliveredMessage"_s);
            return markers.size() == 1 && markers.first()->property("messageId").toString() != u"own-1"_s;
        }));
        QVERIFY(ChatFixture::waitFor(
            [&] { return textsOf(shownNamed(page(), u"deliveredText"_s)) == QStringList {u"Delivered 0/1"_s}; }));
        QCOMPARE(textsOf(shownNamed(page(), u"readText"_s)), QStringList {u"Read 0/1"_s});
    }

    void sendAndFailedSheet_data()
    {
        QTest::addColumn<bool>("pageCovered");
        QTest::newRow("deleted from the sheet") << false;
        // Another page in front of the chat (an SOS page opened by itself) hides the sheet, still asking.
        QTest::newRow("a page in front, then deleted") << true;
    }
    void sendAndFailedSheet()
    {
        QFETCH(bool, pageCovered);
        QVERIFY(showPageWithHistory());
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
        if (pageCovered) {
            const int asked = sheet->property("requestId").toInt();
            page()->setVisible(false);
            QVERIFY(ChatFixture::waitFor([&] { return !sheet->property("shown").toBool(); }));
            QCOMPARE(sheet->property("requestId").toInt(), asked);
            page()->setVisible(true);
            QVERIFY(ChatFixture::waitFor([&] { return sheet->property("shown").toBool(); }));
            QCOMPARE(shown().size(), before);
        }
        QMetaObject::invokeMethod(sheet, "choose", Q_ARG(QVariant, 2));
        QVERIFY(ChatFixture::waitFor([&] { return shown().size() == before - 1; }));
        QVERIFY(ChatFixture::waitFor([&] { return !sheet->property("shown").toBool(); }));
    }

    /// A long message's row shows its text cut with "Show more"; the mouse or the keyboard opens the whole
    /// text in a dialog, plain and selectable; Escape closes it.
    void showMoreOpensTheWholeText_data()
    {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("mouse") << false;
        QTest::newRow("keyboard") << true;
    }
    void showMoreOpensTheWholeText()
    {
        QFETCH(bool, keyboard);
        QVERIFY(startPage({}));
        showWindow();
        // Markup stays literal; 2,500 characters are more than a row shows.
        const QString whole = u"<b>bold</b> "_s + u"word "_s.repeated(500).trimmed();
        ChatUser peer;
        peer.id = kConvPeer;
        peer.firstName = u"Olga"_s;
        run(content()->onReceiveBatchHistory({chatTextMessage(peer, 1'700'000'000'000, u"long"_s, whole),
                                              chatTextMessage(peer, 1'699'999'000'000, u"short"_s, u"hi"_s)}));
        // The long one is the newest: its end and "Show more" are at the bottom, in view.
        QVERIFY(ChatFixture::waitFor(
            [&] { return textsOf(shownNamed(page(), u"bubbleText"_s)).filter(u"<b>bold</b>"_s).size() == 1; }));
        const QString cut = textsOf(shownNamed(page(), u"bubbleText"_s)).filter(u"<b>bold</b>"_s).first();
        QVERIFY(cut.endsWith(QChar(0x2026)));
        QVERIFY(cut.size() < whole.size());
        QVERIFY(whole.startsWith(cut.chopped(1)));
        // One "Show more": a short message has none.
        const QList<QQuickItem*> more = shownNamed(page(), u"showMore"_s);
        QCOMPARE(more.size(), 1);
        QCOMPARE(more.first()->property("text").toString(), u"Show more"_s);
        QQuickItem* area = firstNamed(more.first(), u"showMoreArea"_s);
        QVERIFY(area);

        QQuickItem* overlay = m_window->contentItem();
        QVERIFY(!firstNamed(overlay, u"qlFullTextDialog"_s));
        if (keyboard) {
            QVERIFY(area->activeFocusOnTab());
            area->forceActiveFocus(Qt::TabFocusReason);
            QVERIFY(area->hasActiveFocus());
            QTest::keyClick(m_window.get(), Qt::Key_Return);
        } else {
            ql::test::clickCentre(more.first());
        }
        QVERIFY(ChatFixture::waitFor([&] { return firstNamed(overlay, u"qlFullTextDialog"_s); }));
        QPointer<QQuickItem> dialog(firstNamed(overlay, u"qlFullTextDialog"_s));
        // Inside the (narrow) window.
        const QRectF shownAt = dialog->mapRectToScene(QRectF(0, 0, dialog->width(), dialog->height()));
        QVERIFY2(shownAt.left() >= 0 && shownAt.right() <= m_window->width(), "the dialog sticks out of the window");
        QQuickItem* body = firstNamed(dialog, u"fullText"_s);
        QVERIFY(body);
        QCOMPARE(body->property("text").toString(), whole);
        QCOMPARE(body->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(body->property("readOnly").toBool());
        QVERIFY(body->property("selectByMouse").toBool());
        QMetaObject::invokeMethod(body, "selectAll");
        QCOMPARE(body->property("selectedText").toString(), whole);
        // Plain: the markup is shown as typed, nothing is bold.
        QString shownStart;
        QMetaObject::invokeMethod(body, "getText", Q_RETURN_ARG(QString, shownStart), Q_ARG(int, 0), Q_ARG(int, 11));
        QCOMPARE(shownStart, u"<b>bold</b>"_s);

        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QVERIFY(ChatFixture::waitFor([&] { return dialog.isNull(); }));
        QVERIFY(!firstNamed(overlay, u"qlFullTextDialog"_s));
    }

    // In a chat long enough to scroll, at its end: the typing line grows under the newest message and
    // stays in view, also while the peer repeats "typing"; scrolled back, the list stays where it is.
    void typingLineStaysInViewAtTheEnd()
    {
        QVERIFY(startPage({}));
        showWindow();
        ChatUser peer;
        peer.id = kConvPeer;
        peer.firstName = u"Olga"_s;
        QList<ChatViewMessage> many;
        for (int i = 0; i < 60; ++i)
            many.append(chatTextMessage(peer, 1'700'000'000'000 - qint64(i) * 1000, u"m-"_s + QString::number(i),
                                        u"message "_s + QString::number(i)));
        run(content()->onReceiveBatchHistory(many));
        QQuickItem* list = nullptr;
        QVERIFY(ChatFixture::waitFor([&] {
            list = firstNamed(page(), u"chatMessages"_s);
            return list && list->property("contentHeight").toReal() > list->height() * 2;
        }));
        QQuickItem* line = firstNamed(list, u"typingLine"_s);
        QVERIFY(line);
        const auto typing = m_fx->container().notifier(QLSecureMessagingTypingStateFamily(kConvChannel));
        const auto send = [&](bool on) {
            run(typing->onReceiveTypingPayload(
                BaseMessage {kConvChannel + u"-utility"_s,
                             json::Json {{"contactId", 789}, {"typing", on}, {"messageIds", json::Json::array()}}, 1}));
        };
        const auto inView = [&] {
            const QRectF at = line->mapRectToItem(list, QRectF(0, 0, line->width(), line->height()));
            return at.top() >= -0.5 && at.bottom() <= list->height() + 0.5;
        };
        const auto where = [&] {
            const QRectF at = line->mapRectToItem(list, QRectF(0, 0, line->width(), line->height()));
            return QStringLiteral("line %1..%2 in a list of %3; contentY %4 originY %5 contentHeight %6 atYEnd %7")
                .arg(at.top())
                .arg(at.bottom())
                .arg(list->height())
                .arg(list->property("contentY").toReal())
                .arg(list->property("originY").toReal())
                .arg(list->property("contentHeight").toReal())
                .arg(list->property("atYEnd").toBool());
        };
        QVERIFY2(inView(), qPrintable(where()));
        send(true);
        QVERIFY2(ChatFixture::waitFor([&] { return line->height() == 36 && inView(); }), qPrintable(where()));
        for (int i = 0; i < 3; ++i) {
            send(true);
            QTest::qWait(100); // checks an absence: the line does not grow
            QCOMPARE(line->height(), 36.0);
            QVERIFY(inView());
        }
        send(false);
        QVERIFY(ChatFixture::waitFor([&] { return line->height() == 4; }));

        // Scrolled back to older messages, a typing line does not pull the list down.
        QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtEnd"));
        const qreal back = list->property("contentY").toReal();
        send(true);
        QVERIFY(ChatFixture::waitFor([&] { return line->height() == 36; }));
        QCOMPARE(list->property("contentY").toReal(), back);
        send(false);
    }

    // A megabyte of text opens in pieces of a list: only the pieces in view are laid out, and the
    // pieces hold the whole text in order (line breaks between pieces).
    void aMegabyteOpensInPieces()
    {
        QVERIFY(startPage({}));
        showWindow();
        QString whole;
        for (int i = 0; whole.size() < 1'000'000; ++i)
            whole += u"line "_s + QString::number(i) + (i % 40 == 39 ? u"\n"_s : u" "_s);
        ChatUser peer;
        peer.id = kConvPeer;
        peer.firstName = u"Olga"_s;
        run(content()->onReceiveBatchHistory({chatTextMessage(peer, 1'700'000'000'000, u"huge"_s, whole)}));
        QVERIFY(ChatFixture::waitFor([&] { return shownNamed(page(), u"showMore"_s).size() == 1; }));
        ql::test::clickCentre(shownNamed(page(), u"showMore"_s).first());
        QQuickItem* overlay = m_window->contentItem();
        QVERIFY(ChatFixture::waitFor([&] { return firstNamed(overlay, u"qlFullTextDialog"_s); }));
        QQuickItem* dialog = firstNamed(overlay, u"qlFullTextDialog"_s);
        QQuickItem* list = firstNamed(dialog, u"fullTextPieces"_s);
        QVERIFY(list && list->isVisible());
        QVERIFY(!firstNamed(dialog, u"fullTextFlick"_s)->isVisible());
        const int count = list->property("count").toInt();
        QVERIFY2(count > 300, qPrintable(QString::number(count)));
        QList<QQuickItem*> made;
        ql::test::collectNamed(list, u"fullTextPiece"_s, made);
        QVERIFY(!made.isEmpty());
        QVERIFY2(made.size() < 20, qPrintable(QString::number(made.size())));
        for (QQuickItem* piece : made) {
            const QString shown = piece->property("text").toString();
            QVERIFY(!shown.isEmpty() && shown.size() <= 3000);
            QVERIFY(whole.contains(shown));
        }
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
    }

    /// The field as typed in the window (key events): text starts at the field's start edge on every line,
    /// Return breaks the line, and Tab moves on to the send button (which Return then presses) instead of
    /// typing a tab; Shift+Tab comes back.
    void typingWithTheKeyboard()
    {
        QVERIFY(showPageWithHistory());
        QQuickItem* field = firstNamed(page(), u"messageInput"_s);
        QVERIFY(field);
        field->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(field->hasActiveFocus());
        const auto type = [&](const char* text) {
            for (const char* c = text; *c; ++c)
                QTest::keyClick(m_window.get(), *c);
        };
        type("Hello");
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        type("again");
        QCOMPARE(field->property("text").toString(), u"Hello\nagain"_s);
        const auto startOf = [&](int position) {
            QRectF at;
            QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, at), Q_ARG(int, position));
            return at.x();
        };
        const qreal padding = field->property("leftPadding").toReal();
        QCOMPARE(startOf(0), padding);
        QCOMPARE(startOf(6), padding);

        QQuickItem* send = firstNamed(page(), u"sendButton"_s);
        QTest::keyClick(m_window.get(), Qt::Key_Tab);
        QCOMPARE(field->property("text").toString(), u"Hello\nagain"_s);
        QVERIFY(send->hasActiveFocus());
        QVERIFY(firstNamed(send, u"focusRing"_s)->isVisible());
        QTest::keyClick(m_window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), u"Hello\nagain"_s);
        QTest::keyClick(m_window.get(), Qt::Key_Tab);
        QTest::keyClick(m_window.get(), Qt::Key_Space);
        QVERIFY(ChatFixture::waitFor([&] { return textsOf(shownNamed(page(), u"bubbleText"_s)).contains(u"Hello\nagain"_s); }));
        QCOMPARE(field->property("text").toString(), QString());
    }

    /// The people row under the title takes the keyboard (a ring shows it) and Return opens the chat's details.
    void detailsByKeyboard()
    {
        QVERIFY(startPage({}));
        showWindow();
        QVERIFY(ChatFixture::waitFor([&] { return ql::test::namedText(page(), u"appBarPeopleHeader"_s) == u"1 People"_s; }));
        QQuickItem* people = firstNamed(page(), u"appBarPeople"_s);
        QVERIFY(people && people->activeFocusOnTab());
        QQuickItem* ring = firstNamed(people, u"focusRing"_s);
        QVERIFY(!ring->isVisible());
        people->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(ring->isVisible());
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QVERIFY(ChatFixture::waitFor([&] { return m_router->location() == u"/123/chat/ctx-b/detail"_s; }));
    }

    /// A chat the cache does not hold yet shows the spinner alone; a closed chat keeps its history and
    /// takes no input.
    void spinnerAndClosedChat()
    {
        QVERIFY(startPage({}, false, u"ctx-not-joined"_s));
        showWindow();
        QVERIFY(firstNamed(page(), u"conversationSpinner"_s)->isVisible());
        QVERIFY(shownNamed(page(), u"messageInput"_s).isEmpty());
        QVERIFY(shownNamed(page(), u"chatMessages"_s).isEmpty());
        clearPage();

        QVERIFY(showPageWithHistory());
        QQuickItem* field = firstNamed(page(), u"messageInput"_s);
        QVERIFY(field->isEnabled());
        m_fx->container().notifier(QlConversationHasBeenClosedStateFamily(kConvChannel))->setHasBeenClosed();
        QVERIFY(ChatFixture::waitFor([&] { return !field->isEnabled(); }));
        field->setProperty("text", u"after the close"_s);
        QVERIFY(!firstNamed(page(), u"sendButton"_s)->isEnabled());
        QCOMPARE(shownNamed(page(), u"bubbleText"_s).size(), 3);
    }
};

#include "tst_sm_conversation_pages.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestConversationPages)
