#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace ql::test {

class FakeApiServer;
struct RecordedRequest;

/// One scripted route of the standalone fake server's data file: {method, path, status, body} or, for
/// raw bytes, {method, path, status, bodyBase64, contentType}.
struct RouteEntry {
    QByteArray method;
    QByteArray path;
    int status = 200;
    QByteArray body;        ///< the JSON text of "body", or the bytes of "bodyBase64"; empty when absent
    QByteArray contentType; ///< "application/json" for "body"; "contentType" (else application/octet-stream) for bytes
};

/// Reads a data file: a JSON list of {"method", "path", "status", "body"} objects ("body" is any JSON
/// value and may be left out; "bodyBase64", standard base64 text, instead gives raw bytes, served with
/// "contentType"). Returns nothing and sets `error` when the file is not of that shape.
std::optional<QList<RouteEntry>> parseRouteData(const QByteArray& json, QString* error);

/// Scripts the routes on a server. Entries for the same method and path form one sequence, served in
/// file order with the last one repeating.
void addRoutes(FakeApiServer& server, const QList<RouteEntry>& entries);

/// The request line for the log: method and target, with every query value masked ("?key=***"),
/// since query values can carry keys.
QByteArray logLine(const RecordedRequest& request);

} // namespace ql::test
