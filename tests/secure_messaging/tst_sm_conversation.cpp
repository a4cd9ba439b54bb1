// The conversation screen's states over the chat engine and one loopback server (the kit's
// publish/subscribe service answering the member API's routes): marking read with its read receipt and
// the badge, held while the window is hidden; the typing signal on the fake clock with the leave hook
// and its retry; sending, the failed-message sheet through the screens' own presenter; the delivered
// marker and the receipts dialog; a closed incident chat.

#include "chat_texts_fixture.h"
#include "conversation_fixture.h"
#include "kit/quiet_server.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "ql_secure_messaging/state/ql_content_state.h"
#include "ql_secure_messaging/state/ql_fetch_messages_controller.h"
#include "ql_secure_messaging/state/ql_participants_state.h"
#include "ql_secure_messaging/state/ql_receipts_state.h"
#include "ql_secure_messaging/view/ql_conversation_sheet.h"
#include "ql_secure_messaging/view/ql_conversation_view.h"
#include "ql_secure_messaging/view/ql_messaging_input.h"
#include "ql_secure_messaging/view/ql_read_receipts.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace ql::sm;
namespace json = ql::json;
namespace rest = ql::rest;
using ql::test::ChatFixture;
using ql::test::kConvChannel;
using ql::test::kConvContext;
using ql::test::kConvPeer;
using ql::test::readReceiptsOn;
using ql::test::storedTextFrom;
using ql::test::typingFlagsOn;
using ql::test::Reply;
using ql::test::run;
using Op = ql::test::FakePubSubService::Operation;
using Status = ChatViewMessageStatus;

class TestConversation : public QObject, public ql::test::ConversationRun {
    Q_OBJECT

    std::unique_ptr<ql::test::ChatTexts> m_texts;

    void startChat(const QStringList& unread)
    {
        m_texts = std::make_unique<ql::test::ChatTexts>();
        ConversationRun::startChat(unread);
    }

private slots:
    void cleanup()
    {
        // What the case started (an opening's join still on its way) ends against its own fixture: left
        // running, it would resume in the next case and log its failure there.
        if (m_fx)
            ql::test::waitUntilQuiet(*m_fx->server);
        m_fx.reset();
        m_router.reset();
        m_texts.reset();
    }

    /// Opening a chat with 3 unread: one read receipt with all of them, the badge and the all-unread
    /// set cleared; with the window hidden or minimised, nothing until it is shown.
    void markReadOnOpening_data()
    {
        QTest::addColumn<bool>("windowShown");
        QTest::newRow("window shown") << true;
        QTest::newRow("window hidden") << false;
    }
    void markReadOnOpening()
    {
        QFETCH(bool, windowShown);
        startChat({u"m1"_s, u"m2"_s, u"m3"_s});
        QCOMPARE(badge(), (QSet<QString> {u"m1"_s, u"m2"_s, u"m3"_s}));
        const auto view = openView(windowShown);
        if (!windowShown) {
            settle();
            QVERIFY(readReceiptsOn(*m_fx, kConvChannel).isEmpty());
            QCOMPARE(badge().size(), 3);
            view->setWindowShown(true);
        }
        QVERIFY(ChatFixture::waitFor([&] { return badge().isEmpty(); }));
        settle();
        QCOMPARE(readReceiptsOn(*m_fx, kConvChannel), (QList<QStringList> {{u"m1"_s, u"m2"_s, u"m3"_s}}));
        QVERIFY(m_fx->container().read(qLAllUnreadMessageStateProvider).value().isEmpty());
        QCOMPARE(m_fx->fx->log->lines().filter(u"Trying to mark messages as read: {m1, m2, m3}"_s).size(), 1);

        // A message arriving while the screen is open is receipted at once.
        run(content()->onReceiveBatchHistory({}));
        run(content()->onReceiveTextMessage(storedTextFrom(kConvPeer, u"m4"_s, QDateTime::currentMSecsSinceEpoch())));
        // The receipt it means, not a count another receipt could fill.
        QVERIFY(ChatFixture::waitFor([&] { return readReceiptsOn(*m_fx, kConvChannel).contains(QStringList {u"m4"_s}); }));
        QCOMPARE(readReceiptsOn(*m_fx, kConvChannel), (QList<QStringList> {{u"m1"_s, u"m2"_s, u"m3"_s}, {u"m4"_s}}));
        QVERIFY(ChatFixture::waitFor([&] { return badge().isEmpty(); }));

        // Hidden again: a new message waits for the window.
        view->setWindowShown(false);
        run(content()->onReceiveTextMessage(storedTextFrom(kConvPeer, u"m5"_s, QDateTime::currentMSecsSinceEpoch())));
        settle();
        QCOMPARE(readReceiptsOn(*m_fx, kConvChannel).size(), 2);
        QCOMPARE(badge(), QSet<QString> {u"m5"_s});
        view->setWindowShown(true);
        QVERIFY(ChatFixture::waitFor([&] { return readReceiptsOn(*m_fx, kConvChannel).contains(QStringList {u"m5"_s}); }));
        QCOMPARE(readReceiptsOn(*m_fx, kConvChannel), (QList<QStringList> {{u"m1"_s, u"m2"_s, u"m3"_s}, {u"m4"_s}, {u"m5"_s}}));
    }

    /// A refused receipt is logged and the ids stay unread; the screen's join ran on opening.
    void markReadRefused()
    {
        startChat({u"m1"_s, u"m2"_s});
        // Only the receipt's channel: the join publishes too, and may come first.
        m_fx->server->failNext(Op::publish, 403, 1, kConvChannel + u"-utility"_s);
        const auto view = openView();
        QVERIFY(ChatFixture::waitFor([&] {
            return !m_fx->fx->log->linesAt(ql::LogLevel::Error).filter(u"markRead error. MessageIds: {m1, m2}"_s).isEmpty();
        }));
        settle();
        QCOMPARE(badge().size(), 2);
        QVERIFY(readReceiptsOn(*m_fx, kConvChannel).isEmpty());
        // The chat had no join time: the screen joined it. The join can reach the server after the refused
        // read's error, so its answer is awaited before the join is counted.
        QVERIFY(ChatFixture::waitFor(
            [&] { return m_fx->cache()->getConversationByContextString(kConvContext)->dto.joinedAt.has_value(); }));
        int joins = 0;
        for (const auto& request : m_fx->apiRequests())
            joins += request.method == "PUT" && request.path == u"/api/v2/secure-chats/chats/ctx-b"_s;
        QCOMPARE(joins, 1);
        const QStringList joinFailures = m_fx->fx->log->lines().filter(u"Exception handling coversation change callback"_s);
        QVERIFY2(joinFailures.isEmpty(), qPrintable(joinFailures.join(u" | "_s)));
    }

    /// The view's app bar values: the name, the participants, a directory chat.
    void viewValues()
    {
        startChat({});
        const auto view = openView();
        QVERIFY(view->cached());
        QCOMPARE(view->title(), u"Chat b"_s);
        QVERIFY(view->directoryChat());
        QCOMPARE(view->fetchingHistory(), shown().size() == 1 && shown().first().createdAt == 0);
        QCOMPARE(view->memberId(), ChatFixture::contactId());
        QCOMPARE(view->memberInitials(), u"MM"_s);
        run(content()->onReceiveBatchHistory({}));
        QVERIFY(!view->fetchingHistory());
        // The participants once known.
        QVERIFY(ChatFixture::waitFor([&] { return view->peopleCount() == 1; }));

        // An uncached chat shows the spinner only.
        QLConversationViewState unknown(&m_fx->container(), u"zz"_s, u"ctx-zz"_s, u"123"_s);
        unknown.start();
        QVERIFY(!unknown.cached());
    }

    /// The people row opens the chat details of the chat, add-people the directory for it.
    void navigation()
    {
        startChat({});
        const auto view = openView();
        view->openDetails();
        QVERIFY(ChatFixture::waitFor([&] { return m_router->depth() == 3; }));
        QCOMPARE(m_router->location(), u"/123/chat/ctx-b/detail"_s);
        QCOMPARE(m_router->top()->state.name, QLChatRouteNames::chatDetail);
        QCOMPARE(m_router->topProperties().value(u"channel"_s).toString(), kConvChannel);
        QVERIFY(run(m_router->pop()));
        view->openDirectory();
        QVERIFY(ChatFixture::waitFor([&] { return m_router->depth() == 3; }));
        QCOMPARE(m_router->location(), u"/chat/contact/directory"_s);
        QCOMPARE(m_router->topProperties().value(u"contextString"_s).toString(), kConvContext);
    }

    /// Reaching the oldest message asks the pager for the page before it, once at a time.
    void olderHistory()
    {
        startChat({});
        const auto view = openView();
        settle();
        // A pager that has fetched nothing yet (the start-up's catch-up used the one before).
        m_fx->container().invalidate(QLFetchMessagesControllerFamily(kConvChannel));
        const auto pager = m_fx->container().notifier(QLFetchMessagesControllerFamily(kConvChannel));
        QVERIFY(pager->state().hasMore());
        const qsizetype before = m_fx->server->requestsOf(Op::history).size();
        view->loadMore();
        view->loadMore(); // while the first runs: nothing
        settle();
        QCOMPARE(m_fx->server->requestsOf(Op::history).size(), before + 1);
        QVERIFY(!pager->state().hasMore()); // the loopback history is short: its end is reached
    }

    /// Reaching the oldest message when the conversation already holds the newest ones (live messages,
    /// a catch-up): pages of held messages add nothing, so paging goes on until a page adds something or
    /// the history ends.
    void pagingPastHeldMessages_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("held_after");
        // 45 messages in the history, the newest `held` of them held already.
        QTest::newRow("none held") << 0 << 1 << 15;
        QTest::newRow("newest 30 held") << 30 << 3 << 45;
        QTest::newRow("newest 20 held") << 20 << 2 << 30;
        QTest::newRow("all held") << 45 << 4 << 45; // to the empty page that ends the history
    }
    void pagingPastHeldMessages()
    {
        QFETCH(int, held);
        QFETCH(int, pages);
        QFETCH(int, held_after);
        startChat({});
        const auto view = openView();
        settle();
        m_fx->pubSub()->unsubscribeAll(); // the history is what was missed: nothing of it arrives live
        const qint64 base = 1'700'000'000'000;
        for (int i = 45; i > 45 - held; --i)
            run(content()->onReceiveTextMessage(storedTextFrom(kConvPeer, u"m-"_s + QString::number(i), base + i * 1000)));
        settle();
        m_fx->container().invalidate(QLFetchMessagesControllerFamily(kConvChannel));
        rest::QLContact peer;
        peer.dto = rest::QLContactDto {kConvPeer, u"Olga"_s, u"Other"_s, {}, true};
        peer.organizationId = u"123"_s;
        run(m_fx->cache()->saveContacts({peer})); // the pages' sender, whatever the start-up's contact fetch left
        const auto countTexts = [this] {
            return std::count_if(shown().cbegin(), shown().cend(),
                                 [](const ChatViewMessage& message) { return message.id.startsWith(u"m-"_s); });
        };
        QCOMPARE(countTexts(), held);
        // Sealed with the chat key the engine holds once the opening's join (which brings the key anew) is in.
        QVERIFY(ChatFixture::waitFor([&] {
            const auto conversation = m_fx->cache()->getConversationByChannel(kConvChannel);
            return conversation && conversation->dto.joinedAt.has_value();
        }));
        settle();
        for (int i = 1; i <= 45; ++i) {
            QLPubNubMessage record = QLPubNubMessage::text(kConvPeer, u"old "_s + QString::number(i));
            record.id = u"m-"_s + QString::number(i);
            const QMap<QString, QString> sealed = run(m_fx->cache()->encryptMessage(kConvChannel, record));
            m_fx->server->publish(kConvChannel,
                                  json::Json {{"ciphertext", sealed.value(u"ciphertext"_s).toStdString()},
                                              {"nonce", sealed.value(u"nonce"_s).toStdString()}},
                                  kConvPeer, (base + i * 1000) * 10'000);
        }
        const qsizetype before = m_fx->server->requestsOf(Op::history).size();
        view->loadMore();
        QVERIFY(ChatFixture::waitFor([&] { return m_fx->server->requestsOf(Op::history).size() >= before + pages; }));
        settle();
        QCOMPARE(m_fx->server->requestsOf(Op::history).size(), before + pages);
        QCOMPARE(countTexts(), held_after);
        // Done: the next reach of the oldest row may ask again.
        view->loadMore();
        settle();
        QVERIFY(m_fx->server->requestsOf(Op::history).size() <= before + pages + 1);
    }

    /// Typing: five changes within two seconds send one true; three seconds after the last one false.
    void typingSignal_data()
    {
        QTest::addColumn<int>("changes");
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<QList<bool>>("flags");
        QTest::newRow("five changes, then idle") << 5 << 3000 << QList<bool> {true, false};
        QTest::newRow("idle not long enough") << 5 << 2999 << QList<bool> {true};
        QTest::newRow("one change") << 1 << 3000 << QList<bool> {true, false};
    }
    void typingSignal()
    {
        QFETCH(int, changes);
        QFETCH(int, idleMs);
        QFETCH(QList<bool>, flags);
        startChat({});
        QLMessagingInputState input(&m_fx->container(), kConvChannel, {});
        for (int i = 0; i < changes; ++i) {
            input.textEdited();
            m_fx->fx->clock.advance(400ms);
        }
        settle();
        QCOMPARE(typingFlagsOn(*m_fx, kConvChannel), QList<bool> {true});
        QVERIFY(input.typing());
        m_fx->fx->clock.advance(std::chrono::milliseconds(idleMs - 400));
        settle();
        QCOMPARE(typingFlagsOn(*m_fx, kConvChannel), flags);
        QCOMPARE(input.typing(), flags.size() == 1);
    }

    /// Leaving within three seconds sends false (through the route's leave hook) and pops at once; a
    /// refused false is sent again by the retry.
    void typingOnLeaving_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::newRow("published") << 0;
        QTest::newRow("refused once") << 1;
        QTest::newRow("refused twice") << 2;
    }
    void typingOnLeaving()
    {
        QFETCH(int, refusals);
        startChat({});
        QCOMPARE(m_router->depth(), 2);
        QLMessagingInputState input(&m_fx->container(), kConvChannel, {});
        input.guardRoute();
        input.textEdited();
        settle();
        QVERIFY(m_fx->pubSub()->lastTypingSent());
        m_fx->fx->clock.advance(1000ms);
        if (refusals)
            m_fx->server->failNext(Op::publish, 403, refusals);
        m_fx->fx->clock.clearSleeps();
        input.back();
        QVERIFY(ChatFixture::waitFor([&] { return m_router->depth() == 1; }));
        QCOMPARE(m_router->location(), u"/"_s);
        for (int i = 0; i < refusals; ++i) {
            QVERIFY(ChatFixture::waitFor([&] { return !m_fx->fx->clock.sleeps().empty(); }));
            m_fx->fx->clock.clearSleeps();
            m_fx->fx->clock.advance(30s);
        }
        QVERIFY(ChatFixture::waitFor([&] { return !m_fx->pubSub()->lastTypingSent(); }));
        settle();
        QCOMPARE(typingFlagsOn(*m_fx, kConvChannel), (QList<bool> {true, false}));
        // The field's own idle timer sends nothing more.
        m_fx->fx->clock.advance(5s);
        settle();
        QCOMPARE(typingFlagsOn(*m_fx, kConvChannel), (QList<bool> {true, false}));
    }

    /// At the program's exit the provider container goes before the QML screens: an input that guards
    /// the chat's back must then be destroyed without reading the container (a use after free that
    /// the sanitizer build reports).
    void inputDestroyedAfterItsContainer()
    {
        startChat({});
        auto input = std::make_unique<QLMessagingInputState>(&m_fx->container(), kConvChannel, nullptr);
        input->guardRoute();
        QCOMPARE(m_router->depth(), 2);
        m_fx.reset();
        input.reset();
        QCOMPARE(m_router->depth(), 2);
    }

    /// Blanks are a text to send; the button waits while a send runs; a refused publish leaves an
    /// error bubble whose sheet resends (delivered, newest), deletes (gone from the store) or cancels.
    void sendingAndTheSheet_data()
    {
        QTest::addColumn<int>("choice"); // the sheet's answer: 0 cancel, 1 resend, 2 delete
        QTest::newRow("cancel") << 0;
        QTest::newRow("resend") << 1;
        QTest::newRow("delete") << 2;
    }
    void sendingAndTheSheet()
    {
        QFETCH(int, choice);
        startChat({});
        const auto view = openView();
        run(content()->onReceiveBatchHistory({}));
        QLMessagingInputState input(&m_fx->container(), kConvChannel, {});
        input.setConversation(view.get());
        QSignalSpy cleared(&input, &QLMessagingInputState::clearRequested);
        QVERIFY(!input.canSend(QString()));
        QVERIFY(input.canSend(u"  "_s));
        input.send(u"  "_s);
        QVERIFY(input.sending());
        QCOMPARE(cleared.size(), 1);
        QVERIFY(!input.canSend(u"more"_s));
        input.send(u"more"_s); // refused while the first runs
        QVERIFY(ChatFixture::waitFor([&] { return !input.sending(); }));
        QCOMPARE(shown().size(), 1);
        QCOMPARE(shown().first().text, u"  "_s);
        QCOMPARE(shown().first().status, Status::sent);

        m_fx->server->failNext(Op::publish, 403);
        run(input.sendText(u"fails"_s));
        QCOMPARE(shown().first().text, u"fails"_s);
        QCOMPARE(shown().first().status, Status::error);
        const ChatViewMessage failed = shown().first();
        run(content()->onReceiveTextMessage(storedTextFrom(kConvPeer, u"later"_s, failed.createdAt + 10)));
        QCOMPARE(shown().first().id, u"later"_s);

        // Tapping the sent message opens nothing; tapping the failed one opens the sheet.
        QLFailedMessageSheetHost& host = QLFailedMessageSheetHost::instance();
        host.setAttached(true);
        QSignalSpy sheets(&host, &QLFailedMessageSheetHost::sheetRequested);
        view->tapMessage(2);
        QCoreApplication::processEvents();
        QCOMPARE(sheets.size(), 0);
        view->tapMessage(1);
        QVERIFY(ChatFixture::waitFor([&] { return sheets.size() == 1; }));
        QCOMPARE(sheets.first().mid(1),
                 (QVariantList {u"An error occurred. Please try again."_s, u"Resend"_s, u"Delete"_s, u"Cancel"_s}));
        if (choice == 1) // the resend takes the app clock's now: later than the message 10 ms after the failure
            m_fx->fx->clock.advance(std::chrono::seconds(1));
        host.answer(sheets.first().first().toInt(), choice);
        host.setAttached(false);
        switch (choice) {
        case 0:
            QVERIFY(ChatFixture::waitFor(
                [&] { return !m_fx->fx->log->lines().filter(u"user cancelled resending message"_s).isEmpty(); }));
            QCOMPARE(shown().at(1).status, Status::error);
            break;
        case 1:
            QVERIFY(ChatFixture::waitFor([&] { return shown().first().id == failed.id; }));
            QVERIFY(ChatFixture::waitFor([&] { return shown().first().status == Status::delivered; }));
            break;
        case 2:
            QVERIFY(ChatFixture::waitFor([&] { return shown().size() == 2; }));
            QVERIFY(!m_fx->cache()->database()->get(QLSecureMessagingCache::messagesStoreName(), failed.id));
            break;
        }
    }

    /// Without a screen showing the sheet, the presenter answers cancel.
    void sheetWithoutScreen()
    {
        startChat({});
        QLFailedMessageSheetHost::instance().setAttached(false);
        const auto presenter = makeFailedMessageSheetPresenter();
        QCOMPARE(run(presenter->showFailedMessageSheet(u"t"_s, u"r"_s, u"d"_s, u"c"_s)), QLSheetAction::cancel);
    }

    /// The marker and the dialog follow the participants and the message's receipts.
    void markerAndDialog()
    {
        startChat({});
        json::Json receipts = json::Json::array(
            {json::Json {{"messageId", "m1"}, {"contactId", "789"}, {"downloadedAt", 5}, {"readAt", 17000000000000000}}});
        m_fx->server->on("GET", "/api/v2/secure-chats/receipts/m1", Reply::json(200, json::dump(receipts)));
        QLDeliveredMessageState marker(&m_fx->container(), kConvChannel, u"m1"_s);
        QVERIFY(ChatFixture::waitFor([&] { return marker.ready(); }));
        QCOMPARE(marker.deliveredText(), u"Delivered 1/1"_s);
        QCOMPARE(marker.readText(), u"Read 1/1"_s);
        QLReadReceiptsDialogState dialog(&m_fx->container(), kConvChannel, u"m1"_s);
        QVERIFY(ChatFixture::waitFor([&] { return dialog.rows().size() == 1; }));
        const QVariantMap row = dialog.rows().first().toMap();
        QCOMPARE(row.value(u"title"_s).toString(), u"Olga Other"_s);
        QCOMPARE(row.value(u"subtitle"_s).toString(), u"Delivered"_s);
        QVERIFY(row.value(u"trailing"_s).toString().startsWith(u"Read at Nov 14, 2023"_s));
        QCOMPARE(dialog.textContent(), u"Delivered 1/1 Read 1/1"_s);
    }

    /// Messages pouring into the open chat: one read receipt under way at a time, the next carrying only
    /// the ids not sent yet, so each message is receipted once and a flood makes a few receipts.
    void floodIsReceiptedOnceEach()
    {
        startChat({});
        const auto view = openView();
        settle();
        run(content()->onReceiveBatchHistory({}));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QSet<QString> sent;
        for (int i = 0; i < 60; ++i) {
            sent.insert(u"f%1"_s.arg(i));
            ql::test::observe(content()->onReceiveTextMessage(storedTextFrom(kConvPeer, u"f%1"_s.arg(i), now + i)));
        }
        QMap<QString, int> perMessage;
        const auto count = [&] {
            perMessage.clear();
            for (const QStringList& receipt : readReceiptsOn(*m_fx, kConvChannel)) {
                for (const QString& id : receipt)
                    ++perMessage[id];
            }
            return QSet<QString>(perMessage.keyBegin(), perMessage.keyEnd()) == sent;
        };
        QVERIFY(ChatFixture::waitFor(count));
        QVERIFY(ChatFixture::waitFor([&] { return badge().isEmpty(); }));
        settle();
        count();
        for (auto it = perMessage.cbegin(); it != perMessage.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key() + u" receipted "_s + QString::number(it.value()) + u" times"_s));
        QVERIFY2(readReceiptsOn(*m_fx, kConvChannel).size() <= 5,
                 qPrintable(QString::number(readReceiptsOn(*m_fx, kConvChannel).size()) + u" read receipts"_s));
    }

    /// A row's derived roles (avatar, name, date header) follow its neighbours as rows come and go: the
    /// neighbours are told changed, never the whole model reset.
    void derivedRolesFollowTheirNeighbours()
    {
        startChat({});
        const auto view = openView();
        settle();
        QLConversationMessagesModel& model = *view->messages();
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        const auto roleOf = [&](const QString& id, int role) {
            for (int row = 0; row < model.rowCount(); ++row) {
                if (model.index(row, 0).data(QLChatMessageListModel::MessageIdRole).toString() == id)
                    return model.index(row, 0).data(role);
            }
            return QVariant();
        };
        const qint64 base = 1'700'000'000'000;
        run(content()->onReceiveBatchHistory({}));
        run(content()->onReceiveTextMessage(storedTextFrom(kConvPeer, u"p1"_s, base)));
        QVERIFY(roleOf(u"p1"_s, QLConversationMessagesModel::ShowAvatarRole).toBool());
        QVERIFY(roleOf(u"p1"_s, QLConversationMessagesModel::ShowNameRole).toBool());
        QCOMPARE(roleOf(u"p1"_s, QLConversationMessagesModel::AuthorNameRole).toString(), u"Olga Other"_s);

        // 30 s later: grouped. The older row loses its avatar, the newer shows no name.
        const qsizetype before = changes.size();
        run(content()->onReceiveTextMessage(storedTextFrom(kConvPeer, u"p2"_s, base + 30'000)));
        QVERIFY(changes.size() > before);
        QVERIFY(!roleOf(u"p1"_s, QLConversationMessagesModel::ShowAvatarRole).toBool());
        QVERIFY(roleOf(u"p2"_s, QLConversationMessagesModel::ShowAvatarRole).toBool());
        QVERIFY(!roleOf(u"p2"_s, QLConversationMessagesModel::ShowNameRole).toBool());
        QCOMPARE(roleOf(u"p2"_s, QLConversationMessagesModel::DateHeaderRole).toString(), QString());

        // Two minutes on: a new group under a date header.
        run(content()->onReceiveTextMessage(storedTextFrom(kConvPeer, u"p3"_s, base + 150'000)));
        QVERIFY(roleOf(u"p2"_s, QLConversationMessagesModel::ShowAvatarRole).toBool());
        QVERIFY(roleOf(u"p3"_s, QLConversationMessagesModel::ShowNameRole).toBool());
        QVERIFY(!roleOf(u"p3"_s, QLConversationMessagesModel::DateHeaderRole).toString().isEmpty());
        QVERIFY(!roleOf(u"p3"_s, QLConversationMessagesModel::OwnRole).toBool());
        QCOMPARE(roleOf(u"p3"_s, QLConversationMessagesModel::AuthorInitialsRole).toString(), u"OO"_s);

        // The member's own message between: the peer's rows around it are no group.
        run(content()->onReceiveTextMessage(storedTextFrom(ChatFixture::contactId(), u"m1"_s, base + 160'000)));
        run(content()->onReceiveTextMessage(storedTextFrom(kConvPeer, u"p4"_s, base + 170'000)));
        QVERIFY(roleOf(u"m1"_s, QLConversationMessagesModel::OwnRole).toBool());
        QVERIFY(!roleOf(u"m1"_s, QLConversationMessagesModel::ShowAvatarRole).toBool());
        QVERIFY(roleOf(u"p3"_s, QLConversationMessagesModel::ShowAvatarRole).toBool());
        QVERIFY(roleOf(u"p4"_s, QLConversationMessagesModel::ShowNameRole).toBool());
        QCOMPARE(resets.size(), 0);
    }

    /// An incident chat whose incident closed: history shown, the input disabled.
    void closedIncident()
    {
        startChat({});
        QLConversation conversation;
        conversation.dto = rest::QLChatInfoDto::fromJson(m_fx->chatEntry(u"c9"_s, u"INCIDENT"_s));
        conversation.dto.contextString = u"ibc_42"_s;
        conversation.dto.joinedAt = 1700000000000;
        conversation.organizationId = u"123"_s;
        conversation.accountId = u"a-1"_s;
        run(m_fx->cache()->upsertChat(conversation));
        m_fx->server->on("GET", "/api/v2/incidents/42", Reply::json(200, ql::test::sq("{'incidentClosedDate': 1700000000000}")));
        QLMessagingInputState input(&m_fx->container(), u"c9"_s, {});
        QVERIFY(input.enabled());
        QLConversationViewState view(&m_fx->container(), u"c9"_s, u"ibc_42"_s, u"123"_s);
        view.start();
        QVERIFY(ChatFixture::waitFor([&] { return view.closed(); }));
        QVERIFY(!input.enabled());
        QVERIFY(!input.canSend(u"x"_s));
        const auto history = m_fx->container().notifier(QLSecureMessagingContentStateFamily(u"c9"_s));
        ChatUser peer;
        peer.id = kConvPeer;
        run(history->onReceiveBatchHistory({chatTextMessage(peer, 1000, u"h1"_s, u"before"_s)}));
        QCOMPARE(view.messages()->count(), 1);
        QVERIFY(!view.fetchingHistory());
    }
};

#include "tst_sm_conversation.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestConversation)
