// Hostile rich-text pages in the HTML renderer, shown in a window 800 x 600: the longest time the UI thread
// was kept from its events and the process's peak memory, from the page being set until it is laid out,
// its images settled and the view scrolled through it to the end.
//
//   bench_html_pages <page> [shown]     (one page per process; "list" prints the pages; "shown" stops once the
//                                        page's start is shown, before it is laid out whole and scrolled)
//
// Images come from a small HTTP server on 127.0.0.1 running on a thread of its own (so serving costs the
// UI thread nothing): "/img/<n>.png" is a 4 x 4 PNG, "/endless.png" a body that never ends.
//
// "download-256mib" is the largest page as an alert's rich text: the fake member API (on a thread of its own)
// serves it, the member-API client downloads it and the alert's details prepare and write it, then the
// renderer shows its file; the hold is measured from the start of the download.

#include "pipeline_fixture.h"
#include "ql_ui_toolkit/html_renderer.h"
#include "ui/mobile/alert/components/message_details.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace {

/// Gaps between the ticks of a 1 ms timer on the UI thread.
class UiThreadWatch : public QObject {
public:
    UiThreadWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (now - m_last - 1'000'000 > m_longest) {
                m_longest = now - m_last - 1'000'000;
                m_longestAt = m_last;
            }
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double longestMs() const { return m_longest / 1e6; }
    /// When the longest hold began, in ms from the start.
    double longestAtMs() const { return m_longestAt / 1e6; }
    double nowMs() const { return m_clock.nsecsElapsed() / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_longestAt = 0;
};

QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// Answers "/img/…" with a small PNG and "/endless.png" with a body that never ends.
class ImageServer : public QTcpServer {
public:
    ImageServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }

private:
    void answer(QTcpSocket* socket)
    {
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        socket->setProperty("request", request);
        while (request.contains("\r\n\r\n")) {
            const qsizetype end = request.indexOf("\r\n\r\n") + 4;
            const QByteArray head = request.left(end);
            request = request.mid(end);
            socket->setProperty("request", request);
            if (head.contains(" /endless.png")) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n");
                const auto more = [socket] {
                    if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 1024 * 1024)
                        socket->write(QByteArray(1024 * 1024, 'x'));
                };
                connect(socket, &QTcpSocket::bytesWritten, socket, more);
                more();
                return;
            }
            static const QByteArray png = pngBytes();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(png.size())
                          + "\r\n\r\n" + png);
        }
    }
};

QString repeated(const QString& text, int times)
{
    return text.repeated(times);
}

std::map<QString, std::function<QString(const QString& origin)>> pages()
{
    const QString after = u"<p>AFTER</p>"_s;
    return {
        {u"line-height"_s,
         [after](const QString&) {
             return u"<h1>Style lineh</h1><p>Small one.</p><p style=\"line-height:10000000px\">TALL LINE</p>"_s + after;
         }},
        {u"margin"_s,
         [after](const QString&) { return u"<h1>Margin</h1><p style=\"margin-top:100000000px\">LOW</p>"_s + after; }},
        {u"font-size"_s,
         [after](const QString&) { return u"<h1>Font</h1><p style=\"font-size:100000000px\">BIG</p>"_s + after; }},
        {u"letter-spacing"_s,
         [after](const QString&) { return u"<p style=\"letter-spacing:100000000px\">SPACED OUT WORDS</p>"_s + after; }},
        {u"nested-b"_s,
         [after](const QString&) { return repeated(u"<b>"_s, 100000) + u"DEEP"_s + repeated(u"</b>"_s, 100000) + after; }},
        {u"nested-div"_s,
         [after](const QString&) { return repeated(u"<div>"_s, 100000) + u"DEEP"_s + repeated(u"</div>"_s, 100000) + after; }},
        {u"word-5mb"_s, [after](const QString&) { return u"<p>"_s + QString(5 * 1024 * 1024, u'w') + u"</p>"_s + after; }},
        {u"images-50000"_s,
         [after](const QString& origin) {
             QString page = u"<h1>Pictures</h1>"_s;
             for (int i = 0; i < 50000; ++i)
                 page += u"<img src=\""_s + origin + u"/img/"_s + QString::number(i) + u".png\"> "_s;
             return page + after;
         }},
        {u"endless-image"_s,
         [after](const QString& origin) { return u"<h1>Endless</h1><img src=\""_s + origin + u"/endless.png\">"_s + after; }},
        {u"largest-256mib"_s, [](const QString&) { return QString(); }},
        {u"download-256mib"_s, [](const QString&) { return QString(); }},
    };
}

qint64 peakRssKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Keeps the event loop running until `done` or `ms` passed.
void spin(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"Quillorane"_s);
    QCoreApplication::setApplicationName(u"Quillorane"_s);
    const auto all = pages();
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"list"_s;
    if (!all.count(name)) {
        for (const auto& [page, make] : all)
            std::printf("%s\n", qPrintable(page));
        return name == u"list"_s ? 0 : 1;
    }

    QThread serving;
    serving.start();
    auto* server = new ImageServer;
    server->moveToThread(&serving);
    quint16 port = 0;
    QMetaObject::invokeMethod(
        server,
        [server, &port] {
            server->listen(QHostAddress::LocalHost);
            port = server->serverPort();
        },
        Qt::BlockingQueuedConnection);
    const QString origin = u"http://127.0.0.1:"_s + QString::number(port);

    QString file;
    if (name == u"largest-256mib"_s) {
        // The largest page the download cap admits, as the alert's page file is shown: a file of the app's.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QDir().mkpath(folder);
        file = folder + u"/bench-largest.html"_s;
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return 2;
        const QByteArray paragraph = "<p>A very long rich-text page paragraph that goes on and on, with <b>bold</b> words.</p>\n";
        qint64 written = 0;
        while (written < 256LL * 1024 * 1024 - paragraph.size())
            written += out.write(paragraph);
    }
    const bool download = name == u"download-256mib"_s;
    std::unique_ptr<ql::test::FakeApiServer> api;
    QThread apiServing;
    QObject apiAnchor; // lives on the serving thread
    std::unique_ptr<ql::test::PipelineFixture> pipeline;
    if (download) {
        // The alert and its page from the fake member API, served on a thread of its own.
        const QByteArray paragraph = "<p>A very long rich-text page paragraph that goes on and on, with <b>bold</b> words.</p>\n";
        QByteArray page;
        page.reserve(256LL * 1024 * 1024);
        while (page.size() < 256LL * 1024 * 1024 - paragraph.size())
            page += paragraph;
        apiServing.start();
        apiAnchor.moveToThread(&apiServing);
        QMetaObject::invokeMethod(
            &apiAnchor,
            [&api, &page] {
                api = std::make_unique<ql::test::FakeApiServer>();
                api->start();
                api->on("GET", "/api/v2/notifications/messages/m1",
                        ql::test::Reply::json(200, "{\"id\":\"m1\",\"title\":\"T\",\"attachments\":[{\"id\":\"a1\","
                                                   "\"name\":\"RTFEmail.html\",\"metadata\":{\"contentType\":\"text/html\"}}]}"));
                api->on("GET", "/api/v2/resources/attachments/a1", ql::test::Reply {200, std::move(page)});
            },
            Qt::BlockingQueuedConnection);
        pipeline = std::make_unique<ql::test::PipelineFixture>(*api);
    }
    const QString html = file.isEmpty() && !download ? all.at(name)(origin) : QString();
    const bool quick = argc > 2 && QByteArray(argv[2]) == "shown";

    QQuickWindow window;
    window.resize(800, 600);
    window.show();
    auto* renderer = new ql::ui::QlHtmlRenderer(window.contentItem());
    renderer->setWidth(800);
    spin([] { return false; }, 300);

    UiThreadWatch watch;
    watch.start();
    QElapsedTimer clock;
    clock.start();
    std::vector<ql::Subscription> keep;
    if (download) {
        auto& container = *pipeline->container;
        const auto details = ql::alerts::messageDetailsProvider(u"m1"_s);
        keep.push_back(container.listen(details, [](const auto&, const auto&) {}));
        spin([&] { return !container.read(details).loading; }, 300'000);
        const auto alert = container.read(details).alert;
        if (!alert || !alert->richTextFile) {
            std::printf("no page file\n");
            std::fflush(stdout);
            std::_Exit(3);
        }
        std::printf("page file written after %8.0f ms\n", watch.nowMs());
        file = *alert->richTextFile;
        renderer->setAddress(file);
    } else if (file.isEmpty()) {
        renderer->setHtml(html);
    } else {
        renderer->setAddress(file);
    }
    if (quick) {
        spin([renderer] { return renderer->partCount() > 1 && !renderer->loading(); }, 120'000);
        spin([] { return false; }, 1000);
        std::printf("%-16s shown in %8.0f ms  longest UI-thread hold %8.1f ms at %8.0f ms  peak RSS %7lld MB\n", qPrintable(name),
                    watch.nowMs(), watch.longestMs(), watch.longestAtMs(), static_cast<long long>(peakRssKb() / 1024));
    }
    if (!quick)
        spin([renderer] { return renderer->laidOut() && !renderer->loading(); }, 120'000);
    const double laidOutMs = clock.elapsed();
    if (!quick) {
        spin([] { return false; }, 2000);
        // Through the page to its end, a window at a time (at most 200 steps).
        const qreal step = std::max<qreal>(600, renderer->height() / 200);
        for (qreal y = 0; y < renderer->height(); y += step) {
            renderer->setY(-y);
            spin([] { return false; }, 20);
        }
        spin([] { return false; }, 1000);
    }
    if (!quick)
        std::printf("%-16s parts %6lld  laid out in %8.0f ms  longest UI-thread hold %8.1f ms (at %.0f ms)  "
                    "images %4lld (%lld bytes)  peak RSS %7lld MB\n",
                    qPrintable(name), static_cast<long long>(renderer->partCount()), laidOutMs, watch.longestMs(),
                    watch.longestAtMs(), static_cast<long long>(renderer->requestedImageCount()),
                    static_cast<long long>(renderer->heldImageBytes()), static_cast<long long>(peakRssKb() / 1024));
    if (!file.isEmpty())
        QFile::remove(file);
    if (download) {
        keep.clear();
        pipeline.reset();
        QMetaObject::invokeMethod(
            &apiAnchor, [&api] { api.reset(); }, Qt::BlockingQueuedConnection);
        apiServing.quit();
        apiServing.wait();
    }
    QMetaObject::invokeMethod(
        server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serving.quit();
    serving.wait();
    return 0;
}
