#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace ql::test {

class FakeApiServer;
struct RecordedRequest;
struct Reply;

/// One scripted route of the standalone fake server's data file: {method, path, status, body} or, for
/// raw bytes, {method, path, status, bodyBase64 or bodyFile, contentType}; "query" optionally asks for
/// query values, "form" for values of a form body and "token" for the access token the request carries.
struct RouteEntry {
    QByteArray method;
    QByteArray path;
    QList<QPair<QString, QString>> query; ///< the decoded query values the request must carry
    QList<QPair<QString, QString>> form;  ///< the decoded values its form body must carry
    std::optional<QString> token;         ///< the access token of its "Authorization: token …" header
    int status = 200;
    QByteArray body;        ///< the JSON text of "body", or the bytes of "bodyBase64"; empty when absent
    QByteArray contentType; ///< "application/json" for "body"; "contentType" (else application/octet-stream) for bytes
    int delayMs = 0;        ///< "delayMs": the answer goes out that many milliseconds after the request came
    bool stall = false;     ///< "stall": true: the request is never answered
};

/// Reads a data file: a JSON list of {"method", "path", "status", "body"} objects ("body" is any JSON
/// value and may be left out; "bodyBase64", standard base64 text, or "bodyFile", a file named relative
/// to `baseDir`, instead gives raw bytes, served with "contentType"). "query", an object of texts, makes
/// the route answer only requests that carry those decoded query values; "form", an object of texts,
/// only requests whose form body (application/x-www-form-urlencoded) carries those values; "token", a
/// text, only requests whose "Authorization" header is "token " and that text. "delayMs", a whole number
/// of milliseconds, sends the answer that late; "stall": true never answers (neither with "form" or
/// "token", nor on a path that other entries script with them). Returns nothing and sets
/// `error` when the file is not of that shape or a body file cannot be read.
std::optional<QList<RouteEntry>> parseRouteData(const QByteArray& json, QString* error, const QString& baseDir = {});

/// The scripted answer of one entry: its status, and its body with its content type when it has one.
Reply replyOf(const RouteEntry& entry);

/// Scripts the routes on a server. Entries for the same method, path, query, form and token values form
/// one sequence, served in file order with the last one repeating. Of the sequences of one method, path
/// and query whose form and token values a request carries, the one asking for the most answers; none
/// matching: 404.
void addRoutes(FakeApiServer& server, const QList<RouteEntry>& entries);

/// The request line for the log: method and target, with every query value masked ("?key=***"),
/// since query values can carry keys.
QByteArray logLine(const RecordedRequest& request);

/// The journal line of a request: one JSON object {"method", "target" (the raw request target),
/// "headers" (a list of [name, value] in the order sent), "body" (text; or "bodyBase64" when the body is
/// not UTF-8), "seq" (its place in the server's arrival order), "receivedNs" (monotonic clock)}, and
/// "service" when given, without a line break. Nothing is masked: the journal is test data.
QByteArray journalLine(const RecordedRequest& request, const QByteArray& service = {});
/// The journal line of an answer: {"answered" (the request's "seq"), "target", "status", "answeredNs"}, and
/// "service" when given.
QByteArray journalAnswerLine(const RecordedRequest& request, int status, qint64 answeredNs, const QByteArray& service = {});

} // namespace ql::test
