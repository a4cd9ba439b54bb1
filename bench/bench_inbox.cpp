// The inbox page with 1,000 alerts (the real page, inbox and member API client against the test kit's fake
// server on 127.0.0.1) against a floor: a plain list view of the same cards' texts in the same window. Rounds
// alternate between the two; each figure is the median over the rounds. Needs a display (xvfb-run). Both draw
// with the scene graph the program picks on this machine (QT_QUICK_BACKEND overrides, as for the program).
//
//   load    the empty inbox's request for 1,000 alerts (as at sign-in) to the first frame that shows the
//           rows (the floor: the same JSON bytes parsed and set as its model);
//   poll    one new alert: from the request to the frame that shows it, and how many cards were built;
//   scroll  wheel-scrolling down the list (one notch every 16 ms): frames over 33 ms and the longest frame;
//   block   the longest time the GUI thread did not come back to its event loop during each step.

#include "../tests/session/session_fixture.h"
#include "inbox_screens.h"
#include "scene_graph_choice.h"
#include "kit/fake_api_server.h"
#include "kernel/async/spawn.h"
#include "kernel/qml_setup.h"
#include "ui/desktop/pages/alert_pages_context.h"
#include "ui/desktop/pages/inbox_page_state.h"
#include "ui/mobile/alert/components/member_image_provider.h"
#include "ui/mobile/alert/message_list.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <vector>


using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;
using ql::test::FakeApiServer;
using ql::test::Reply;

namespace {

constexpr int kAlerts = 1000;
constexpr int kRounds = 5;
constexpr int kWheelNotches = 240;
constexpr qint64 kNow = 1765700000000;
const QByteArray kList = "/api/v2/notifications/messages";

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QByteArray alertJson(int index)
{
    QJsonObject alert{{u"id"_s, u"m%1"_s.arg(index)},
                      {u"title"_s, u"Alert %1: building %2 maintenance notice"_s.arg(index).arg(index % 17)},
                      {u"body"_s, u"The %1 body of this alert tells every member what happens and when. "_s.arg(index)
                                      .repeated(1 + index % 4)},
                      {u"createdAt"_s, double(kNow - qint64(kAlerts - index) * 90'000)},
                      {u"priority"_s, index % 9 == 0},
                      {u"state"_s, QJsonObject{{u"read"_s, index % 3 == 0}, {u"active"_s, true}}}};
    if (index % 10 == 0)
        alert[u"images"_s] = QJsonArray{QJsonObject{{u"id"_s, u"img-%1"_s.arg(index)}}};
    if (index % 25 == 0) {
        alert[u"incidentId"_s] = 4000 + index;
        alert[u"incidentName"_s] = u"Incident %1"_s.arg(index);
    }
    return QJsonDocument(alert).toJson(QJsonDocument::Compact);
}

QByteArray alertsJson(int from, int to)
{
    QByteArray list = "[";
    for (int index = to; index >= from; --index)
        list += alertJson(index) + (index > from ? "," : "");
    return list + "]";
}

QByteArray pngBytes()
{
    QImage image(640, 360, QImage::Format_RGB32);
    image.fill(QColor(0x3760F3));
    QPainter painter(&image);
    painter.fillRect(40, 40, 300, 200, QColor(0xE53935));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// Frame times of a window (reported on the render thread where there is one) and the longest stretch
/// the GUI thread stayed away from its event loop (a 2 ms timer that notes its late turns).
class Watch : public QObject {
public:
    explicit Watch(QQuickWindow* window)
    {
        connect(window, &QQuickWindow::frameSwapped, window, [this] {
            const std::lock_guard guard(m_lock);
            m_frames.push_back(Clock::now());
        }, Qt::DirectConnection);
        m_ticks.setTimerType(Qt::PreciseTimer);
        m_ticks.setInterval(2);
        connect(&m_ticks, &QTimer::timeout, this, [this] {
            const auto now = Clock::now();
            m_longestBlock = std::max(m_longestBlock, msBetween(m_lastTick, now) - 2);
            m_lastTick = now;
        });
    }
    void startBlocks()
    {
        m_longestBlock = 0;
        m_lastTick = Clock::now();
        m_ticks.start();
    }
    double stopBlocks()
    {
        m_ticks.stop();
        return std::max(0.0, m_longestBlock);
    }
    std::size_t frameCount()
    {
        const std::lock_guard guard(m_lock);
        return m_frames.size();
    }
    std::vector<Clock::time_point> framesSince(std::size_t first)
    {
        const std::lock_guard guard(m_lock);
        return {m_frames.begin() + qsizetype(std::min(first, m_frames.size())), m_frames.end()};
    }

private:
    std::mutex m_lock;
    std::vector<Clock::time_point> m_frames;
    QTimer m_ticks;
    Clock::time_point m_lastTick;
    double m_longestBlock = 0;
};

/// With QL_BENCH_PERF_CTL naming the control fifo of `perf record --control=fifo:... --delay=-1`, the
/// profiler records only the phase named in QL_BENCH_PERF_PHASE ("load", "poll" or "scroll").
void profile(const char* phase, bool on)
{
    const QByteArray fifo = qgetenv("QL_BENCH_PERF_CTL");
    if (fifo.isEmpty() || qgetenv("QL_BENCH_PERF_PHASE") != phase)
        return;
    if (FILE* control = std::fopen(fifo.constData(), "w")) {
        std::fputs(on ? "enable\n" : "disable\n", control);
        std::fclose(control);
    }
}

/// Runs the event loop until `done` holds (checked every turn), at most `limitMs`.
bool spinUntil(const std::function<bool()>& done, int limitMs = 60'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

/// The time of the first frame after `frames` frames (waits for it).
Clock::time_point nextFrame(Watch& watch, QQuickWindow& window, std::size_t frames)
{
    window.update();
    spinUntil([&] { return watch.frameCount() > frames; }, 10'000);
    const auto all = watch.framesSince(frames);
    return all.empty() ? Clock::now() : all.front();
}

struct ScrollFigures {
    double over33 = 0;
    double longest = 0;
    double block = 0;
};

/// Wheel notches down the middle of the window, one every 16 ms.
ScrollFigures wheelScroll(Watch& watch, QQuickWindow& window)
{
    const std::size_t first = watch.frameCount();
    watch.startBlocks();
    const QPointF at(window.width() / 2.0, window.height() / 2.0);
    int sent = 0;
    QTimer notches;
    notches.setTimerType(Qt::PreciseTimer);
    notches.setInterval(16);
    QObject::connect(&notches, &QTimer::timeout, [&] {
        QWheelEvent event(at, window.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &event);
        if (++sent >= kWheelNotches)
            notches.stop();
    });
    notches.start();
    spinUntil([&] { return sent >= kWheelNotches; });
    spinUntil([] { return false; }, 300); // let the last notch's frames come
    ScrollFigures figures;
    figures.block = watch.stopBlocks();
    const auto frames = watch.framesSince(first);
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const double gap = msBetween(frames[i - 1], frames[i]);
        figures.longest = std::max(figures.longest, gap);
        if (gap > 33)
            figures.over33 += 1;
    }
    return figures;
}

// A plain list of the same cards' texts: the floor.
const char kPlainList[] = "import QtQuick\n"
                          "ListView {\n"
                          "    id: list\n"
                          "    clip: true\n"
                          "    spacing: 10\n"
                          "    model: []\n"
                          "    delegate: Column {\n"
                          "        width: list.width - 20\n"
                          "        x: 10\n"
                          "        spacing: 6\n"
                          "        Text { text: modelData.timeText }\n"
                          "        Text { width: parent.width; text: modelData.title; font.bold: true;"
                          " wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight }\n"
                          "        Text { width: parent.width; text: modelData.body; wrapMode: Text.Wrap;"
                          " maximumLineCount: 3; elide: Text.ElideRight; textFormat: Text.PlainText }\n"
                          "    }\n"
                          "}\n";

struct Figures {
    std::vector<double> load, loadBlock, poll, pollBlock, pollBuilt, over33, longest, scrollBlock;
};

void print(const char* what, const Figures& app, const Figures& floor)
{
    const auto line = [](const char* label, const std::vector<double>& a, const std::vector<double>& f,
                         const char* unit) {
        const double ma = median(a);
        const double mf = median(f);
        std::printf("  %-34s %9.1f %-6s floor %9.1f %-6s", label, ma, unit, mf, unit);
        if (mf > 0.05)
            std::printf(" ratio %.2fx", ma / mf);
        std::printf("\n");
    };
    std::printf("%s (median of %d rounds)\n", what, kRounds);
    line("load 1,000 -> list shown", app.load, floor.load, "ms");
    line("  longest GUI-thread block", app.loadBlock, floor.loadBlock, "ms");
    line("poll with one new alert -> shown", app.poll, floor.poll, "ms");
    line("  longest GUI-thread block", app.pollBlock, floor.pollBlock, "ms");
    line("  cards built", app.pollBuilt, floor.pollBuilt, "");
    line("wheel scroll: frames over 33 ms", app.over33, floor.over33, "");
    line("  longest frame", app.longest, floor.longest, "ms");
    line("  longest GUI-thread block", app.scrollBlock, floor.scrollBlock, "ms");
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    // Drawn the way the program draws on this machine (both the page and the floor).
    const bool software = ql::host::applySceneGraphChoice() == ql::host::SceneGraph::Software
                          || qgetenv("QT_QUICK_BACKEND") == "software";
    InboxScreens screens;

    // "app": the page alone, for a profiler.
    const bool appOnly = argc > 1 && qstrcmp(argv[1], "app") == 0;
    const QByteArray thousand = alertsJson(1, kAlerts);
    const QByteArray png = pngBytes();
    Figures appFigures;
    Figures floorFigures;
    for (int round = 0; round < kRounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool floor = (turn == 0) == (round % 2 == 0);
            if (floor && appOnly)
                continue;
            QQuickWindow window;
            window.resize(440, 850);
            Watch watch(&window);
            if (floor) {
                QQmlEngine engine;
                QQmlComponent component(&engine);
                component.setData(QByteArray(kPlainList), QUrl());
                auto* list = qobject_cast<QQuickItem*>(component.create());
                if (!list) {
                    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
                    return 1;
                }
                list->setParentItem(window.contentItem());
                list->setSize(QSizeF(440, 850));
                window.show();
                nextFrame(watch, window, 0);

                // The same bytes parsed, their texts set as the list's model.
                watch.startBlocks();
                auto start = Clock::now();
                QVariantList cards;
                const auto textsOf = [](const QJsonValue& value) {
                    const QJsonObject alert = value.toObject();
                    return QVariantMap{{u"title"_s, alert[u"title"_s].toString()},
                                       {u"body"_s, alert[u"body"_s].toString()},
                                       {u"timeText"_s, u"%1 minutes ago"_s.arg(qint64(alert[u"createdAt"_s].toDouble()) % 60)}};
                };
                for (const QJsonValue& value : QJsonDocument::fromJson(thousand).array())
                    cards.append(textsOf(value));
                list->setProperty("model", cards);
                floorFigures.load.push_back(msBetween(start, nextFrame(watch, window, watch.frameCount())));
                floorFigures.loadBlock.push_back(watch.stopBlocks());

                watch.startBlocks();
                start = Clock::now();
                const QJsonArray one = QJsonDocument::fromJson("[" + alertJson(kAlerts + 1) + "]").array();
                cards.prepend(textsOf(one.first()));
                list->setProperty("model", cards);
                floorFigures.poll.push_back(msBetween(start, nextFrame(watch, window, watch.frameCount())));
                floorFigures.pollBlock.push_back(watch.stopBlocks());
                floorFigures.pollBuilt.push_back(0);

                const ScrollFigures scroll = wheelScroll(watch, window);
                floorFigures.over33.push_back(scroll.over33);
                floorFigures.longest.push_back(scroll.longest);
                floorFigures.scrollBlock.push_back(scroll.block);
                delete list;
                continue;
            }

            FakeApiServer server;
            if (server.start() == 0)
                return 1;
            server.on("GET", kList, Reply::json(200, thousand), FakeApiServer::PathMatch::Decoded,
                      {{u"operation"_s, u"FIND_BY_DEFAULT"_s}});
            server.on("GET", kList, Reply::json(200, alertsJson(kAlerts + 1, kAlerts + 1)),
                      FakeApiServer::PathMatch::Decoded, {{u"operation"_s, u"FIND_NEWER_BY_TIME"_s}});
            for (int index = 10; index <= kAlerts; index += 10)
                server.on("GET", "/api/v2/resources/images/img-" + QByteArray::number(index), Reply(200, png));
            ql::test::SessionHome home(server.origin(), server.origin());
            auto run = home.newRun();
            auto session = run->start();
            ql::setQmlProviderContainer(run->container.get());
            ql::pages::AlertPagesContext::set(nullptr, nullptr);
            {
                QQmlEngine engine;
                ql::configureQmlEngine(engine);
                ql::alerts::installMemberImageProvider(engine, &engine, *run->container);
                QQmlComponent component(&engine, QUrl(u"qrc:/qt/qml/Quillorane/DesktopPages/NotificationListPage.qml"_s));
                auto* page = qobject_cast<QQuickItem*>(component.create());
                if (!page) {
                    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
                    return 1;
                }
                page->setParentItem(window.contentItem());
                page->setSize(QSizeF(440, 850));
                window.show();
                nextFrame(watch, window, 0);
                auto* state = page->findChild<ql::pages::InboxPageState*>();
                const auto inbox = run->container->notifier(ql::alerts::messageListProvider);

                // The empty inbox loads 1,000 alerts (as at sign-in).
                watch.startBlocks();
                auto start = Clock::now();
                bool loaded = false;
                profile("load", true);
                ql::spawn([](std::shared_ptr<ql::alerts::MessageList> list, bool* done) -> QCoro::Task<void> {
                    co_await list->refreshMessages();
                    *done = true;
                }(inbox, &loaded));
                spinUntil([&] { return loaded && state->messages()->rowCount() == kAlerts; });
                appFigures.load.push_back(msBetween(start, nextFrame(watch, window, watch.frameCount())));
                appFigures.loadBlock.push_back(watch.stopBlocks());
                profile("load", false);

                const int built = state->cardsBuilt();
                watch.startBlocks();
                start = Clock::now();
                bool polled = false;
                profile("poll", true);
                ql::spawn([](std::shared_ptr<ql::alerts::MessageList> list, bool* done) -> QCoro::Task<void> {
                    co_await list->loadNewMessages();
                    *done = true;
                }(inbox, &polled));
                spinUntil([&] { return polled && state->messages()->rowCount() == kAlerts + 1; });
                if (qEnvironmentVariableIsSet("QL_BENCH_VERBOSE"))
                    std::fprintf(stderr, "poll answered after %.1f ms\n", msBetween(start, Clock::now()));
                appFigures.poll.push_back(msBetween(start, nextFrame(watch, window, watch.frameCount())));
                appFigures.pollBlock.push_back(watch.stopBlocks());
                profile("poll", false);
                appFigures.pollBuilt.push_back(state->cardsBuilt() - built);

                profile("scroll", true);
                const ScrollFigures scroll = wheelScroll(watch, window);
                profile("scroll", false);
                appFigures.over33.push_back(scroll.over33);
                appFigures.longest.push_back(scroll.longest);
                appFigures.scrollBlock.push_back(scroll.block);
                delete page;
            }
            ql::setQmlProviderContainer(nullptr);
        }
        std::printf("round %d done\n", round + 1);
        std::fflush(stdout);
    }
    print(software ? "inbox of 1,000 alerts, 440 x 850 window, software scene graph"
                   : "inbox of 1,000 alerts, 440 x 850 window, scene graph as Qt decides",
          appFigures, floorFigures);
    return 0;
}
