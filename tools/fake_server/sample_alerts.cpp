/*
 * Makes scripted alerts behave like stored ones: their times are moved close to the present, and
 * what a client writes to an alert shows up when it is fetched again. moveAlertsToToday rewrites
 * the bodies of the route entries, so it has to run before anything copies them onto a server.
 * rememberAlertAnswers parses each alert once and shares that JSON value between its GET handler
 * and its write handlers. The writes still give their scripted answers in order; the shared alert
 * changes only when such an answer is a success.
 */
#include "sample_alerts.h"

#include "kit/fake_api_server.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <QMap>
#include <QRegularExpression>

namespace ql::test {
namespace {

using Json = nlohmann::ordered_json;

constexpr qint64 dayMs = 24LL * 60 * 60 * 1000;
// The members that moveAlertsToToday shifts, at any depth of a body. A new time member has to be
// added here or it keeps its old date.
constexpr std::array<std::string_view, 7> timeMembers = {
    "createdAt", "readAt", "confirmedAt", "expiredAt", "respondedTime", "incidentCreatedDate", "incidentLastModifiedDate"};

// A prefix test, so lists, single alerts and paths below them are all included.
bool isAlertPath(const QByteArray& path)
{
    return path.startsWith("/api/v2/notifications/messages") || path.startsWith("/api/v2/incidents");
}

// Gives nothing for other content types, empty bodies and bad JSON, so callers can skip those
// entries without an error.
std::optional<Json> jsonBody(const RouteEntry& entry)
{
    if (entry.contentType != "application/json" || entry.body.isEmpty())
        return std::nullopt;
    auto json = Json::parse(entry.body.constBegin(), entry.body.constEnd(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return json;
}

// Null, text and fractional numbers are not times; a "readAt" of null therefore counts as not yet
// set.
bool isTime(const Json& value)
{
    return value.is_number_integer() || value.is_number_unsigned();
}

// Visits every object in a JSON value, the value itself first (JsonValue: Json or const Json).
template<typename JsonValue, typename F>
void forEachObject(JsonValue& value, const F& visit)
{
    // The object is visited before its members, so the walk below sees whatever `visit` changed.
    // Texts, numbers and null end the recursion.
    if (value.is_object())
        visit(value);
    if (value.is_structured()) {
        for (auto& item : value)
            forEachObject(item, visit);
    }
}

// "/api/v2/notifications/messages/<id>" with an optional "/surveys".
const QRegularExpression& alertPathPattern()
{
    // Group 1 is the id, group 2 is set only for a poll path:
    // "/api/v2/notifications/messages/7/surveys" gives "7" and "/surveys". Deeper paths do not
    // match.
    static const QRegularExpression pattern(QStringLiteral("^/api/v2/notifications/messages/([^/?]+)(/surveys)?$"));
    return pattern;
}

// The first value wins when a name is repeated. A missing name gives an empty string, which
// matches no operation in markState.
QString queryValue(const RecordedRequest& request, const QString& name)
{
    for (const auto& [key, value] : request.queryValues()) {
        if (key == name)
            return value;
    }
    return {};
}

Json& stateOf(Json& alert)
{
    // operator[] adds a null member when "state" is missing, and the test below turns that into an
    // object. ordered_json keeps members in a vector, so the returned reference is good only until
    // another member is added to the alert.
    Json& state = alert["state"];
    if (!state.is_object())
        state = Json::object();
    return state;
}

// An operation other than these two changes nothing, though the request still gets its scripted
// answer.
void markState(Json& alert, const RecordedRequest& request, qint64 now)
{
    const QString operation = queryValue(request, QStringLiteral("operation"));
    if (operation == QLatin1String("MARK_AS_READ")) {
        Json& state = stateOf(alert);
        state["read"] = true;
        // The first reading time is kept when an alert is marked as read again, whereas confirming
        // again overwrites "confirmedAt".
        if (!isTime(state["readAt"]))
            state["readAt"] = now;
    } else if (operation == QLatin1String("MARK_AS_CONFIRMED")) {
        Json& state = stateOf(alert);
        state["confirmed"] = true;
        state["confirmedAt"] = now;
    }
}

void addReply(Json& alert, const RecordedRequest& request)
{
    // A body that is not a JSON object adds no reply and raises no error.
    const auto sent = Json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
    if (!sent.is_object())
        return;
    Json reply = Json::object();
    // Missing members get defaults, so a stored reply has the same members whatever the client
    // sent: an empty text, a null location, no images.
    reply["body"] = sent.value("body", Json(""));
    reply["location"] = sent.value("location", Json());
    reply["images"] = sent.value("images", Json::array());
    reply["attachments"] = Json::array();
    reply["audios"] = Json::array();
    Json& replies = alert["replies"];
    if (!replies.is_array())
        replies = Json::array();
    replies.push_back(std::move(reply));
}

void answerPoll(Json& alert, const RecordedRequest& request, qint64 now)
{
    // The option id is stored just as it was sent, number or text, without checking that the poll
    // offers it.
    const auto sent = Json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
    if (!sent.is_object() || !sent.contains("surveyOptionId"))
        return;
    Json result = Json::object();
    result["selectedOption"] = Json::object({{"id", sent["surveyOptionId"]}});
    result["respondedTime"] = now;
    // Replaces the whole list, so a second answer takes the place of the first instead of joining
    // it.
    alert["surveyResults"] = Json::array({std::move(result)});
}

// The bytes and content type of the form part "image" of a multipart body; none when there is no such part.
std::optional<std::pair<QByteArray, QByteArray>> imagePart(const RecordedRequest& request)
{
    const QByteArray type = request.header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return std::nullopt;
    // Skips the 9 characters of "boundary=" and drops later parameters and quotes: boundary="abc";
    // x=y gives abc.
    QByteArray boundary = type.mid(at + 9).split(';').first().trimmed();
    if (boundary.size() > 1 && boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    qsizetype start = request.body.indexOf(delimiter);
    while (start >= 0) {
        start += delimiter.size();
        // "--" right after the delimiter marks the end of the multipart body.
        if (request.body.mid(start, 2) == "--")
            break;
        // The line break before the next delimiter belongs to the delimiter, so it is left out of
        // the part; otherwise the image would end in two extra bytes. A part without a closing
        // delimiter is ignored.
        const qsizetype end = request.body.indexOf("\r\n" + delimiter, start);
        if (end < 0)
            break;
        const QByteArray part = request.body.mid(start, end - start);
        const qsizetype headersEnd = part.indexOf("\r\n\r\n");
        if (headersEnd >= 0) {
            const QByteArray headers = part.left(headersEnd);
            if (headers.contains("name=\"image\"")) {
                QByteArray contentType = "application/octet-stream";
                // Header lines end in "\r\n"; trimmed() removes the "\r" that splitting at "\n"
                // leaves. The name is compared in lower case, while the value keeps its case.
                for (const QByteArray& line : headers.split('\n')) {
                    if (line.trimmed().toLower().startsWith("content-type:"))
                        contentType = line.mid(line.indexOf(':') + 1).trimmed();
                }
                // The 4 skips the blank line "\r\n\r\n" between the headers and the bytes.
                return std::pair(part.mid(headersEnd + 4), contentType);
            }
        }
        // Steps over the line break to the next delimiter, which is where the loop expects `start`
        // to be.
        start = end + 2;
    }
    return std::nullopt;
}

// Serves scripted replies in order, the last one repeating; `onSuccess` sees each request answered
// with a success before its reply goes out.
Action::Handler inOrder(QList<Reply> replies, std::function<void(const RecordedRequest&, const Reply&)> onSuccess)
{
    // Held by shared pointer, so copies of the handler advance one common count.
    auto served = std::make_shared<qsizetype>(0);
    return [replies = std::move(replies), served, onSuccess = std::move(onSuccess)](const RecordedRequest& request) {
        // Three replies are served as 0, 1, 2, 2 and so on. `replies` must not be empty, or the
        // index would be -1; both callers pass at least one.
        const Reply reply = replies.at(std::min(*served, replies.size() - 1));
        ++*served;
        // A scripted failure leaves the state alone: with the answers 500 and then 200, the first
        // attempt changes nothing and the retry does.
        if (reply.status >= 200 && reply.status < 300)
            onSuccess(request, reply);
        return reply;
    };
}

} // namespace

void moveAlertsToToday(QList<RouteEntry>& entries, qint64 nowMs)
{
    std::optional<qint64> newest;
    for (const auto& entry : entries) {
        // The newest alert alone sets the shift. Incidents are moved by the same amount later, so
        // they keep their distance from the alerts.
        if (!entry.path.startsWith("/api/v2/notifications/messages"))
            continue;
        if (const auto body = jsonBody(entry)) {
            forEachObject(*body, [&](const Json& object) {
                if (const auto created = object.find("createdAt"); created != object.end() && isTime(*created))
                    newest = std::max(newest.value_or(created->get<qint64>()), created->get<qint64>());
            });
        }
    }
    // Nothing to do without alerts, or when the newest is less than a day old or lies in the
    // future.
    if (!newest || nowMs - *newest < dayMs)
        return;
    // Integer division drops the part of a day: if the newest alert is 3 days and 5 hours old,
    // everything moves by 3 days and that alert ends up 5 hours old.
    const qint64 shift = (nowMs - *newest) / dayMs * dayMs;
    for (auto& entry : entries) {
        if (!isAlertPath(entry.path))
            continue;
        auto body = jsonBody(entry);
        if (!body)
            continue;
        forEachObject(*body, [&](Json& object) {
            for (const auto member : timeMembers) {
                const auto found = object.find(std::string(member));
                if (found != object.end() && isTime(*found))
                    *found = found->get<qint64>() + shift;
            }
        });
        entry.body = QByteArray::fromStdString(body->dump());
    }
}

void rememberAlertAnswers(FakeApiServer& server, const QList<RouteEntry>& entries, std::function<qint64()> nowMs)
{
    // The alerts by id, as their GET route first answers them.
    QMap<QString, std::shared_ptr<Json>> alerts;
    for (const auto& entry : entries) {
        const auto match = alertPathPattern().match(QString::fromUtf8(entry.path));
        // Takes the first plain 200 answer for each id. Error answers, entries that ask for query
        // values and "/surveys" paths are not the alert itself.
        if (entry.method != "GET" || entry.status != 200 || !entry.query.isEmpty() || !match.hasMatch() || match.hasCaptured(2)
            || alerts.contains(match.captured(1)))
            continue;
        auto body = jsonBody(entry);
        if (body && body->is_object())
            alerts.insert(match.captured(1), std::make_shared<Json>(std::move(*body)));
    }
    for (auto it = alerts.cbegin(); it != alerts.cend(); ++it) {
        // The handler and the write handlers below hold the same Json, and the text is made anew
        // for each request, so a change shows in the next GET.
        server.on("GET", "/api/v2/notifications/messages/" + it.key().toUtf8(), [alert = it.value()](const RecordedRequest&) {
            return Reply::json(200, QByteArray::fromStdString(alert->dump()));
        });
    }

    // The scripted answers of the writes to a held alert, in file order per method and path.
    QMap<QPair<QByteArray, QByteArray>, QList<Reply>> writes;
    for (const auto& entry : entries) {
        const auto match = alertPathPattern().match(QString::fromUtf8(entry.path));
        // Writes to an alert that is not held, or a PATCH on "/surveys", have nothing to update
        // here and are left as scripted elsewhere.
        if ((entry.method != "PATCH" && entry.method != "POST") || !entry.query.isEmpty() || !match.hasMatch()
            || !alerts.contains(match.captured(1)) || (entry.method == "PATCH" && match.hasCaptured(2)))
            continue;
        writes[{entry.method, entry.path}].append(replyOf(entry));
    }
    for (auto it = writes.cbegin(); it != writes.cend(); ++it) {
        const auto& [method, path] = it.key();
        const auto match = alertPathPattern().match(QString::fromUtf8(path));
        const auto alert = alerts.value(match.captured(1));
        const bool poll = match.hasCaptured(2);
        // PATCH changes marks, POST on "/surveys" answers the poll, and any other POST adds a
        // reply. nowMs() is called when the request comes, not when the route is set up.
        server.on(method, path, inOrder(it.value(), [alert, poll, method, nowMs](const RecordedRequest& request, const Reply&) {
                      if (method == "PATCH")
                          markState(*alert, request, nowMs());
                      else if (poll)
                          answerPoll(*alert, request, nowMs());
                      else
                          addReply(*alert, request);
                  }));
    }

    // A photo uploaded with a reply is served under the id the upload answered.
    QList<Reply> uploads;
    for (const auto& entry : entries) {
        if (entry.method == "POST" && entry.path == "/api/v2/resources/images" && entry.query.isEmpty())
            uploads.append(replyOf(entry));
    }
    if (uploads.isEmpty())
        return;
    // The handler is run by this same server, so the pointer is valid whenever it is used.
    FakeApiServer* target = &server;
    server.on(
        "POST", "/api/v2/resources/images", inOrder(uploads, [target](const RecordedRequest& request, const Reply& reply) {
            const auto answer = Json::parse(reply.body.constBegin(), reply.body.constEnd(), nullptr, false);
            const auto image = imagePart(request);
            // An upload without an "image" part, or a scripted answer without a text "id", still
            // gets its reply but makes no photo available.
            if (image && answer.is_object() && answer.contains("id") && answer["id"].is_string()) {
                const QByteArray id = QByteArray::fromStdString(answer["id"].get<std::string>());
                // Added before the upload's answer goes out, so the photo can be fetched as soon
                // as the client learns its id.
                target->on("GET", "/api/v2/resources/images/" + id, Reply {200, image->first, {{"Content-Type", image->second}}});
            }
        }));
}

} // namespace ql::test
