#pragma once

#include "kit/patience.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QTcpSocket;

namespace ql::test {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

/// One request exactly as the fake server received it. Only `path` is decoded; everything else keeps
/// the bytes the client sent (percent-encodings, "+" and header names untouched).
struct RecordedRequest {
    QByteArray method;
    QByteArray rawTarget; ///< the request target of the request line: "/a%2Fb?x=1"
    QByteArray rawPath;   ///< the target up to "?"
    QByteArray rawQuery;  ///< the target after "?", without it
    bool hasQuery = false;
    QString path;       ///< rawPath percent-decoded as UTF-8
    HeaderList headers; ///< in the order sent, names as sent
    QByteArray body;
    qint64 receivedNs = 0; ///< when the whole request had arrived (monotonic clock, ns)
    quint64 sequence = 0;  ///< the request's place in its server's arrival order, from 1

    /// The query's values decoded as a form ("+" is a space), in order; empty when it cannot be decoded.
    QList<QPair<QString, QString>> queryValues() const;
    /// The first value of a header, the name compared without case; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
};

/// A scripted answer. Content-Length is added from the body; `reason` replaces the standard status text.
struct Reply {
    explicit Reply(int status = 200, QByteArray body = {}, HeaderList headers = {}, QByteArray reason = {})
        : status(status), body(std::move(body)), headers(std::move(headers)), reason(std::move(reason))
    {
    }

    int status = 200;
    QByteArray body;
    HeaderList headers;
    QByteArray reason;

    /// A reply with "Content-Type: application/json".
    static Reply json(int status, QByteArray body);
};

/// What a route does with one request: answer with a reply, ask a handler for one, answer with a reply
/// after a delay, hold the answer for the test to give later (see HeldReply), stall (never answer), trickle
/// (announce a huge body and send one byte of it per tick, for as long as the client listens), cut (announce
/// a reply's whole length, send only part of its body, then close), or close the connection unanswered.
class Action {
public:
    using Handler = std::function<Reply(const RecordedRequest&)>;

    Action(Reply reply); // NOLINT(google-explicit-constructor): routes read better with plain replies
    template<typename F>
    requires std::is_invocable_r_v<Reply, F, const RecordedRequest&> Action(F handler) // NOLINT(google-explicit-constructor)
        : m_kind(Kind::Handler), m_handler(std::move(handler))
    {
    }

    static Action hold();
    /// Answers with `reply` once `delay` has passed (a connection gone by then gets nothing).
    static Action later(Reply reply, std::chrono::milliseconds delay);
    static Action stall();
    static Action close();
    /// 200 announcing a body of `length` bytes (none: chunked, without a length), then one body byte
    /// every `every`.
    static Action trickle(std::chrono::milliseconds every, std::optional<qint64> length = qint64(2147483648));
    /// The status and headers of `reply` with the Content-Length of its whole body, then its first `sent`
    /// body bytes, then the connection is closed.
    static Action cut(Reply reply, qint64 sent);

private:
    friend class FakeApiServer;
    enum class Kind { Reply, Handler, Later, Hold, Stall, Trickle, Cut, Close };
    explicit Action(Kind kind) : m_kind(kind) {}

    Kind m_kind = Kind::Reply;
    Reply m_reply;
    Handler m_handler;
    std::chrono::milliseconds m_delay {0};
    std::chrono::milliseconds m_every {0};
    std::optional<qint64> m_length;
    qint64 m_sent = 0;
};

/// A request whose answer a route held back: the test answers it when it chooses, for example to
/// keep two requests in flight at once. Safe to use after the client or the server went away.
class HeldReply {
public:
    /// `answered` (optional) hears the status of the answer when it is sent.
    HeldReply(RecordedRequest request, QTcpSocket* socket, std::function<void(const RecordedRequest&, int)> answered = {});

    const RecordedRequest& request() const { return m_request; }
    /// Not answered yet and the client still connected.
    bool isWaiting() const;
    /// Sends the answer; false when it was answered already or the connection is gone.
    bool reply(const Reply& reply);
    bool reply(int status, const QByteArray& body) { return reply(Reply {status, body}); }
    /// Closes the connection without an answer.
    void close();

private:
    RecordedRequest m_request;
    QPointer<QTcpSocket> m_socket;
    std::function<void(const RecordedRequest&, int)> m_answered;
    bool m_done = false;
};

/// Query values a route asks of a request: each name must be present with exactly that decoded value.
using QueryValues = QList<QPair<QString, QString>>;

/// A scriptable member-API server for tests on 127.0.0.1: routes answer from scripts, every request is
/// recorded exactly, unmatched requests get 404 (and are recorded too). A route may also ask for query
/// values; of the routes that match, the one asking for the most values answers.
///
///     FakeApiServer server;
///     server.start();
///     server.on("GET", "/api/v2/contacts/me", Reply::json(200, body));
///     server.on("GET", "/api/v2/incidents/7", {Reply{401}, Reply::json(200, body)});
///     server.on("POST", "/api/v2/slow", Action::hold());
class FakeApiServer : public QAbstractHttpServer {
    Q_OBJECT

public:
    /// Routes match the percent-decoded path by default, or the path exactly as sent, or (Prefix) every
    /// decoded path that starts with the route's path. A route of a whole path beats a prefix route that
    /// asks for as many query values.
    enum class PathMatch { Decoded, Raw, Prefix };

    explicit FakeApiServer(QObject* parent = nullptr);
    ~FakeApiServer() override;

    /// Listens on 127.0.0.1 (never another address); returns the port, or 0 when listening failed.
    quint16 start(quint16 port = 0);
    quint16 port() const { return m_port; }
    /// "http://127.0.0.1:<port>"
    QString origin() const;
    /// Stops listening: new connections are refused (the port stays remembered).
    void stop();

    /// Scripts a route (replacing an earlier script of the same method, path, match and query values).
    /// A sequence is served in order and its last action repeats.
    void on(const QByteArray& method, const QByteArray& path, Action action, PathMatch match = PathMatch::Decoded,
            const QueryValues& query = {});
    void on(const QByteArray& method, const QByteArray& path, QList<Action> sequence, PathMatch match = PathMatch::Decoded,
            const QueryValues& query = {});

    const QList<RecordedRequest>& requests() const { return m_requests; }
    /// Processes events until at least `count` requests were recorded; false when the time ran out.
    bool waitForRequests(int count, int timeoutMs = patienceMs());
    /// Forgets the recorded requests; routes stay.
    void clear();

    /// Held requests still waiting for their answer, in arrival order.
    QList<std::shared_ptr<HeldReply>> heldReplies() const;

signals:
    void requestReceived(const ql::test::RecordedRequest& request);
    /// An answer of `status` went out for `request` (held and unrouted answers too); not for requests that
    /// stall or whose connection is closed unanswered.
    void requestAnswered(const ql::test::RecordedRequest& request, int status);

protected:
    /// A request no scripted route matched: answers it now or later through `pending` and returns true,
    /// or returns false to let it have 404. Scripted routes always go first.
    virtual bool answerUnrouted(const std::shared_ptr<HeldReply>& pending) { return false; }

    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Route {
        QByteArray method;
        QByteArray path;
        PathMatch match;
        QueryValues query;
        QList<Action> actions;
        qsizetype next = 0;
    };

    std::optional<Action> nextAction(const RecordedRequest& request);
    std::shared_ptr<HeldReply> heldReply(const RecordedRequest& request, QTcpSocket* socket);
    void answer(QTcpSocket* socket, const RecordedRequest& request, const Reply& reply);

    quint16 m_port = 0;
    QList<Route> m_routes;
    QList<RecordedRequest> m_requests;
    QList<std::shared_ptr<HeldReply>> m_held;
    quint64 m_sequence = 0;
};

} // namespace ql::test

Q_DECLARE_METATYPE(ql::test::RecordedRequest)
