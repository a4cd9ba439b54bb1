// ql-fake-server: the test kit's fake member API server as a program, for trying the client locally.

#include "kit/fake_api_server.h"
#include "kit/fake_chat_server.h"
#include "kit/fake_pubsub_service.h"
#include "kit/scoped_hosts_file.h"
#include "route_data.h"
#include "sample_alerts.h"
#include "sample_chat.h"

#include <nlohmann/json.hpp>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>

using namespace ql::test;

namespace {

// Flushes after the newline because stdout is fully buffered when it goes to a pipe or file: a
// script waiting for "Listening on" would otherwise see nothing while the server runs.
void printLine(const QByteArray& line, FILE* stream = stdout)
{
    std::fputs(line.constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// Writes each request to the journal when it arrives and each answer when it goes out, with their times.
void journalRequests(FakeApiServer& server, QFile& journal, const QByteArray& service)
{
    // The handlers hold `journal` by reference and `service` by copy, so the file must outlive the
    // server, while the name passed in may be a temporary.
    QObject::connect(&server, &FakeApiServer::requestReceived, &server, [&journal, service](const RecordedRequest& request) {
        journal.write(journalLine(request, service) + '\n');
        // Flushed line by line, so a reader can follow the file during the run and a killed
        // process leaves the lines written so far.
        journal.flush();
    });
    QObject::connect(
        &server, &FakeApiServer::requestAnswered, &server, [&journal, service](const RecordedRequest& request, int status) {
            // A steady clock does not jump when the system time is set, so differences between
            // journal times stay meaningful. The number counts from the clock's own epoch and is
            // not a date.
            const qint64 now =
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
            journal.write(journalAnswerLine(request, status, now, service) + '\n');
            journal.flush();
        });
}

// Returns the exit code as well as printing, so main can end with `return fail(...)`. The message
// goes to stderr and stays out of the request log on stdout.
int fail(const QString& message)
{
    printLine("ql-fake-server: " + message.toUtf8(), stderr);
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ql-fake-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A fake member API server on 127.0.0.1 that answers from a JSON list of routes. Its alerts "
                       "remember read and confirm marks, replies and poll answers while it runs. A fake chat server "
                       "answers the secure-chat paths the routes do not script, for the members \"demo\" and "
                       "\"demo2\" (sign-in user name demo2); POST /fake-control/incident-chats with {incidentId, "
                       "title, members, messages: [{from, text}]} opens an incident chat, POST /fake-control/chat-pushes with "
                       "{contextString, from} publishes a chat push from that member (tools/fake_server/README.md)."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port, printed)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("Routes file: a JSON list of {method, path, status, "
                                                       "body} (default: the built-in sample)."),
                                        QStringLiteral("file"));
    const QCommandLineOption hostsOption(QStringLiteral("hosts-out"),
                                         QStringLiteral("Write a hosts file that points every environment "
                                                        "and region, and the chat's publish/subscribe "
                                                        "service (\"pubSub\"), at this server."),
                                         QStringLiteral("file"));
    const QCommandLineOption journalOption(QStringLiteral("journal"),
                                           QStringLiteral("Write every request to this file (0600), one JSON "
                                                          "line each: method, raw target, headers, body."),
                                           QStringLiteral("file"));
    parser.addOptions({portOption, dataOption, hostsOption, journalOption});
    // process() ends the program itself for --help and for unknown options, so the code below sees
    // a command line that parsed.
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // toUInt clears portOk for text and for negative numbers. The upper bound protects the cast to
    // quint16 further down: 65536 would wrap to 0 and quietly mean "any free port".
    if (!portOk || port > 65535)
        return fail(QStringLiteral("--port takes a number from 0 to 65535"));

    QFile dataFile(parser.isSet(dataOption) ? parser.value(dataOption) : QStringLiteral(":/fake_server/sample_data.json"));
    if (!dataFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(dataFile.fileName()));
    QString error;
    // Names in "bodyFile" are resolved against the folder of the data file, not the working
    // directory. For the built-in sample that folder is inside the Qt resources.
    const QString baseDir =
        parser.isSet(dataOption) ? QFileInfo(dataFile.fileName()).absolutePath() : QStringLiteral(":/fake_server");
    auto routes = parseRouteData(dataFile.readAll(), &error, baseDir);
    if (!routes)
        return fail(QStringLiteral("%1: %2").arg(dataFile.fileName(), error));
    // The built-in sample's alerts keep their times of day but stay recent; a data file is served as written.
    if (!parser.isSet(dataOption))
        moveAlertsToToday(*routes, QDateTime::currentMSecsSinceEpoch());

    // The journal holds whole requests, secrets too: only the owner may read it.
    QFile journal;
    // Without --journal the file stays closed, and the isOpen() tests below then leave the journal
    // handlers unconnected.
    if (parser.isSet(journalOption)) {
        journal.setFileName(parser.value(journalOption));
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // The permissions given to open() apply when it creates the file. setPermissions() also
        // narrows a file that already existed with wider ones, and a failure of either ends the
        // program before any request is written.
        if (!journal.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly) || !journal.setPermissions(ownerOnly))
            return fail(QStringLiteral("cannot write %1").arg(journal.fileName()));
    }

    // Declared after `journal`, so it is destroyed first and its handlers cannot outlive the file
    // they write to.
    FakeApiServer server;
    addRoutes(server, *routes);
    // Runs after addRoutes because it registers some of the same methods and paths again, this
    // time with handlers that keep state. The clock is passed as a function so that each mark gets
    // the time of its own request.
    rememberAlertAnswers(server, *routes, [] { return QDateTime::currentMSecsSinceEpoch(); });
    if (journal.isOpen()) {
        // The empty service name leaves "service" out of these lines, which tells them apart from
        // the "pubSub" lines in the same file.
        journalRequests(server, journal, {});
    }
    QObject::connect(&server, &FakeApiServer::requestReceived, &server,
                     [](const RecordedRequest& request) { printLine(logLine(request)); });
    // start() returns the port, with 0 for failure, so a requested port of 0 still gives a
    // non-zero result when it works.
    if (server.start(quint16(port)) == 0)
        return fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));

    // The chat's publish/subscribe service, on a port of its own, and the chat server over both, which
    // answers every secure-chat path (its control route included) of the routes file.
    FakePubSubService pubSub;
    // Built on references to both servers, so it is declared after them and destroyed before them.
    FakeChatServer chat(server, pubSub);
    addSampleChat(chat);
    if (journal.isOpen()) {
        journalRequests(pubSub, journal, "pubSub");
    }
    QObject::connect(&pubSub, &FakeApiServer::requestReceived, &pubSub,
                     [](const RecordedRequest& request) { printLine("pubSub " + logLine(request)); });
    // Delays every later handshake of the publish/subscribe service: {"ms": N} (0: answered at once).
    server.on("POST", "/fake-control/handshake-delay", Action([&pubSub](const RecordedRequest& request) {
                  // With exceptions off, bad JSON gives a discarded value, which is not an object
                  // and so gets the 400. The tests run from shape to value: {"ms": 250} sets 250
                  // ms, while {"ms": -1}, {"ms": 1.5} and {} are refused and leave the delay as it
                  // was.
                  const auto body = nlohmann::json::parse(request.body.toStdString(), nullptr, false);
                  if (!body.is_object() || !body.contains("ms") || !body.at("ms").is_number_integer()
                      || body.at("ms").get<qint64>() < 0)
                      return Reply::json(400, "{\"error\": \"ms: a whole number of milliseconds\"}");
                  pubSub.setHandshakeDelay(std::chrono::milliseconds(body.at("ms").get<qint64>()));
                  return Reply::json(200, "{}");
              }));
    // Delays every later history request of the publish/subscribe service: {"ms": N} (0: answered at once).
    server.on("POST", "/fake-control/history-delay", Action([&pubSub](const RecordedRequest& request) {
                  // Same checks as for the handshake delay, but the two delays are set
                  // independently: changing one leaves the other alone.
                  const auto body = nlohmann::json::parse(request.body.toStdString(), nullptr, false);
                  if (!body.is_object() || !body.contains("ms") || !body.at("ms").is_number_integer()
                      || body.at("ms").get<qint64>() < 0)
                      return Reply::json(400, "{\"error\": \"ms: a whole number of milliseconds\"}");
                  pubSub.setHistoryDelay(std::chrono::milliseconds(body.at("ms").get<qint64>()));
                  return Reply::json(200, "{}");
              }));
    // Both servers must be started before the hosts file is written, because the origins put into
    // it carry the ports chosen at start.
    if (pubSub.start() == 0)
        return fail(QStringLiteral("cannot listen for the publish/subscribe service"));

    if (parser.isSet(hostsOption)) {
        const QString hostsPath = parser.value(hostsOption);
        if (!ScopedHostsFile::write(hostsPath, server.origin(), server.origin(), pubSub.origin()))
            return fail(QStringLiteral("cannot write %1").arg(hostsPath));
        printLine("Hosts file: " + hostsPath.toUtf8());
    }
    // Printed after everything is set up: whoever waits for this line finds both servers listening
    // and the hosts file, if asked for, complete.
    printLine("Listening on " + server.origin().toUtf8());
    printLine("Publish/subscribe service on " + pubSub.origin().toUtf8());
    return app.exec();
}
