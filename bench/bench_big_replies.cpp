// Large replies of a faulty or hostile member API: many alerts, or one alert with a very large body.
// The fake member API runs as its own process (ql-fake-server), so serving costs this process nothing.
// The program's inbox loads the list while the inbox page and the home tab's recent alerts are shown in
// a window; a 1 ms timer on the UI thread measures how long the thread was kept from its events.
//
//   bench_big_replies --server <ql-fake-server> alerts <count>
//   bench_big_replies --server <ql-fake-server> body <megabytes>
//
// Printed per load (the first, then a poll that brings the whole list again): time until the list is
// held, the longest UI-thread block, the UI thread's blocked time (the sum of blocks over 5 ms), and at
// the end the process's peak resident memory. Run each case in a fresh process.

#include "../tests/session/session_fixture.h"
#include "core/audio/audio_player.h"
#include "inbox_screens.h"
#include "kernel/json/json.h"
#include "kernel/qml_setup.h"
#include "kit/task_outcome.h"
#include "ui/desktop/pages/alert_pages_context.h"
#include "ui/mobile/alert/components/member_image_provider.h"
#include "ui/mobile/alert/message_list.h"
#include "ui/mobile/home/home_tab_state.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

void qml_register_types_Quillorane_Home();

using namespace Qt::StringLiterals;

namespace {

/// Gaps between the ticks of a 1 ms timer on the UI thread.
class UiThreadWatch : public QObject {
public:
    UiThreadWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }

    void start()
    {
        m_longest = 0;
        m_blocked = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longestMs() const { return m_longest / 1e6; }
    double blockedMs() const { return m_blocked / 1e6; }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 gap = now - m_last - 1'000'000;
        m_last = now;
        m_longest = std::max(m_longest, gap);
        if (gap > 5'000'000)
            m_blocked += gap;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_blocked = 0;
};

QByteArray alertText(int index, const QByteArray& body, qint64 createdAt)
{
    return "{\"id\":\"bench-" + QByteArray::number(index) + "\",\"title\":\"Alert " + QByteArray::number(index) + "\",\"body\":\""
           + body + "\",\"priority\":false,\"ittl\":false,\"source\":\"ADMIN\",\"createdAt\":" + QByteArray::number(createdAt)
           + ",\"state\":{\"read\":false,\"active\":true},\"setting\":"
             "{\"requestComment\":true,\"requireConfirm\":true},\"images\":[],\"attachments\":[],\"audios\":[],"
             "\"replies\":[],\"surveys\":[],\"surveyResults\":[],\"sender\":{\"id\":\"s\",\"firstName\":\"Dana\","
             "\"lastName\":\"Dispatcher\"}}";
}

/// The list answer of the case: `count` alerts of a short body, or one alert whose body has `megabytes` MB.
QByteArray listAnswer(const QString& kind, int amount)
{
    const qint64 newest = QDateTime::currentMSecsSinceEpoch() - 60'000;
    QByteArray list = "[";
    if (kind == u"alerts"_s) {
        for (int i = 0; i < amount; ++i) {
            if (i > 0)
                list += ',';
            list += alertText(
                i, "Leave the building by the nearest exit and gather at the car park, number " + QByteArray::number(i) + ".",
                newest - i * 1000LL);
        }
    } else {
        QByteArray body;
        const QByteArray line = "A very long alert body line that goes on and on. ";
        body.reserve(amount * 1024 * 1024);
        while (body.size() < amount * 1024 * 1024)
            body += line;
        list += alertText(0, body, newest);
        list += ',' + alertText(1, "A short one.", newest - 1000);
    }
    return list + "]";
}

qint64 peakRssKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    const qsizetype serverAt = args.indexOf(u"--server"_s);
    if (serverAt < 0 || serverAt + 1 >= args.size() || args.size() != 5) {
        std::fprintf(stderr, "usage: bench_big_replies --server <ql-fake-server> alerts <count> | body <megabytes>\n");
        return 2;
    }
    const QString serverProgram = args.at(serverAt + 1);
    args.remove(serverAt, 2);
    const QString kind = args.at(1);
    const int amount = args.at(2).toInt();

    QTemporaryDir folder;
    QFile answer(folder.filePath(u"list.json"_s));
    answer.open(QIODevice::WriteOnly);
    const QByteArray listBytes = listAnswer(kind, amount);
    answer.write(listBytes);
    answer.close();
    QFile routes(folder.filePath(u"routes.json"_s));
    routes.open(QIODevice::WriteOnly);
    routes.write("[{\"method\":\"GET\",\"path\":\"/api/v2/notifications/messages\",\"status\":200,"
                 "\"contentType\":\"application/json\",\"bodyFile\":\""
                 + answer.fileName().toUtf8() + "\"}]");
    routes.close();

    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start(serverProgram, {u"--data"_s, routes.fileName()});
    QString origin;
    const QRegularExpression listening(u"(http://127\\.0\\.0\\.1:\\d+)"_s);
    QElapsedTimer waited;
    waited.start();
    while (origin.isEmpty() && waited.elapsed() < 30'000) {
        server.waitForReadyRead(200);
        const QString printed = QString::fromUtf8(server.readAllStandardOutput() + server.readAllStandardError());
        if (const auto match = listening.match(printed); match.hasMatch())
            origin = match.captured(1);
    }
    if (origin.isEmpty()) {
        std::fprintf(stderr, "ql-fake-server did not start\n");
        return 1;
    }

    InboxScreens screens;
    qml_register_types_Quillorane_Home();

    auto home = std::make_unique<ql::test::SessionHome>(origin, origin);
    auto fixture = home->newRun();
    auto session = fixture->start();
    ql::setQmlProviderContainer(fixture->container.get());
    ql::pages::AlertPagesContext::set(nullptr, nullptr);

    {
        QQmlEngine engine;
        ql::configureQmlEngine(engine);
        ql::alerts::installMemberImageProvider(engine, &engine, *fixture->container);
        QQuickWindow window;
        window.resize(1200, 800);
        QQmlComponent inboxPage(&engine, QUrl(u"qrc:/qt/qml/Quillorane/DesktopPages/NotificationListPage.qml"_s));
        auto* page = qobject_cast<QQuickItem*>(inboxPage.create());
        if (!page) {
            std::fprintf(stderr, "%s\n", qPrintable(inboxPage.errorString()));
            return 1;
        }
        page->setParentItem(window.contentItem());
        page->setSize(QSizeF(1200, 500));
        ql::home::HomeTabState tabState(*fixture->container);
        QQmlComponent recent(&engine, QUrl(u"qrc:/qt/qml/Quillorane/Home/HomeNotifications.qml"_s));
        auto* recentItem = qobject_cast<QQuickItem*>(
            recent.createWithInitialProperties({{u"tabState"_s, QVariant::fromValue<QObject*>(&tabState)}}));
        if (!recentItem) {
            std::fprintf(stderr, "%s\n", qPrintable(recent.errorString()));
            return 1;
        }
        recentItem->setParentItem(window.contentItem());
        recentItem->setY(500);
        recentItem->setWidth(1200);
        window.show();
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

        const auto inbox = fixture->container->notifier(ql::alerts::messageListProvider);
        std::printf("case: %s %d (%.1f MB answer)\n", qPrintable(kind), amount, listBytes.size() / 1048576.0);
        {
            // The floor: one plain parse of the same bytes, as the bounded reader does it.
            QElapsedTimer parse;
            parse.start();
            const auto parsed = ql::json::tryParse(listBytes);
            std::printf("  floor: one parse of the answer %8.1f ms (%s)\n", parse.nsecsElapsed() / 1e6,
                        parsed ? "JSON" : "not JSON");
        }
        UiThreadWatch watch;
        for (const char* label : {"first load", "poll"}) {
            QElapsedTimer elapsed;
            watch.start();
            elapsed.start();
            const auto load =
                ql::test::observe(std::string(label) == "poll" ? inbox->loadNewMessages() : inbox->refreshMessages());
            ql::test::spinUntil([&] { return load->done; }, std::chrono::minutes(15));
            const double listedMs = elapsed.nsecsElapsed() / 1e6;
            // Two more frames' worth: the cards that the change made are laid out and drawn.
            QElapsedTimer frames;
            frames.start();
            while (frames.elapsed() < 300)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            watch.stop();
            if (load->failure) {
                std::fprintf(stderr, "%s failed: %s\n", label, qPrintable(load->failureText()));
                return 1;
            }
            std::printf("  %-10s listed in %8.1f ms; UI thread: longest block %7.1f ms, blocked %8.1f ms; "
                        "held %lld alerts\n",
                        label, listedMs, watch.longestMs(), watch.blockedMs(),
                        static_cast<long long>(inbox->state().messages().size()));
        }
        std::printf("  peak memory %.1f MB (resident)\n", peakRssKb() / 1024.0);
        delete recentItem;
        delete page;
    }
    ql::setQmlProviderContainer(nullptr);
    session.reset();
    fixture.reset();
    home.reset();
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
