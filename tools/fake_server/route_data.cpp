/*
 * Turns a JSON list of routes into RouteEntry records, scripts them on a fake server, and formats
 * requests and answers for the log and the journal. parseRouteData checks the entries in file
 * order and gives up at the first bad one. addRoutes then groups entries by method, path and
 * query, and within such a group by form and token values. A group without form or token becomes a
 * fixed list of actions; any other gets a handler that picks the best fit for each request. That
 * handler keeps its place in each run of replies in shared state that outlives addRoutes.
 */
#include "route_data.h"

#include "kernel/errors.h"
#include "kernel/net/percent_encoding.h"
#include "kit/fake_api_server.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringDecoder>

namespace ql::test {
namespace {

// Accepts nothing but the letters A to Z: "GET" passes, while "get", "M-SEARCH" and the empty text
// fail.
bool isMethod(const std::string& text)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < 'A' || c > 'Z')
            return false;
    }
    return true;
}

// The index counts from 0, so a fault in the third entry of the file is reported as "route 2".
QString entryError(std::size_t index, const char* what)
{
    return QStringLiteral("route %1: %2").arg(index).arg(QLatin1String(what));
}

} // namespace

// The result is all or nothing: one bad entry discards those already read. `error` is written on
// failure without a null test, so callers must pass a valid pointer; on success it is left
// untouched.
std::optional<QList<RouteEntry>> parseRouteData(const QByteArray& json, QString* error, const QString& baseDir)
{
    // ordered_json keeps members in file order, so a "body" is served with its members as written.
    // Parsing without exceptions turns bad JSON into a discarded value.
    const auto root = nlohmann::ordered_json::parse(json.constBegin(), json.constEnd(), nullptr, false);
    if (root.is_discarded() || !root.is_array()) {
        *error = QStringLiteral("the data is not a JSON list");
        return std::nullopt;
    }
    QList<RouteEntry> entries;
    for (std::size_t i = 0; i < root.size(); ++i) {
        const auto& item = root[i];
        if (!item.is_object()) {
            *error = entryError(i, "not an object");
            return std::nullopt;
        }
        const auto method = item.find("method");
        // The type is tested before get(), which throws on a value of another type. The checks on
        // "path" and "status" below follow the same order.
        if (method == item.end() || !method->is_string() || !isMethod(method->get<std::string>())) {
            *error = entryError(i, "\"method\" must be an upper-case HTTP method");
            return std::nullopt;
        }
        const auto path = item.find("path");
        if (path == item.end() || !path->is_string() || !path->get<std::string>().starts_with('/')) {
            *error = entryError(i, "\"path\" must be a text that starts with \"/\"");
            return std::nullopt;
        }
        const auto status = item.find("status");
        if (status == item.end() || !status->is_number_integer() || status->get<int>() < 100 || status->get<int>() > 599) {
            *error = entryError(i, "\"status\" must be an integer from 100 to 599");
            return std::nullopt;
        }
        RouteEntry entry;
        entry.method = QByteArray::fromStdString(method->get<std::string>());
        entry.path = QByteArray::fromStdString(path->get<std::string>());
        entry.status = status->get<int>();
        // The value is served as compact JSON text, whatever its type. Even "body": null and
        // "body": "" give a non-empty text (null, and two quote marks), so they are sent with a
        // content type, unlike an entry that leaves "body" out.
        if (const auto body = item.find("body"); body != item.end()) {
            entry.body = QByteArray::fromStdString(body->dump());
            entry.contentType = "application/json";
        }
        const auto type = item.find("contentType");
        // Call this only after checking that "contentType" is absent or a text, since get() throws
        // on anything else. Both callers below do so first.
        const auto rawContentType = [&] {
            return type == item.end() ? QByteArray("application/octet-stream")
                                      : QByteArray::fromStdString(type->get<std::string>());
        };
        if (const auto bytes = item.find("bodyBase64"); bytes != item.end()) {
            // Qt skips characters outside the base64 alphabet by default. The abort flag makes
            // them a failure, so a typing error in the file is reported and does not serve
            // different bytes.
            const auto decoded = bytes->is_string()
                                     ? QByteArray::fromBase64Encoding(QByteArray::fromStdString(bytes->get<std::string>()),
                                                                      QByteArray::AbortOnBase64DecodingErrors)
                                     : QByteArray::FromBase64Result {};
            if (!decoded || item.contains("body") || item.contains("bodyFile") || (type != item.end() && !type->is_string())) {
                *error = entryError(i, "\"bodyBase64\" must be base64 text, without \"body\", and \"contentType\" a text");
                return std::nullopt;
            }
            entry.body = *decoded;
            entry.contentType = rawContentType();
        }
        if (const auto file = item.find("bodyFile"); file != item.end()) {
            // A "bodyFile" next to "bodyBase64" was already refused above, so only "body" still
            // has to be ruled out here.
            if (!file->is_string() || file->get<std::string>().empty() || item.contains("body")
                || (type != item.end() && !type->is_string())) {
                *error = entryError(i, "\"bodyFile\" must be a file name, without \"body\", and \"contentType\" a text");
                return std::nullopt;
            }
            // QDir::filePath joins a relative name to baseDir and returns an absolute one as it
            // is: "a.png" with baseDir "/srv/data" opens "/srv/data/a.png".
            QFile bodyFile(QDir(baseDir).filePath(QString::fromStdString(file->get<std::string>())));
            if (!bodyFile.open(QIODevice::ReadOnly)) {
                *error = QStringLiteral("route %1: cannot read %2").arg(i).arg(bodyFile.fileName());
                return std::nullopt;
            }
            // Read once, at parse time: a later change to the file does not show until the server
            // is started again.
            entry.body = bodyFile.readAll();
            entry.contentType = rawContentType();
        }
        // Both members have the same shape, so one loop fills either list. `key` is a plain C
        // string; the messages compare it through std::string because == on the pointers would
        // compare addresses.
        for (const auto& [key, values] : {std::pair {"query", &entry.query}, std::pair {"form", &entry.form}}) {
            const auto object = item.find(key);
            if (object == item.end())
                continue;
            if (!object->is_object()) {
                *error = entryError(i, key == std::string("query") ? "\"query\" must be an object of texts"
                                                                   : "\"form\" must be an object of texts");
                return std::nullopt;
            }
            for (const auto& [name, value] : object->items()) {
                if (!value.is_string()) {
                    *error = entryError(i, key == std::string("query") ? "\"query\" must be an object of texts"
                                                                       : "\"form\" must be an object of texts");
                    return std::nullopt;
                }
                values->append({QString::fromStdString(name), QString::fromStdString(value.get<std::string>())});
            }
        }
        // An empty token is refused rather than taken as "no token": leaving the member out is the
        // way to accept requests with any authorization.
        if (const auto token = item.find("token"); token != item.end()) {
            if (!token->is_string() || token->get<std::string>().empty()) {
                *error = entryError(i, "\"token\" must be a text");
                return std::nullopt;
            }
            entry.token = QString::fromStdString(token->get<std::string>());
        }
        if (const auto delay = item.find("delayMs"); delay != item.end()) {
            // The range is checked on the wide type before the cast to int below; the limit of
            // 3,600,000 fits an int easily.
            if (!delay->is_number_integer() || delay->get<long long>() < 0 || delay->get<long long>() > 3'600'000) {
                *error = entryError(i, "\"delayMs\" must be a whole number of milliseconds up to an hour");
                return std::nullopt;
            }
            entry.delayMs = int(delay->get<long long>());
        }
        if (const auto stall = item.find("stall"); stall != item.end()) {
            if (!stall->is_boolean()) {
                *error = entryError(i, "\"stall\" must be true or false");
                return std::nullopt;
            }
            entry.stall = stall->get<bool>();
        }
        // Entries with form or token values are answered by a handler in addRoutes that returns a
        // plain Reply, which has no way to wait or stay silent, so the combination is refused
        // here.
        if ((entry.delayMs > 0 || entry.stall) && (!entry.form.isEmpty() || entry.token)) {
            *error = entryError(i, "\"delayMs\" and \"stall\" cannot go with \"form\" or \"token\"");
            return std::nullopt;
        }
        entries.append(entry);
    }
    return entries;
}

// The body decides whether a content type is sent: an empty "bodyFile" gives just the status, even
// if the entry names a "contentType".
Reply replyOf(const RouteEntry& entry)
{
    return entry.body.isEmpty() ? Reply {entry.status} : Reply {entry.status, entry.body, {{"Content-Type", entry.contentType}}};
}

namespace {

// The entries of one method, path and query that differ by their form or token values.
struct RouteVariant {
    QList<QPair<QString, QString>> form;
    std::optional<QString> token;
    QList<Reply> replies;
    // Runs parallel to `replies`, index for index. The pointers lead into the list given to
    // addRoutes and are followed only while it runs; the request handler, which lives longer, must
    // not use them.
    QList<const RouteEntry*> entries;
    // Index of the reply to serve next. It stops at the last one, which therefore repeats.
    qsizetype next = 0;

    bool matches(const RecordedRequest& request) const
    {
        // The whole header value must be equal, including the lower-case "token " in front: for
        // the token abc, "Token abc" does not match.
        if (token && request.header("Authorization") != "token " + token->toUtf8())
            return false;
        // Without wanted form values the body is not decoded at all, so a variant that asks just
        // for a token also matches requests with JSON or binary bodies.
        if (form.isEmpty())
            return true;
        QList<std::pair<QString, QString>> values;
        try {
            values = net::decodeForm(request.body);
        } catch (const Exception&) {
            // A body that is not a valid form counts as "does not match", so another variant or
            // the 404 can answer it.
            return false;
        }
        // The wanted values need only be among those sent: a variant asking for a=1 matches the
        // body a=1&b=2, but not a=2.
        return std::all_of(form.cbegin(), form.cend(), [&](const auto& wanted) {
            return values.contains(std::pair {wanted.first, wanted.second});
        });
    }
    // How specific the variant is: two form values and a token weigh 3. Weight 0 means it accepts
    // any request.
    qsizetype weight() const { return form.size() + (token ? 1 : 0); }
};

} // namespace

// Works in two passes, since whether a route needs the choosing handler is known only after all
// its entries are collected.
void addRoutes(FakeApiServer& server, const QList<RouteEntry>& entries)
{
    struct Sequence {
        const RouteEntry* first;
        std::shared_ptr<QList<RouteVariant>> variants;
    };
    QList<Sequence> sequences;
    for (const auto& entry : entries) {
        // The query lists are compared in order, so {"a", "b"} and {"b", "a"} with equal values
        // make two separate sequences.
        auto same = std::find_if(sequences.begin(), sequences.end(), [&](const Sequence& s) {
            return s.first->method == entry.method && s.first->path == entry.path && s.first->query == entry.query;
        });
        if (same == sequences.end()) {
            sequences.append(Sequence {&entry, std::make_shared<QList<RouteVariant>>()});
            // append() may move the list's storage, so the iterator is taken afresh.
            same = sequences.end() - 1;
        }
        auto variant = std::find_if(same->variants->begin(), same->variants->end(),
                                    [&](const RouteVariant& v) { return v.form == entry.form && v.token == entry.token; });
        if (variant == same->variants->end()) {
            same->variants->append(RouteVariant {entry.form, entry.token, {replyOf(entry)}, {&entry}});
        } else {
            variant->replies.append(replyOf(entry));
            variant->entries.append(&entry);
        }
    }
    for (const auto& sequence : sequences) {
        const auto variants = sequence.variants;
        // A single variant of weight 0 has nothing to choose from, so the replies go to the server
        // as a list of actions. This is the one branch where delays and stalls take effect.
        if (variants->size() == 1 && variants->first().weight() == 0) {
            QList<Action> actions;
            const RouteVariant& only = variants->first();
            for (qsizetype i = 0; i < only.replies.size(); ++i) {
                const RouteEntry& entry = *only.entries.at(i);
                // Tested before the delay: an entry with both "stall" and "delayMs" gets no
                // answer.
                if (entry.stall)
                    actions.append(Action::stall());
                else if (entry.delayMs > 0)
                    actions.append(Action::later(only.replies.at(i), std::chrono::milliseconds(entry.delayMs)));
                else
                    actions.append(Action(only.replies.at(i)));
            }
            server.on(sequence.first->method, sequence.first->path, actions, FakeApiServer::PathMatch::Decoded,
                      sequence.first->query);
            continue;
        }
        // Captures the shared pointer by value, so the variants and their positions live as long
        // as the handler and carry over from one request to the next.
        server.on(sequence.first->method, sequence.first->path, Action([variants](const RecordedRequest& request) {
                      RouteVariant* best = nullptr;
                      for (RouteVariant& variant : *variants) {
                          // The strict > lets the earlier variant in the file win a tie. With
                          // weights 0, 1 and 1 all matching, the second one answers.
                          if (variant.matches(request) && (!best || variant.weight() > best->weight()))
                              best = &variant;
                      }
                      if (!best)
                          return Reply {404};
                      // Taken before the position moves on. Three replies are served as 0, 1, 2, 2
                      // and so on, and each variant advances separately.
                      const Reply reply = best->replies.at(best->next);
                      if (best->next < best->replies.size() - 1)
                          ++best->next;
                      return reply;
                  }),
                  FakeApiServer::PathMatch::Decoded, sequence.first->query);
    }
}

// Keeps parameter names and hides values: "/a?key=1&flag&x=" is logged as "/a?key=***&flag&x=***".
QByteArray logLine(const RecordedRequest& request)
{
    QByteArray line = request.method + ' ' + request.rawPath;
    if (!request.hasQuery)
        return line;
    QList<QByteArray> masked;
    for (const QByteArray& pair : request.rawQuery.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        // Cuts at the first "=", so a value that contains "=" itself is hidden whole: "k=a=b"
        // becomes "k=***".
        masked.append(equals < 0 ? pair : pair.left(equals) + "=***");
    }
    return line + '?' + masked.join('&');
}

QByteArray journalLine(const RecordedRequest& request, const QByteArray& service)
{
    nlohmann::ordered_json line;
    if (!service.isEmpty())
        line["service"] = service.toStdString();
    line["method"] = request.method.toStdString();
    line["target"] = request.rawTarget.toStdString();
    nlohmann::ordered_json headers = nlohmann::ordered_json::array();
    // A list of pairs, not an object: a header sent twice keeps both values, and the order
    // survives.
    for (const auto& [name, value] : request.headers)
        headers.push_back({name.toStdString(), value.toStdString()});
    line["headers"] = headers;
    // Stateless makes a character cut off at the end of the body count as an error instead of
    // being held back for a next call. Storing the result in a QString runs the decoding, so
    // hasError() must come after it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(request.body);
    if (utf8.hasError())
        line["bodyBase64"] = request.body.toBase64().toStdString();
    else
        line["body"] = text.toStdString();
    line["seq"] = request.sequence;
    line["receivedNs"] = request.receivedNs;
    // Indent -1 puts the object on one line, and line breaks inside texts are escaped, so one
    // request stays one journal line. The replace handler substitutes invalid UTF-8 in a target or
    // header; by default dump() would throw.
    return QByteArray::fromStdString(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// "answered" repeats the request's "seq". Numbers are counted per server, so match request and
// answer by "service" and number together when two servers share a journal.
QByteArray journalAnswerLine(const RecordedRequest& request, int status, qint64 answeredNs, const QByteArray& service)
{
    nlohmann::ordered_json line;
    if (!service.isEmpty())
        line["service"] = service.toStdString();
    line["answered"] = request.sequence;
    line["target"] = request.rawTarget.toStdString();
    line["status"] = status;
    line["answeredNs"] = answeredNs;
    return QByteArray::fromStdString(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

} // namespace ql::test
