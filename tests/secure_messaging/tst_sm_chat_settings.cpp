// The chat details' states on the fake chat server: renaming (an unchanged name sends nothing), the
// participants, the mute switch (push registration, failures, changes while busy), leaving (back to the
// screen under the conversation), and the information button and sheet of a person.

#include "directory_fixture.h"
#include "kit/isolates.h"

#include "kernel/async/spawn.h"
#include "kernel/async/unhandled_error.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/pubsub/ql_pubsub_providers.h"
#include "ql_secure_messaging/view/ql_chat_settings_state.h"
#include "ql_secure_messaging/view/ql_participant_info.h"
#include "ql_secure_messaging/view/ql_participant_list.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>
#include <functional>
#include <utility>

namespace QL_FILE_SCOPE {

using ql::test::withIsolates;
using namespace Qt::StringLiterals;
using namespace ql::sm;
namespace json = ql::json;
using ql::test::ChatFixture;
using ql::test::ChatScreensRun;
using ql::test::FakePubSubService;
using ql::test::run;

namespace {

QList<ql::test::RecordedRequest> pushRequests(FakePubSubService& service)
{
    return service.requestsOf(FakePubSubService::Operation::push);
}

/// The channels a push request adds or removes (`change`: "add" or "remove").
QStringList pushChanges(const ql::test::RecordedRequest& request, const QString& change)
{
    for (const auto& [name, value] : request.queryValues()) {
        if (name == change)
            return value.split(u',');
    }
    return {};
}

/// How many push requests after the first `from` add or remove `channel`.
qsizetype pushChangesSince(FakePubSubService& service, qsizetype from, const QString& change, const QString& channel)
{
    const auto requests = pushRequests(service);
    return std::count_if(requests.cbegin() + std::min(from, requests.size()), requests.cend(),
                         [&](const auto& request) { return pushChanges(request, change).contains(channel); });
}

} // namespace

class TestChatSettings : public QObject {
    Q_OBJECT

private:
    /// A run with a push token and the chat "Team", whose push channel is registered and heard; the chat's
    /// context string and push channel (both empty when the channel was never heard).
    std::pair<QString, QString> startWithAPushedChat()
    {
        m_run = std::make_unique<ChatScreensRun>();
        const QString team = m_run->chat->createChat(u"demo"_s, {u"demo2"_s}, u"Team"_s, u"DIRECTORY"_s, true);
        run(m_run->fx->fx->accounts()->setPushToken(u"push-token-demo"_s));
        m_run->start();
        const QString push = m_run->fx->cache()->getConversationByContextString(team)->dto.channel + u"-push"_s;
        if (!ChatFixture::waitFor([&] { return m_run->fx->pubSub()->pushChannels().contains(push); }))
            return {};
        return {team, push};
    }

private slots:
    void cleanup() { m_run.reset(); }

    void renameSkipsAnUnchangedName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("same") << u"Demo team"_s << QString();
        QTest::newRow("same with blanks") << u"  Demo team \t"_s << QString();
        QTest::newRow("new") << u"Night shift"_s << u"Night shift"_s;
        QTest::newRow("new, sent as entered") << u" Night "_s << u" Night "_s;
    }

    void renameSkipsAnUnchangedName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        m_run = std::make_unique<ChatScreensRun>();
        const QString team = m_run->chat->createChat(u"demo"_s, {u"demo2"_s}, u"Demo team"_s, u"DIRECTORY"_s, true);
        m_run->start();
        QLParticipantListState list(&m_run->container(), nullptr);
        list.setContextString(team);
        QCOMPARE(list.chatName(), u"Demo team"_s);
        QVERIFY(list.nameEditable());

        run(list.runSubmitName(typed));

        const auto patches = m_run->requests("PATCH", u"/secure-chats/chats/"_s + team);
        if (sent.isEmpty()) {
            QVERIFY(patches.isEmpty());
            QCOMPARE(m_run->fx->fx->log->lines().filter(u"skipping chat name update"_s).size(), 1);
            return;
        }
        QCOMPARE(patches.size(), 1);
        QCOMPARE(QString::fromStdString(json::parse(patches.first().body).at("channelName").get<std::string>()), sent);
        QCOMPARE(m_run->chat->chat(team)->name, sent);
        QCOMPARE(m_run->fx->cache()->getConversationByContextString(team)->dto.channelName, sent);
    }

    // Incident chats keep their name: read-only, and a submit sends nothing.
    void incidentNameIsReadOnly()
    {
        m_run = std::make_unique<ChatScreensRun>();
        const QString incident = m_run->chat->openIncidentChat(u"7"_s, u"Fire alarm"_s, {u"demo"_s, u"demo2"_s});
        m_run->start();
        QLParticipantListState list(&m_run->container(), nullptr);
        list.setContextString(incident);
        QVERIFY(!list.nameEditable());
        QCOMPARE(list.chatName(), u"Fire alarm"_s);
        run(list.runSubmitName(u"Renamed"_s));
        QVERIFY(m_run->requests("PATCH", u"/secure-chats/chats/"_s + incident).isEmpty());
    }

    void renameFailureIsLogged()
    {
        m_run = std::make_unique<ChatScreensRun>();
        const QString team = m_run->chat->createChat(u"demo"_s, {u"demo2"_s}, u"Demo team"_s, u"DIRECTORY"_s, true);
        m_run->start();
        m_run->fx->service.on("PATCH", "/api/v2/secure-chats/chats/" + team.toUtf8(), ql::test::Reply::json(500, "{}"));
        QLParticipantListState list(&m_run->container(), nullptr);
        list.setContextString(team);
        const auto outcome = ql::test::runToEnd(list.runSubmitName(u"New"_s));
        QVERIFY(!outcome->failure);
        QCOMPARE(m_run->fx->fx->log->linesAt(ql::LogLevel::Error).filter(u"Failed saving new chat name"_s).size(), 1);
        QCOMPARE(m_run->fx->cache()->getConversationByContextString(team)->dto.channelName, u"Demo team"_s);
    }

    // The other participants, named with the deactivated rules, with their groups.
    void participantsAreTheOthers()
    {
        m_run = std::make_unique<ChatScreensRun>();
        m_run->chat->addContact(u"2001"_s, u"Ana"_s, u"Berg"_s, {u"Nurses"_s, u"Night"_s}, true);
        const QString team = m_run->chat->createChat(u"demo"_s, {u"demo2"_s, u"2001"_s}, u"Team"_s, u"DIRECTORY"_s, true);
        m_run->chat->setContactActive(u"2001"_s, false);
        m_run->start();
        QLParticipantListState list(&m_run->container(), nullptr);
        list.setContextString(team);
        QVERIFY(ChatFixture::waitFor([&] { return list.rows().size() == 2; }));
        QStringList titles;
        QStringList subtitles;
        for (const QVariant& row : list.rows()) {
            titles.append(row.toMap().value(u"title"_s).toString());
            subtitles.append(row.toMap().value(u"subtitle"_s).toString());
        }
        QCOMPARE(titles, (QStringList {u"Dana Second"_s, withIsolates(u"[Ana Berg] (deactivated)"_s)}));
        QCOMPARE(subtitles, (QStringList {withIsolates(u"[Nurses]"_s), withIsolates(u"[Nurses], [Night]"_s)}));
    }

    // With a push token: muting removes the chat's push channel (and stops listening to it), unmuting
    // adds it again; the flag is stored with the chat.
    void muteChangesThePushRegistration()
    {
        m_run = std::make_unique<ChatScreensRun>();
        const QString team = m_run->chat->createChat(u"demo"_s, {u"demo2"_s}, u"Team"_s, u"DIRECTORY"_s, true);
        run(m_run->fx->fx->accounts()->setPushToken(u"push-token-demo"_s));
        m_run->start();
        const QString channel = m_run->fx->cache()->getConversationByContextString(team)->dto.channel;
        const QString push = channel + u"-push"_s;
        QVERIFY(ChatFixture::waitFor([&] { return m_run->fx->pubSub()->pushChannels().contains(push); }));
        QLChatMuteState mute(&m_run->container(), nullptr);
        mute.setContextString(team);
        QVERIFY(!mute.muted());
        // A listing may register the listed chats' push channels again meanwhile (an "add"): the switch's
        // requests are told apart by what they change.
        qsizetype before = pushRequests(m_run->fx->service).size();
        // A poll made after a change: the server may record an aborted poll after its successor, so the
        // last poll recorded is not always the live one.
        const auto pollSince = [this](qsizetype from, const std::function<bool(const QString&)>& matches) {
            const auto polls = m_run->fx->service.requestsOf(FakePubSubService::Operation::subscribe);
            return std::any_of(polls.cbegin() + std::min(from, polls.size()), polls.cend(),
                               [&](const auto& poll) { return matches(poll.path); });
        };
        qsizetype polls = m_run->fx->service.requestsOf(FakePubSubService::Operation::subscribe).size();

        QVERIFY(mute.setMuted(true));
        QVERIFY(mute.muted());
        QVERIFY(ChatFixture::waitFor([&] { return !mute.busy(); }));
        QCOMPARE(pushChangesSince(m_run->fx->service, before, u"remove"_s, push), 1);
        const auto requests = pushRequests(m_run->fx->service);
        const auto removal = *std::find_if(requests.cbegin() + before, requests.cend(),
                                           [&](const auto& request) { return pushChanges(request, u"remove"_s).contains(push); });
        QVERIFY2(removal.path.endsWith(u"/devices/push-token-demo"_s), qPrintable(removal.path));
        QCOMPARE(pushChanges(removal, u"remove"_s), QStringList {push});
        QVERIFY(removal.queryValues().contains(qMakePair(u"type"_s, u"fcm"_s)));
        QVERIFY(!m_run->fx->pubSub()->pushChannels().contains(push));
        QVERIFY(ChatFixture::waitFor([&] { return !m_run->fx->service.pushChannels(u"push-token-demo"_s).contains(push); }));
        // The push channel leaves the poll: the shared loop polls again without it.
        QVERIFY(ChatFixture::waitFor([&] {
            return pollSince(polls, [&](const QString& path) { return path.contains(channel) && !path.contains(push); });
        }));
        QVERIFY(m_run->fx->cache()->getConversationByContextString(team)->mutedNotifications);

        polls = m_run->fx->service.requestsOf(FakePubSubService::Operation::subscribe).size();
        before = pushRequests(m_run->fx->service).size();
        QVERIFY(mute.setMuted(false));
        QVERIFY(ChatFixture::waitFor([&] { return !mute.busy(); }));
        QVERIFY(pushChangesSince(m_run->fx->service, before, u"add"_s, push) >= 1);
        QCOMPARE(pushChangesSince(m_run->fx->service, before, u"remove"_s, push), 0);
        QVERIFY(m_run->fx->pubSub()->pushChannels().contains(push));
        QVERIFY(m_run->fx->service.pushChannels(u"push-token-demo"_s).contains(push));
        QVERIFY(ChatFixture::waitFor([&] { return pollSince(polls, [&](const QString& path) { return path.contains(push); }); }));
        QVERIFY(!m_run->fx->cache()->getConversationByContextString(team)->mutedNotifications);
        QVERIFY(m_run->fx->fx->log->linesAt(ql::LogLevel::Error).filter(u"QLChatMute"_s).isEmpty());
    }

    // A refused push change is logged; the switch keeps the new value and takes the next change.
    // A change while one runs is ignored.
    void muteFailureKeepsTheValue()
    {
        const auto started = startWithAPushedChat();
        const QString team = started.first;
        const QString push = started.second;
        QVERIFY(!team.isEmpty());
        QLChatMuteState mute(&m_run->container(), nullptr);
        mute.setContextString(team);
        // A listing may register the listed chats' push channels again meanwhile (an "add"): the switch's
        // requests are told apart by what they change.
        const qsizetype before = pushRequests(m_run->fx->service).size();
        const auto changesSince = [&](const QString& change) {
            return pushChangesSince(m_run->fx->service, before, change, push);
        };
        // Only the switch's removal fails: a listing's registration meanwhile is answered.
        m_run->fx->service.failNext(FakePubSubService::Operation::push, 500, 1, push);

        QVERIFY(mute.setMuted(true));
        QVERIFY(mute.busy());
        QVERIFY(!mute.setMuted(false)); // ignored while the first runs
        QVERIFY(mute.muted());
        QVERIFY(ChatFixture::waitFor([&] { return !mute.busy(); }));

        QVERIFY(mute.muted());
        QCOMPARE(changesSince(u"remove"_s), 1);
        const QStringList lines = m_run->fx->fx->log->linesAt(ql::LogLevel::Error).filter(u"[QLChatMute]"_s);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(u"Exception when trying to change Team to muted"_s), qPrintable(lines.first()));
        QVERIFY(mute.setMuted(false));
        QVERIFY(ChatFixture::waitFor([&] { return !mute.busy(); }));
        QVERIFY(changesSince(u"add"_s) >= 1);
        QCOMPARE(changesSince(u"remove"_s), 1);
        QVERIFY(m_run->fx->pubSub()->pushChannels().contains(push));
    }

    // A listing registers the listed chats' push channels while the member mutes one of them: the mute's
    // removal waits until the registration has answered, so the service cannot take them in the other
    // order and register the muted chat again.
    void aMuteWaitsForTheListingsPushRegistration()
    {
        const auto started = startWithAPushedChat();
        const QString team = started.first;
        const QString push = started.second;
        QVERIFY(!team.isEmpty());
        auto& service = m_run->fx->service;
        service.on("GET", "/v1/push/", ql::test::Action::hold(), ql::test::FakeApiServer::PathMatch::Prefix);
        const auto held = [&](const QString& change, const QString& channel) -> std::shared_ptr<ql::test::HeldReply> {
            for (const auto& waiting : service.heldReplies()) {
                if (pushChanges(waiting->request(), change).contains(channel))
                    return waiting;
            }
            return nullptr;
        };
        const auto modified = ql::test::Reply::json(200, R"([1,"Modified Channels"])");

        bool listed = false;
        ql::spawn(this, m_run->fx->facade()->getAllChats(), [&listed] { listed = true; });
        QVERIFY(ChatFixture::waitFor([&] { return held(u"add"_s, push) != nullptr; }));
        const auto registration = held(u"add"_s, push);
        QLChatMuteState mute(&m_run->container(), nullptr);
        mute.setContextString(team);
        QVERIFY(mute.setMuted(true));
        // A request the client sends after the mute, past any turn: once it has arrived, a removal sent at
        // the mute would have arrived too.
        ql::spawn(
            m_run->container().read(ql::sm::qlDevPubNubProvider)->addPushChannels(u"push-token-demo"_s, {u"after-the-mute"_s}));
        QVERIFY(ChatFixture::waitFor([&] { return held(u"add"_s, u"after-the-mute"_s) != nullptr; }));
        QVERIFY(held(u"remove"_s, push) == nullptr);
        QVERIFY(mute.busy());

        QVERIFY(held(u"add"_s, u"after-the-mute"_s)->reply(modified));
        QVERIFY(registration->reply(modified));
        QVERIFY(ChatFixture::waitFor([&] { return held(u"remove"_s, push) != nullptr; }));
        QVERIFY(held(u"remove"_s, push)->reply(modified));
        QVERIFY(ChatFixture::waitFor([&] { return listed && !mute.busy(); }));
        QVERIFY(!m_run->fx->pubSub()->pushChannels().contains(push));
        QVERIFY(m_run->fx->cache()->getConversationByContextString(team)->mutedNotifications);
    }

    // Leaving pops down to the chat list of the organisation, or to the screen under the conversation
    // when it was opened from elsewhere (a notification).
    void leaveGoesBack_data()
    {
        QTest::addColumn<QStringList>("below");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("from a notification") << QStringList {} << QStringList {u"/home"_s};
        QTest::newRow("from the chat list") << QStringList {u"/chats/123"_s} << QStringList {u"/home"_s, u"/chats/123"_s};
        QTest::newRow("another organisation's list") << QStringList {u"/chats/9"_s} << QStringList {u"/home"_s};
    }

    void leaveGoesBack()
    {
        QFETCH(QStringList, below);
        QFETCH(QStringList, after);
        m_run = std::make_unique<ChatScreensRun>();
        const QString team = m_run->chat->createChat(u"demo"_s, {u"demo2"_s}, u"Team"_s, u"DIRECTORY"_s, true);
        run(m_run->fx->fx->accounts()->setPushToken(u"push-token-demo"_s));
        m_run->start();
        const QString channel = m_run->fx->cache()->getConversationByContextString(team)->dto.channel;
        QVERIFY(ChatFixture::waitFor([&] { return m_run->fx->pubSub()->subscribedChannels().contains(channel); }));
        for (const QString& location : below)
            run(m_run->router->push(location));
        m_run->pushChat(team);
        run(m_run->router->push(u"/123/chat/"_s + team + u"/detail"_s));
        QLChatSettingsState settings(&m_run->container(), nullptr);
        settings.setContextString(team);

        run(settings.runLeave());

        QCOMPARE(m_run->requests("POST", u"/secure-chats/chats/"_s + team + u"/leave"_s).size(), 1);
        QVERIFY(!m_run->fx->pubSub()->subscribedChannels().contains(channel));
        QVERIFY(pushRequests(m_run->fx->service).last().queryValues().contains(qMakePair(u"remove"_s, channel + u"-push"_s)));
        QVERIFY(!m_run->fx->cache()->getConversationByContextString(team));
        QCOMPARE(m_run->stack(), after);
    }

    // A refused leave stops there: the chat stays, the screen stays, the failure goes on to the
    // handler of uncaught failures, and the button's done callback still runs.
    void leaveFailureStays()
    {
        m_run = std::make_unique<ChatScreensRun>();
        const QString team = m_run->chat->createChat(u"demo"_s, {u"demo2"_s}, u"Team"_s, u"DIRECTORY"_s, true);
        m_run->start();
        m_run->fx->service.on("POST", "/api/v2/secure-chats/chats/" + team.toUtf8() + "/leave", ql::test::Reply::json(500, "{}"));
        m_run->pushChat(team);
        run(m_run->router->push(u"/123/chat/"_s + team + u"/detail"_s));
        QLChatSettingsState settings(&m_run->container(), nullptr);
        settings.setContextString(team);
        int uncaught = 0;
        const ql::UnhandledErrorHandler previous = ql::setUnhandledErrorHandler([&](std::exception_ptr) { ++uncaught; });

        QJSEngine engine;
        engine.globalObject().setProperty(u"calls"_s, 0);
        const QJSValue done = engine.evaluate(u"(function () { calls = calls + 1 })"_s);
        settings.leave(done);
        QVERIFY(ChatFixture::waitFor([&] { return uncaught == 1; }));
        ql::setUnhandledErrorHandler(previous);

        QCOMPARE(engine.globalObject().property(u"calls"_s).toInt(), 1);
        QVERIFY(m_run->fx->cache()->getConversationByContextString(team));
        QCOMPARE(m_run->stack().size(), 3);
    }

    // The information button: shown once the away state is known, for a person who is away or has groups.
    void infoButtonAndSheet_data()
    {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<bool>("away");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("button");
        QTest::addColumn<bool>("awaySection");
        QTest::addColumn<bool>("sheet");
        QTest::newRow("neither") << QStringList {} << false << QString() << false << false << false;
        QTest::newRow("groups only") << QStringList {u"Nurses"_s} << false << QString() << true << false << true;
        QTest::newRow("away only") << QStringList {} << true << u"On leave"_s << true << true << true;
        QTest::newRow("both") << QStringList {u"Nurses"_s} << true << u"On leave"_s << true << true << true;
        QTest::newRow("away without a message") << QStringList {} << true << QString() << true << false << false;
    }

    void infoButtonAndSheet()
    {
        QFETCH(QStringList, groups);
        QFETCH(bool, away);
        QFETCH(QString, message);
        QFETCH(bool, button);
        QFETCH(bool, awaySection);
        QFETCH(bool, sheet);
        m_run = std::make_unique<ChatScreensRun>();
        m_run->chat->addContact(u"2001"_s, u"Ana"_s, u"Berg"_s, groups);
        m_run->start();
        const auto status = m_run->container().notifier(QLSMUserAwayStateFamily(u"2001"_s));
        QVERIFY(ChatFixture::waitFor([&] { return !status->state().isLoading(); }));
        status->setStatus(QLAwayStatus {away, message.isNull() ? std::nullopt : std::optional<QString>(message)});
        QLContactInfoState info(&m_run->container(), nullptr);
        info.setContactId(u"2001"_s);
        QVERIFY(info.known());
        QCOMPARE(info.name(), u"Ana Berg"_s);
        QCOMPARE(info.showButton(), button);
        QCOMPARE(info.awaySection(), awaySection);
        QCOMPARE(info.showSheet(), sheet);
        QCOMPARE(info.groupsText(), groups.join(u", "_s));

        QLContactInfoState unknown(&m_run->container(), nullptr);
        unknown.setContactId(u"4040"_s);
        QVERIFY(!unknown.known());
        QVERIFY(!unknown.showSheet());
    }

    // A block's height from its laid-out height: + base, and (height mod 50) × 25 from 50 on.
    void sheetBlockHeight_data()
    {
        QTest::addColumn<qreal>("laidOut");
        QTest::addColumn<qreal>("base");
        QTest::addColumn<qreal>("expected");
        QTest::newRow("below 50") << 49.0 << 110.0 << 159.0;
        QTest::newRow("exactly 50") << 50.0 << 110.0 << 160.0;
        QTest::newRow("73: mod 23") << 73.0 << 70.0 << 73.0 + 70 + 23 * 25;
        QTest::newRow("fraction") << 51.5 << 70.0 << 51.5 + 70 + 1.5 * 25;
    }

    void sheetBlockHeight()
    {
        QFETCH(qreal, laidOut);
        QFETCH(qreal, base);
        QFETCH(qreal, expected);
        QCOMPARE(contactSheetBlockHeight(laidOut, base), expected);
    }

    // The larger block wins, capped at 65 % of the screen.
    void sheetMaxHeight()
    {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPixelSize(14);
        QLContactSheetTexts texts {u"Ana Berg"_s, u"Nurses"_s, QString(), u"Group Information"_s, u"Away Message"_s};
        const qreal groupsBlock = laidOutTextHeight(u"Ana Berg\nGroup Information\nNurses"_s, font, 400 - 80);
        const qreal awayBlock = laidOutTextHeight(u"Ana Berg\n\nAway Message"_s, font, 400 - 80);
        QCOMPARE(contactSheetMaxHeight(texts, font, 400, 10000),
                 std::max(contactSheetBlockHeight(groupsBlock, 110), contactSheetBlockHeight(awayBlock, 70)));
        // A long away message makes its block the taller one; a small screen caps it.
        texts.awayMessage = QString(u"Away until the end of the month. "_s).repeated(20);
        const qreal longAway =
            laidOutTextHeight(texts.name + u'\n' + texts.awayMessage + u'\n' + texts.awayMessageLabel, font, 320);
        QVERIFY(longAway > groupsBlock);
        QCOMPARE(contactSheetMaxHeight(texts, font, 400, 100000), contactSheetBlockHeight(longAway, 70));
        QCOMPARE(contactSheetMaxHeight(texts, font, 400, 800), 800 * 0.65);
        // A narrower screen wraps more.
        QVERIFY(laidOutTextHeight(texts.awayMessage, font, 200) > laidOutTextHeight(texts.awayMessage, font, 600));
    }

private:
    std::unique_ptr<ChatScreensRun> m_run;
};

#include "tst_sm_chat_settings.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestChatSettings)
