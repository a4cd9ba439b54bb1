// The inbox page with many alerts (the real page, inbox and member API client against the test kit's fake
// server on 127.0.0.1, which serves from a thread of its own so that its work is not charged to the page)
// against a floor: a plain list view of the same rows (a list model of the same cards' texts, the same JSON
// bytes parsed into it, a poll inserting one row) in the same window. Rounds alternate between the two; each
// figure is the median over the rounds. Needs a display (xvfb-run). Both draw with one renderer: the one the
// program picks on this machine, or the one QT_QUICK_BACKEND=software / QSG_RHI_BACKEND=opengl names.
//
//   bench_inbox [--alerts <count>] [app]     (1,000 alerts unless given; "app": the page alone, for a profiler)
//
//   load    the empty inbox's request for the alerts (as at sign-in) to the first frame that shows rows, and
//           to the frame after the last row came (the floor: the same JSON bytes parsed and set as its rows);
//   poll    one new alert: from the request to the frame that shows it, and how many cards were built;
//   scroll  wheel-scrolling down the list (one notch every 16 ms): frames over 33 ms and the longest frame;
//   block   the longest time the GUI thread did not come back to its event loop during each step.

#include "../tests/session/session_fixture.h"
#include "inbox_screens.h"
#include "kernel/async/spawn.h"
#include "kernel/qml_setup.h"
#include "kit/fake_api_server.h"
#include "scene_graph_choice.h"
#include "ui/desktop/pages/alert_pages_context.h"
#include "ui/desktop/pages/inbox_page_state.h"
#include "ui/mobile/alert/components/member_image_provider.h"
#include "ui/mobile/alert/message_list.h"

#include <QAbstractListModel>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;
using ql::test::FakeApiServer;
using ql::test::Reply;

namespace {

constexpr int kDefaultAlerts = 1000;
constexpr int kRounds = 5;
constexpr int kWheelNotches = 240;
constexpr qint64 kNow = 1765700000000;
const QByteArray kList = "/api/v2/notifications/messages";

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double loadAverage()
{
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QByteArray alertJson(int index)
{
    QJsonObject alert {
        {u"id"_s, u"m%1"_s.arg(index)},
        {u"title"_s, u"Alert %1: building %2 maintenance notice"_s.arg(index).arg(index % 17)},
        {u"body"_s, u"The %1 body of this alert tells every member what happens and when. "_s.arg(index).repeated(1 + index % 4)},
        {u"createdAt"_s, double(kNow - qint64(1'000'000 - index) * 90'000)},
        {u"priority"_s, index % 9 == 0},
        {u"state"_s, QJsonObject {{u"read"_s, index % 3 == 0}, {u"active"_s, true}}}};
    if (index % 10 == 0)
        alert[u"images"_s] = QJsonArray {QJsonObject {{u"id"_s, u"img-%1"_s.arg(index)}}};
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
        connect(
            window, &QQuickWindow::beforeSynchronizing, window,
            [this] {
                const std::lock_guard guard(m_lock);
                m_syncStarted = Clock::now();
            },
            Qt::DirectConnection);
        connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                const std::lock_guard guard(m_lock);
                m_frames.push_back(Clock::now());
                m_frameSyncs.push_back(m_syncStarted);
            },
            Qt::DirectConnection);
        m_ticks.setTimerType(Qt::PreciseTimer);
        m_ticks.setInterval(2);
        connect(&m_ticks, &QTimer::timeout, this, [this] {
            const auto now = Clock::now();
            const double away = msBetween(m_lastTick, now) - 2;
            if (m_verbose && away > 10)
                qInfo("bench: GUI thread away %.1f ms", away);
            m_longestBlock = std::max(m_longestBlock, away);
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
        // The stretch since the last tick counts too: a frame drawn on the GUI thread may have ended it just now.
        m_longestBlock = std::max(m_longestBlock, msBetween(m_lastTick, Clock::now()) - 2);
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
    /// When the first frame whose sync began at or after `change` was shown, if one was.
    std::optional<Clock::time_point> frameSyncedAfter(Clock::time_point change)
    {
        const std::lock_guard guard(m_lock);
        for (std::size_t i = 0; i < m_frames.size(); ++i) {
            if (m_frameSyncs[i] >= change)
                return m_frames[i];
        }
        return std::nullopt;
    }

private:
    std::mutex m_lock;
    std::vector<Clock::time_point> m_frames;
    std::vector<Clock::time_point> m_frameSyncs; ///< when each shown frame's sync began
    Clock::time_point m_syncStarted;
    QTimer m_ticks;
    Clock::time_point m_lastTick;
    double m_longestBlock = 0;
    bool m_verbose = qEnvironmentVariableIsSet("QL_BENCH_VERBOSE");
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

/// The time of the first frame after `frames` frames (asks for one and waits for it).
Clock::time_point nextFrame(Watch& watch, QQuickWindow& window, std::size_t frames)
{
    window.update();
    spinUntil([&] { return watch.frameCount() > frames; }, 10'000);
    const auto all = watch.framesSince(frames);
    return all.empty() ? Clock::now() : all.front();
}

/// The time of the first frame synchronised after `change`, which shows it (waits for it). The rows' changes ask
/// for their frames themselves: a frame is asked for here only if none came within 200 ms, so that the bench adds
/// no frame of its own (one asked for while a render thread still draws holds the GUI thread at its sync).
Clock::time_point frameAfter(Watch& watch, QQuickWindow& window, Clock::time_point change)
{
    std::optional<Clock::time_point> shown;
    const auto found = [&] {
        shown = watch.frameSyncedAfter(change);
        return shown.has_value();
    };
    if (!spinUntil(found, 200)) {
        window.update();
        spinUntil(found, 10'000);
    }
    return shown.value_or(Clock::now());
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
        QWheelEvent event(at, window.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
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

/// The floor's rows: the texts a card shows, one row each, a poll inserting one row.
class PlainRows : public QAbstractListModel {
public:
    enum Role { TitleRole = Qt::UserRole + 1, BodyRole, TimeTextRole };

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const Row& row = m_rows.at(index.row());
        return role == TitleRole ? row.title : role == BodyRole ? row.body : role == TimeTextRole ? row.timeText : QVariant();
    }
    QHash<int, QByteArray> roleNames() const override
    {
        return {{TitleRole, "title"}, {BodyRole, "body"}, {TimeTextRole, "timeText"}};
    }
    /// The alerts of a JSON list, inserted at `row`.
    void insertFrom(const QByteArray& json, int row)
    {
        QList<Row> rows;
        for (const QJsonValue& value : QJsonDocument::fromJson(json).array()) {
            const QJsonObject alert = value.toObject();
            rows.append({alert[u"title"_s].toString(), alert[u"body"_s].toString(),
                         u"%1 minutes ago"_s.arg(qint64(alert[u"createdAt"_s].toDouble()) % 60)});
        }
        beginInsertRows({}, row, row + int(rows.size()) - 1);
        for (qsizetype i = 0; i < rows.size(); ++i)
            m_rows.insert(row + i, rows.at(i));
        endInsertRows();
    }

private:
    struct Row {
        QString title;
        QString body;
        QString timeText;
    };
    QList<Row> m_rows;
};

// A plain list of the same rows: the floor.
const char kPlainList[] = "import QtQuick\n"
                          "ListView {\n"
                          "    id: list\n"
                          "    clip: true\n"
                          "    spacing: 10\n"
                          "    delegate: Column {\n"
                          "        required property string title\n"
                          "        required property string body\n"
                          "        required property string timeText\n"
                          "        width: list.width - 20\n"
                          "        x: 10\n"
                          "        spacing: 6\n"
                          "        Text { text: timeText; textFormat: Text.PlainText }\n"
                          "        Text { width: parent.width; text: title; font.bold: true;"
                          " wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight; textFormat: Text.PlainText }\n"
                          "        Text { width: parent.width; text: body; wrapMode: Text.Wrap;"
                          " maximumLineCount: 3; elide: Text.ElideRight; textFormat: Text.PlainText }\n"
                          "    }\n"
                          "}\n";

/// The fake member API on a thread of its own: its serving is not charged to the GUI thread measured.
class ServerThread {
public:
    ServerThread()
    {
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
        m_thread.start();
    }
    ~ServerThread()
    {
        inThread([this] { m_server.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    /// Runs `work` on the server's thread and waits for it.
    void inThread(const std::function<void()>& work) { QMetaObject::invokeMethod(m_context, work, Qt::BlockingQueuedConnection); }
    /// Starts the server with the bench's routes; its origin, or empty when it could not listen.
    QString start(const QByteArray& list, const QByteArray& newer, int alerts, const QByteArray& png)
    {
        QString origin;
        inThread([&] {
            m_server = std::make_unique<FakeApiServer>();
            if (m_server->start() == 0)
                return;
            m_server->on("GET", kList, Reply::json(200, list), FakeApiServer::PathMatch::Decoded,
                         {{u"operation"_s, u"FIND_BY_DEFAULT"_s}});
            m_server->on("GET", kList, Reply::json(200, newer), FakeApiServer::PathMatch::Decoded,
                         {{u"operation"_s, u"FIND_NEWER_BY_TIME"_s}});
            for (int index = 10; index <= alerts; index += 10)
                m_server->on("GET", "/api/v2/resources/images/img-" + QByteArray::number(index), Reply(200, png));
            origin = m_server->origin();
        });
        return origin;
    }

private:
    QThread m_thread;
    QObject* m_context = nullptr;
    std::unique_ptr<FakeApiServer> m_server;
};

struct Figures {
    std::vector<double> firstShown, load, loadBlock, poll, pollBlock, pollBuilt, over33, longest, scrollBlock;
};

void print(const QString& what, int rounds, const Figures& app, const Figures& floor)
{
    const auto line = [](const char* label, const std::vector<double>& a, const std::vector<double>& f, const char* unit) {
        const double ma = median(a);
        const double mf = median(f);
        const auto [lo, hi] = std::minmax_element(a.begin(), a.end());
        std::printf("  %-36s %9.1f %-3s (%.1f-%.1f)  floor %9.1f %-3s", label, ma, unit, a.empty() ? 0 : *lo, a.empty() ? 0 : *hi,
                    mf, unit);
        if (mf > 0.05)
            std::printf(" ratio %.2fx", ma / mf);
        std::printf("\n");
    };
    std::printf("%s (median of %d rounds, the program's range in brackets)\n", qPrintable(what), rounds);
    line("load -> first rows shown", app.firstShown, floor.firstShown, "ms");
    line("load -> all rows in, shown", app.load, floor.load, "ms");
    line("  longest GUI-thread block", app.loadBlock, floor.loadBlock, "ms");
    line("poll with one new alert -> shown", app.poll, floor.poll, "ms");
    line("  longest GUI-thread block", app.pollBlock, floor.pollBlock, "ms");
    line("  cards built", app.pollBuilt, floor.pollBuilt, "");
    line("wheel scroll: frames over 33 ms", app.over33, floor.over33, "");
    line("  longest frame", app.longest, floor.longest, "ms");
    line("  longest GUI-thread block", app.scrollBlock, floor.scrollBlock, "ms");
}

const char* rendererName(QQuickWindow& window)
{
    const QSGRendererInterface* renderer = window.rendererInterface();
    if (!renderer)
        return "unknown";
    switch (renderer->graphicsApi()) {
    case QSGRendererInterface::Software:
        return "software";
    case QSGRendererInterface::OpenGL:
        return "opengl";
    default:
        return "other";
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    // Drawn the way the program draws on this machine, or as the environment says (both the page and the floor).
    ql::host::applySceneGraphChoice();
    InboxScreens screens;

    bool appOnly = false;
    int alerts = kDefaultAlerts;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args.at(i) == u"app"_s) {
            appOnly = true;
        } else if (args.at(i) == u"--alerts"_s && i + 1 < args.size()) {
            alerts = args.at(++i).toInt();
        } else {
            std::fprintf(stderr, "usage: bench_inbox [--alerts <count>] [app]\n");
            return 2;
        }
    }
    if (alerts < 1) {
        std::fprintf(stderr, "--alerts: a count of at least 1\n");
        return 2;
    }
    const QByteArray listBytes = alertsJson(1, alerts);
    const QByteArray newerBytes = alertsJson(alerts + 1, alerts + 1);
    const QByteArray png = pngBytes();
    ServerThread server;
    const QString origin = server.start(listBytes, newerBytes, alerts, png);
    if (origin.isEmpty())
        return 1;

    const int rounds = kRounds;
    const char* drawnBy = "?";
    Figures appFigures;
    Figures floorFigures;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool floor = (turn == 0) == (round % 2 == 0);
            if (floor && appOnly)
                continue;
            QQuickWindow window;
            window.resize(440, 850);
            Watch watch(&window);
            Figures& figures = floor ? floorFigures : appFigures;
            if (floor) {
                QQmlEngine engine;
                QQmlComponent component(&engine);
                component.setData(QByteArray(kPlainList), QUrl());
                PlainRows rows;
                auto* list = qobject_cast<QQuickItem*>(
                    component.createWithInitialProperties({{u"model"_s, QVariant::fromValue<QObject*>(&rows)}}));
                if (!list) {
                    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
                    return 1;
                }
                list->setParentItem(window.contentItem());
                list->setSize(QSizeF(440, 850));
                window.show();
                nextFrame(watch, window, 0);
                drawnBy = rendererName(window);

                // The same bytes parsed into the rows.
                watch.startBlocks();
                auto start = Clock::now();
                rows.insertFrom(listBytes, 0);
                const double shown = msBetween(start, frameAfter(watch, window, Clock::now()));
                figures.firstShown.push_back(shown);
                figures.load.push_back(shown);
                figures.loadBlock.push_back(watch.stopBlocks());

                watch.startBlocks();
                start = Clock::now();
                rows.insertFrom(newerBytes, 0);
                figures.poll.push_back(msBetween(start, frameAfter(watch, window, Clock::now())));
                figures.pollBlock.push_back(watch.stopBlocks());
                figures.pollBuilt.push_back(0);

                const ScrollFigures scroll = wheelScroll(watch, window);
                figures.over33.push_back(scroll.over33);
                figures.longest.push_back(scroll.longest);
                figures.scrollBlock.push_back(scroll.block);
                delete list;
                continue;
            }

            ql::test::SessionHome home(origin, origin);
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
                drawnBy = rendererName(window);
                auto* state = page->findChild<ql::pages::InboxPageState*>();
                const auto inbox = run->container->notifier(ql::alerts::messageListProvider);
                // When the rows first showed, were all in, and held the polled alert.
                Clock::time_point firstRowsAt, allRowsAt, polledAt;
                QObject::connect(state->messages(), &ql::pages::InboxListModel::countChanged, state, [&] {
                    const int rows = state->messages()->rowCount();
                    const auto now = Clock::now();
                    if (rows > 0 && firstRowsAt == Clock::time_point())
                        firstRowsAt = now;
                    if (rows == alerts)
                        allRowsAt = now;
                    if (rows == alerts + 1)
                        polledAt = now;
                });

                // The empty inbox loads the alerts (as at sign-in).
                const bool verbose = qEnvironmentVariableIsSet("QL_BENCH_VERBOSE");
                if (verbose)
                    qInfo("bench: load starts");
                watch.startBlocks();
                auto start = Clock::now();
                bool loaded = false;
                profile("load", true);
                ql::spawn([](std::shared_ptr<ql::alerts::MessageList> list, bool* done) -> QCoro::Task<void> {
                    co_await list->refreshMessages();
                    *done = true;
                }(inbox, &loaded));
                spinUntil([&] { return state->messages()->rowCount() > 0; });
                figures.firstShown.push_back(msBetween(start, frameAfter(watch, window, firstRowsAt)));
                spinUntil([&] { return loaded && state->messages()->rowCount() == alerts; });
                figures.load.push_back(msBetween(start, frameAfter(watch, window, allRowsAt)));
                figures.loadBlock.push_back(watch.stopBlocks());
                profile("load", false);
                if (verbose)
                    qInfo("bench: load ends, longest block %.1f ms", figures.loadBlock.back());

                const int built = state->cardsBuilt();
                watch.startBlocks();
                start = Clock::now();
                bool polled = false;
                profile("poll", true);
                ql::spawn([](std::shared_ptr<ql::alerts::MessageList> list, bool* done) -> QCoro::Task<void> {
                    co_await list->loadNewMessages();
                    *done = true;
                }(inbox, &polled));
                spinUntil([&] { return polled && state->messages()->rowCount() == alerts + 1; });
                if (verbose)
                    std::fprintf(stderr, "poll answered after %.1f ms\n", msBetween(start, Clock::now()));
                figures.poll.push_back(msBetween(start, frameAfter(watch, window, polledAt)));
                figures.pollBlock.push_back(watch.stopBlocks());
                profile("poll", false);
                if (verbose)
                    qInfo("bench: poll ends, longest block %.1f ms", figures.pollBlock.back());
                figures.pollBuilt.push_back(state->cardsBuilt() - built);

                profile("scroll", true);
                const ScrollFigures scroll = wheelScroll(watch, window);
                profile("scroll", false);
                figures.over33.push_back(scroll.over33);
                figures.longest.push_back(scroll.longest);
                figures.scrollBlock.push_back(scroll.block);
                delete page;
            }
            ql::setQmlProviderContainer(nullptr);
        }
        std::printf("round %d done (load average %.2f): longest block at the load %.1f ms, at the poll %.1f ms\n", round + 1,
                    loadAverage(), appFigures.loadBlock.empty() ? 0.0 : appFigures.loadBlock.back(),
                    appFigures.pollBlock.empty() ? 0.0 : appFigures.pollBlock.back());
        std::fflush(stdout);
    }
    print(u"inbox of %1 alerts, 440 x 850 window, drawn by %2"_s.arg(QLocale(QLocale::English).toString(alerts))
              .arg(QString::fromLatin1(drawnBy)),
          rounds, appFigures, floorFigures);
    return 0;
}
