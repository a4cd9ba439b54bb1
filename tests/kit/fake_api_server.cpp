/*
 * Serves scripted HTTP replies on the loopback address and records each request as it came over
 * the wire. A connection enters through TapTcpServer, whose sockets keep a copy of the incoming
 * bytes; once the HTTP parser has a whole request, handleRequest() records it, picks an Action
 * from the routes set with on(), and carries it out on the socket. Actions range from a normal
 * reply to delayed, held, cut or endless ones, so that a client's timeouts and error paths can be
 * exercised. Replies still owed live in HeldReply objects, which check that the connection is open
 * before writing. Everything depends on a running event loop.
 */
#include "kit/fake_api_server.h"

#include "kernel/errors.h"
#include "kernel/net/percent_encoding.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

namespace ql::test {
namespace {

// QHttpServerRequest only offers the target as a QUrl, which decodes "%41" and "%7e" and upper-cases
// "%2b": the request line is therefore taken from the socket's own bytes. Each socket keeps what it
// received since its last complete request; a tap peeks at every chunk before the HTTP parser reads it.
// After a request the parser pushes unread bytes (a pipelined request) back and signals them again, so
// the buffer starts afresh with each request.
class TapSocket : public QTcpSocket {
public:
    using QTcpSocket::QTcpSocket;
    // record() parses these bytes and then empties them, whether or not the parse succeeded.
    QByteArray received;
};

// The stock QTcpServer would create plain sockets; this one hands out TapSocket objects, which
// record() looks for with a dynamic_cast.
class TapTcpServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // Owned by the server, so it is destroyed with it at the latest.
        auto* socket = new TapSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Connected before the HTTP server's own slot, so it sees each chunk first.
        connect(socket, &QIODevice::readyRead, socket, [socket] { socket->received += socket->peek(socket->bytesAvailable()); });
        // Queues the socket for the HTTP server to collect; an override of incomingConnection()
        // has to do this itself or the connection is never served.
        addPendingConnection(socket);
    }
};

// The enum's key in capitals, so Get becomes "GET" and can be compared with the method in the
// request line.
QByteArray methodName(const QHttpServerRequest& request)
{
    const auto meta = QMetaEnum::fromType<QHttpServerRequest::Method>();
    return QByteArray(meta.valueToKey(int(request.method()))).toUpper();
}

// Request line and header lines of the raw bytes; false when they do not hold a whole header block.
bool parseHead(const QByteArray& raw, RecordedRequest& out)
{
    // An empty line ends the header block. Without it the bytes hold only part of a request.
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    // Splitting at '\n' leaves a '\r' on each line but the last, whose line end was cut off with
    // the empty line; so the loop below removes it only where it is present.
    const QList<QByteArray> lines = raw.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // Method, target and version, as in "GET /a?b=1 HTTP/1.1".
    if (requestLine.size() != 3)
        return false;
    out.method = requestLine[0];
    out.rawTarget = requestLine[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        // Refuses a line with no colon (-1) and one with an empty name (0). The fields filled so
        // far stay in `out`, so the caller must discard it after false.
        if (colon <= 0)
            return false;
        out.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    return true;
}

// Derives the other target fields from rawTarget: "/a%2Fb?x=1" gives rawPath "/a%2Fb", rawQuery
// "x=1" and path "/a/b". hasQuery tells "/a?" from "/a", since rawQuery is empty for both.
void splitTarget(RecordedRequest& out)
{
    const qsizetype question = out.rawTarget.indexOf('?');
    out.hasQuery = question >= 0;
    out.rawPath = out.hasQuery ? out.rawTarget.left(question) : out.rawTarget;
    out.rawQuery = out.hasQuery ? out.rawTarget.mid(question + 1) : QByteArray();
    out.path = QString::fromUtf8(QByteArray::fromPercentEncoding(out.rawPath));
}

// Prefers the bytes from the tap, but only when their method agrees with the one the HTTP parser
// found, as a check that they belong to this request.
RecordedRequest record(const QHttpServerRequest& request, QTcpSocket* socket)
{
    RecordedRequest out;
    auto* tap = dynamic_cast<TapSocket*>(socket);
    const bool parsed = tap && parseHead(tap->received, out) && out.method == methodName(request);
    // Emptied even after a failed parse; leftover bytes would stand in front of the next request
    // on the same connection and spoil its head too.
    if (tap)
        tap->received.clear();
    if (!parsed) {
        qWarning("FakeApiServer: the raw request line was not available; recording the parsed one");
        // Drops what a failed parseHead() may have filled in before the parsed values are put in.
        out = RecordedRequest();
        out.method = methodName(request);
        // Leaves path and query, the form a request line has, though the percent encoding may
        // differ from what the client sent.
        out.rawTarget = request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
        out.headers = request.headers();
    }
    splitTarget(out);
    out.body = request.body();
    return out;
}

// Empty for a status not listed; writeReply() then ends the status line after the number.
QByteArray standardReason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 418:
        return "I'm a teapot";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return {};
    }
}

// A negative `sent` writes the whole body. Otherwise only that many bytes go out, while
// Content-Length still states the full size: with a body of 10 bytes and `sent` 4, the client is
// promised 10 and receives 4.
void writeReply(QTcpSocket* socket, const Reply& reply, qint64 sent = -1)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status);
    const QByteArray reason = reply.reason.isEmpty() ? standardReason(reply.status) : reply.reason;
    if (!reason.isEmpty())
        out += ' ' + reason;
    out += "\r\n";
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    out += sent < 0 ? reply.body : reply.body.left(sent);
    socket->write(out);
}

// From the steady clock, so changes to the system time do not disturb it. Its starting point is
// arbitrary: only differences between two values mean anything.
qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The QPointer turns null when the socket is deleted, so it is tested before the state is read.
bool isOpen(const QPointer<QTcpSocket>& socket)
{
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

} // namespace

// The first header of that name, in any case. A missing header and one with an empty value look
// the same here; hasHeader() tells them apart.
QByteArray RecordedRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// The decoded pairs in the order sent, repeated names included. If the query cannot be decoded the
// result is empty, without the pairs read before the fault, and routes that ask for query values
// then do not match.
QList<QPair<QString, QString>> RecordedRequest::queryValues() const
{
    QList<QPair<QString, QString>> values;
    try {
        for (const auto& [name, value] : net::decodeForm(rawQuery))
            values.append({name, value});
    } catch (const Exception&) {
        return {};
    }
    return values;
}

bool RecordedRequest::hasHeader(QByteArrayView name) const
{
    for (const auto& header : headers) {
        if (name.compare(header.first, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Reply Reply::json(int status, QByteArray body)
{
    return Reply {status, std::move(body), {{"Content-Type", "application/json"}}};
}

Action::Action(Reply reply) : m_kind(Kind::Reply), m_reply(std::move(reply)) {}

// The request waits among heldReplies() until the test answers or closes it.
Action Action::hold()
{
    return Action(Kind::Hold);
}

Action Action::later(Reply reply, std::chrono::milliseconds delay)
{
    Action action(Kind::Later);
    action.m_reply = std::move(reply);
    action.m_delay = delay;
    return action;
}

// The connection stays open with nothing written. Unlike hold(), it leaves no HeldReply behind
// through which the test could answer.
Action Action::stall()
{
    return Action(Kind::Stall);
}

Action Action::close()
{
    return Action(Kind::Close);
}

// `sent` counts bytes of the body; status line and headers go out in full. With 0 the client gets
// the head alone.
Action Action::cut(Reply reply, qint64 sent)
{
    Action action(Kind::Cut);
    action.m_reply = std::move(reply);
    action.m_sent = sent;
    return action;
}

// With a length the reply announces that Content-Length; without one it is chunked and has no
// announced end.
Action Action::trickle(std::chrono::milliseconds every, std::optional<qint64> length)
{
    Action action(Kind::Trickle);
    action.m_every = every;
    action.m_length = length;
    return action;
}

HeldReply::HeldReply(RecordedRequest request, QTcpSocket* socket, std::function<void(const RecordedRequest&, int)> answered)
    : m_request(std::move(request)), m_socket(socket), m_answered(std::move(answered))
{
}

bool HeldReply::isWaiting() const
{
    return !m_done && isOpen(m_socket);
}

// Answers at most once. False means that nothing was written, because it was answered or closed
// before or the client has gone. The reply is marked done before the callback runs, so a second
// call from inside the callback is refused.
bool HeldReply::reply(const Reply& reply)
{
    if (!isWaiting())
        return false;
    m_done = true;
    writeReply(m_socket, reply);
    if (m_answered)
        m_answered(m_request, reply.status);
    return true;
}

// Counts as done but not as answered: the callback is not run, so requestAnswered is not emitted.
void HeldReply::close()
{
    m_done = true;
    if (isOpen(m_socket))
        m_socket->disconnectFromHost();
}

FakeApiServer::FakeApiServer(QObject* parent) : QAbstractHttpServer(parent) {}

FakeApiServer::~FakeApiServer() = default;

// With port 0 the system picks a free one, which is read back into m_port for origin(). Returns 0
// when listening fails. The server has to listen before bind() takes it.
quint16 FakeApiServer::start(quint16 port)
{
    auto* server = new TapTcpServer(this);
    if (!server->listen(QHostAddress::LocalHost, port)) {
        qWarning("FakeApiServer: cannot listen on 127.0.0.1:%u: %s", unsigned(port), qPrintable(server->errorString()));
        delete server;
        return 0;
    }
    bind(server);
    m_port = server->serverPort();
    return m_port;
}

// Only ends the listening: connections already open stay, and origin() still gives the old
// address.
void FakeApiServer::stop()
{
    for (QTcpServer* server : findChildren<QTcpServer*>())
        server->close();
}

QString FakeApiServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void FakeApiServer::on(const QByteArray& method, const QByteArray& path, Action action, PathMatch match, const QueryValues& query)
{
    on(method, path, QList<Action> {std::move(action)}, match, query);
}

// Method, path, match and query together identify a route. Setting the same four again replaces
// its actions and starts the sequence over; an empty sequence removes the route.
void FakeApiServer::on(const QByteArray& method, const QByteArray& path, QList<Action> sequence, PathMatch match,
                       const QueryValues& query)
{
    for (qsizetype i = 0; i < m_routes.size(); ++i) {
        Route& route = m_routes[i];
        if (route.method == method && route.path == path && route.match == match && route.query == query) {
            if (sequence.isEmpty()) {
                m_routes.removeAt(i);
            } else {
                route.actions = std::move(sequence);
                route.next = 0;
            }
            return;
        }
    }
    if (!sequence.isEmpty())
        m_routes.append(Route {method, path, match, query, std::move(sequence), 0});
}

// Runs the event loop while it waits, which is what lets requests to a server on this thread
// arrive. The count includes requests recorded since the last clear(), not just those that come
// during the wait.
bool FakeApiServer::waitForRequests(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_requests.size() >= count; }, timeoutMs);
}

// Routes, held replies and the sequence counter are kept, so later requests go on with higher
// numbers.
void FakeApiServer::clear()
{
    m_requests.clear();
}

QList<std::shared_ptr<HeldReply>> FakeApiServer::heldReplies() const
{
    QList<std::shared_ptr<HeldReply>> waiting;
    for (const auto& held : m_held) {
        if (held->isWaiting())
            waiting.append(held);
    }
    return waiting;
}

// Picks the most specific matching route and steps its sequence on. The action is returned as a
// copy, so it remains valid if a slot changes the routes before it is carried out.
std::optional<Action> FakeApiServer::nextAction(const RecordedRequest& request)
{
    const QByteArray decoded = request.path.toUtf8();
    const QList<QPair<QString, QString>> values = request.queryValues();
    Route* best = nullptr;
    for (Route& route : m_routes) {
        // A raw route sees "/a%2Fb" as sent; the other kinds see "/a/b".
        const QByteArray& path = route.match == PathMatch::Raw ? request.rawPath : decoded;
        const bool pathMatches = route.match == PathMatch::Prefix ? path.startsWith(route.path) : route.path == path;
        if (route.method != request.method || !pathMatches)
            continue;
        // Each wanted pair must be present, and extra ones in the request are ignored. A route
        // without query values therefore matches any query.
        const bool queryMatches =
            std::all_of(route.query.cbegin(), route.query.cend(), [&](const auto& wanted) { return values.contains(wanted); });
        if (!queryMatches)
            continue;
        // More query values win first; on a tie a whole path beats a prefix; after that the route
        // added first stays. So for "/a?x=1" a prefix route asking for x=1 beats an exact "/a"
        // that asks for nothing.
        const bool better =
            !best || route.query.size() > best->query.size()
            || (route.query.size() == best->query.size() && best->match == PathMatch::Prefix && route.match != PathMatch::Prefix);
        if (better)
            best = &route;
    }
    if (!best)
        return std::nullopt;
    Action action = best->actions.at(best->next);
    // The last action repeats: a sequence of 503 and 200 answers 503, 200, 200 and so on.
    if (best->next < best->actions.size() - 1)
        ++best->next;
    return action;
}

std::shared_ptr<HeldReply> FakeApiServer::heldReply(const RecordedRequest& request, QTcpSocket* socket)
{
    // The test may keep a HeldReply longer than the server lives, so the callback holds a guarded
    // pointer and emits only while the server exists.
    return std::make_shared<HeldReply>(request, socket, [server = QPointer(this)](const RecordedRequest& held, int status) {
        if (server)
            emit server->requestAnswered(held, status);
    });
}

void FakeApiServer::answer(QTcpSocket* socket, const RecordedRequest& request, const Reply& reply)
{
    writeReply(socket, reply);
    emit requestAnswered(request, reply.status);
}

// The request is stored and its action chosen before requestReceived is emitted. A slot that calls
// on() thus changes the answers to later requests, not to this one.
bool FakeApiServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    RecordedRequest recorded = record(request, socket);
    recorded.receivedNs = monotonicNs();
    recorded.sequence = ++m_sequence;
    m_requests.append(recorded);
    const std::optional<Action> routed = nextAction(recorded);
    emit requestReceived(recorded);
    if (!routed) {
        auto pending = heldReply(recorded, socket);
        // A true result means the override has taken the reply over and may give it later through
        // the shared pointer; with false the request gets 404.
        if (!answerUnrouted(pending))
            pending->reply(Reply {404});
        return true;
    }
    const Action& action = *routed;

    switch (action.m_kind) {
    case Action::Kind::Reply:
        answer(socket, recorded, action.m_reply);
        break;
    case Action::Kind::Handler:
        answer(socket, recorded, action.m_handler(recorded));
        break;
    case Action::Kind::Later: {
        const std::shared_ptr<HeldReply> pending = heldReply(recorded, socket);
        // The server is the timer's context, so nothing fires after it is destroyed. If the client
        // has given up by then, reply() writes nothing.
        QTimer::singleShot(action.m_delay, this, [pending, reply = action.m_reply] { pending->reply(reply); });
        break;
    }
    case Action::Kind::Hold:
        // Drops the entries already answered or disconnected, so the list does not grow over a
        // long test.
        m_held.removeIf([](const auto& held) { return !held->isWaiting(); });
        m_held.append(heldReply(recorded, socket));
        break;
    case Action::Kind::Stall:
        break;
    case Action::Kind::Trickle: {
        const bool chunked = !action.m_length;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                      + (chunked ? "Transfer-Encoding: chunked"_ba : "Content-Length: " + QByteArray::number(*action.m_length))
                      + "\r\n\r\n");
        // A child of the socket, so the ticking ends when the socket is deleted.
        auto* timer = new QTimer(socket);
        // Each tick sends one space, as a chunk of size 1 when chunked. JSON allows blanks before
        // a value, so the client sees a reply that is alive but never gets to its content.
        connect(timer, &QTimer::timeout, socket, [socket, chunked] {
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write(chunked ? "1\r\n \r\n" : " ");
        });
        timer->start(action.m_every);
        break;
    }
    case Action::Kind::Cut:
        writeReply(socket, action.m_reply, action.m_sent);
        // Closes only after the bytes already written have been sent, so the client receives the
        // partial body and then the end of the connection.
        socket->disconnectFromHost();
        break;
    case Action::Kind::Close:
        socket->disconnectFromHost();
        break;
    }
    return true;
}

// Required by the base class, which calls it when handleRequest() returns false.
void FakeApiServer::missingHandler(const QHttpServerRequest&, QTcpSocket*)
{
    // handleRequest answers every request (404 when no route matches).
}

} // namespace ql::test
