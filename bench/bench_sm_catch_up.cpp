// A start catching up on texts missed while the program was closed: the chat engine signed in as "demo"
// against the test kit's fake chat server on loopback, "demo2" posts N texts to the team chat while the
// engine is closed, then the engine starts again. Measured: the time from the start to the catch-up's
// line and to the last missed text's download receipt, the history pages asked for and the log lines
// written meanwhile (all levels, as the day file with verbose logging; and from info up, without it).
// The chat texts are installed, so the start shows the history's first page as the program does.
//
//   bench_sm_catch_up [--missed 250,1000,2000] [--rounds 3]

#include "chat_fixture.h"
#include "chat_texts_fixture.h"
#include "kit/fake_chat_server.h"
#include "kit/task_outcome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace ql::sm;
using ql::test::ChatFixture;
using ql::test::FakeChatServer;
using ql::test::FakePubSubService;

namespace {

struct Round {
    qint64 caughtUpMs = -1;
    qint64 receiptsMs = -1;
    qsizetype pages = 0;
    qsizetype lines = 0;
    qsizetype infoLines = 0;
};

/// The ids of the download receipts contact 1001 published on a chat's utility channel.
QSet<QString> downloadReceipts(const FakePubSubService& service, const QString& channel)
{
    QSet<QString> ids;
    const QString utility = channel + u"-utility"_s;
    // Read in place: a copy of every message the service holds, at each look, would be the bench's own cost.
    for (const auto& receipt : service.messages()) {
        if (receipt.channel != utility || receipt.publisher != u"1001"_s
            || receipt.payload.value("type", std::string()) != "DOWNLOAD_RECEIPT")
            continue;
        for (const auto& id : receipt.payload.value("messageIds", ql::json::Json::array()))
            ids.insert(QString::fromStdString(id.get<std::string>()));
    }
    return ids;
}

bool waitFor(const std::function<bool()>& done)
{
    return ql::test::spinUntil(done, std::chrono::minutes(10));
}

Round measure(int missedCount)
{
    Round round;
    // The chat texts installed as the app shell does: the history's first page is shown at the start too.
    ql::test::ChatTexts texts;
    auto fx = std::make_unique<ChatFixture>(false);
    FakeChatServer chat(fx->service, fx->service);
    const QString token = ql::test::signIn(u"a-1"_s, "123", u"t"_s).accessToken.value;
    chat.addMember({u"demo"_s, {token}, u"1001"_s, u"Demo"_s, u"Member"_s});
    chat.addMember({u"demo2"_s, {u"demo2-token"_s}, u"1002"_s, u"Dana"_s, u"Second"_s});
    const QString team = chat.createChat(u"demo"_s, {u"demo2"_s}, u"Demo team"_s, u"DIRECTORY"_s, true);
    const QString channel = chat.chat(team)->channel;
    ql::test::run(fx->fx->accounts()->setDeviceId(u"dev-demo"_s));
    fx->service.on("POST", "/api/v2/organizations/settings",
                   ql::test::Reply::json(200, "{\"organizationId\": 123, \"enableSecureChat\": true}"));

    startChatForSignedInMember(fx->container(), true);
    ql::test::runToEnd(fx->container().notifier(qLAllUnreadMessageStateProvider)->future());
    waitFor([&] {
        const auto polls = fx->service.requestsOf(FakePubSubService::Operation::subscribe);
        return fx->service.heldPolls() > 0 && !polls.isEmpty() && polls.last().path.contains(channel);
    });
    const QString seen = chat.postText(team, u"demo2"_s, u"seen"_s);
    waitFor([&] { return downloadReceipts(fx->service, channel).contains(seen); });

    fx->pubSub()->unsubscribeAll();
    QSet<QString> missed;
    for (int i = 1; i <= missedCount; ++i)
        missed.insert(chat.postText(team, u"demo2"_s, u"missed "_s + QString::number(i)));
    const qsizetype historyBefore = fx->service.requestsOf(FakePubSubService::Operation::history).size();
    fx->fx->log->clear();

    QElapsedTimer clock;
    clock.start();
    fx->fx->start();
    fx->fx->initialize();
    startChatForSignedInMember(fx->container(), true);
    const QString caughtUp = u"Caught up on channel "_s + channel + u": "_s;
    waitFor([&] {
        if (round.receiptsMs < 0 && downloadReceipts(fx->service, channel).contains(missed))
            round.receiptsMs = clock.elapsed();
        if (round.caughtUpMs < 0 && fx->fx->log->contains(caughtUp))
            round.caughtUpMs = clock.elapsed();
        return round.receiptsMs >= 0 && round.caughtUpMs >= 0;
    });
    round.pages = fx->service.requestsOf(FakePubSubService::Operation::history).size() - historyBefore;
    round.lines = fx->fx->log->lines().size();
    round.infoLines =
        round.lines - fx->fx->log->linesAt(ql::LogLevel::Debug).size() - fx->fx->log->linesAt(ql::LogLevel::Trace).size();
    fx->pubSub()->unsubscribeAll();
    fx.reset();
    return round;
}

template<typename T>
T median(QList<T> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? T() : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> counts {250, 1000, 2000};
    int rounds = 3;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--missed") {
            counts.clear();
            for (const QString& part : args[i + 1].split(u','))
                counts.append(part.toInt());
        } else if (args[i] == u"--rounds") {
            rounds = std::max(1, args[i + 1].toInt());
        }
    }
    QTextStream out(stdout);
    out << "missed | to the catch-up's line (median, rounds) | to the last receipt | history pages | log lines (all / info up)\n";
    for (int count : counts) {
        QList<qint64> caughtUp;
        QList<qint64> receipts;
        QList<qsizetype> lines;
        QList<qsizetype> infoLines;
        qsizetype pages = 0;
        QStringList each;
        for (int r = 0; r < rounds; ++r) {
            const Round round = measure(count);
            caughtUp.append(round.caughtUpMs);
            receipts.append(round.receiptsMs);
            lines.append(round.lines);
            infoLines.append(round.infoLines);
            pages = round.pages;
            each.append(QString::number(round.caughtUpMs));
        }
        out << count << " | " << median(caughtUp) << " ms (" << each.join(u", "_s) << ") | " << median(receipts) << " ms | "
            << pages << " | " << median(lines) << " / " << median(infoLines) << "\n";
        out.flush();
    }
    return 0;
}
