/*
 * Turns the JSON bodies of the publish/subscribe service's answers into the client's own types:
 * subscribe batches, publish timetokens, history pages, error texts and refused channels. The
 * readers are independent functions without shared state, and two small helpers do the type checks
 * for timetokens and text fields. Subscribe and history bodies go through the parse that yields a
 * document and can raise a format error of their own, while the other readers use the tolerant
 * parse and fall back to an empty or generic result.
 */
#include "ql_secure_messaging/pubsub/ql_pubsub_answers.h"

#include "kernel/errors.h"
#include "kernel/json/json.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql::sm {
namespace {

/// A timetoken from its wire form: decimal text (or an integer), never through a double.
std::optional<qint64> timetokenOf(const json::Json& value)
{
    // A fractional number is neither an integer nor a string, so it ends as none instead of being
    // rounded.
    if (value.is_number_integer())
        return value.get<qint64>();
    if (!value.is_string())
        return std::nullopt;
    bool ok = false;
    // The flag tells a real 0 from a failed conversion: "17" gives 17, while "", "17x" or a value
    // beyond 64 bits gives none.
    const qint64 parsed = QString::fromStdString(value.get<std::string>()).toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

// None covers a non-object, an absent key and a value that is not a string alike; an empty string
// counts as present.
std::optional<QString> textOf(const json::Json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

QLSubscribeAnswer readSubscribeAnswer(QByteArrayView body)
{
    const json::Json answer = json::parse(body);
    // For a non-object both sides of the next comparison are the end iterator, so one check covers
    // it and the absent key.
    const auto t = answer.is_object() ? answer.find("t") : answer.end();
    if (t == answer.end() || !t->is_object())
        throw FormatException("The subscribe answer has no timetoken");
    const std::optional<qint64> next = t->contains("t") ? timetokenOf(t->at("t")) : std::nullopt;
    if (!next)
        throw FormatException("The subscribe answer has no timetoken");
    QLSubscribeAnswer read;
    read.timetoken = *next;
    // The region may arrive as a number or as text; both end up as text, so 12 and "12" read the
    // same. Any other type leaves it empty.
    if (const auto r = t->find("r"); r != t->end())
        read.region = r->is_number_integer() ? QString::number(r->get<qint64>()) : textOf(*t, "r").value_or(QString());
    const auto messages = answer.find("m");
    // Without a message list the answer still carries the new timetoken, so it is returned with no
    // messages.
    if (messages == answer.end() || !messages->is_array())
        return read;
    for (const json::Json& item : *messages) {
        QLPubSubEnvelope envelope;
        envelope.message.channel = textOf(item, "c").value_or(QString());
        envelope.publisher = textOf(item, "i");
        if (item.is_object() && item.contains("d"))
            envelope.message.payload = item.at("d");
        std::optional<qint64> published;
        if (item.is_object())
            if (const auto p = item.find("p"); p != item.end() && p->is_object() && p->contains("t"))
                published = timetokenOf(p->at("t"));
        // A message lacking its timetoken stays in the batch with an error attached, so the other
        // messages and the next timetoken are not lost with it.
        if (published)
            envelope.message.timetoken = *published;
        else
            envelope.error = std::make_exception_ptr(FormatException("A message without its publish timetoken"));
        read.messages.append(std::move(envelope));
    }
    return read;
}

std::optional<qint64> readPublishAnswer(QByteArrayView body)
{
    const auto parsed = json::tryParse(body);
    if (!parsed || !parsed->is_array() || parsed->size() < 3)
        return std::nullopt;
    // The timetoken is the third element: [1,"Sent","170"] gives 170.
    return timetokenOf((*parsed)[2]);
}

QLPubSubHistoryPage readHistoryAnswer(QByteArrayView body, const QString& channel)
{
    const json::Json parsed = json::parse(body);
    QLPubSubHistoryPage page;
    const json::Json* channels = parsed.is_object() && parsed.contains("channels") ? &parsed.at("channels") : nullptr;
    // A channel with no entry yields an empty page, not an error.
    if (!channels || !channels->is_object())
        return page;
    const auto list = channels->find(channel.toStdString());
    if (list == channels->end() || !list->is_array())
        return page;
    for (const json::Json& item : *list) {
        QLPubSubEnvelope envelope;
        envelope.message.channel = channel;
        if (item.is_object() && item.contains("message"))
            envelope.message.payload = item.at("message");
        const std::optional<qint64> published =
            item.is_object() && item.contains("timetoken") ? timetokenOf(item.at("timetoken")) : std::nullopt;
        // Unlike in a subscribe answer, one such message fails the whole page.
        if (!published)
            throw FormatException("A history message without its timetoken");
        envelope.message.timetoken = *published;
        envelope.publisher = textOf(item, "uuid");
        page.messages.append(std::move(envelope));
    }
    // Callers get the page oldest first, whatever order the body had.
    std::sort(page.messages.begin(), page.messages.end(),
              [](const auto& a, const auto& b) { return a.message.timetoken < b.message.timetoken; });
    return page;
}

// Takes the first usable text: a non-empty "message", then "error_message", then the second
// element of an array, and last the status, so {"message":""} with 503 gives "HTTP 503".
QString readErrorText(int status, QByteArrayView body)
{
    if (const auto parsed = json::tryParse(body)) {
        for (const char* key : {"message", "error_message"}) {
            if (const auto text = textOf(*parsed, key); text && !text->isEmpty())
                return *text;
        }
        if (parsed->is_array() && parsed->size() > 1 && (*parsed)[1].is_string())
            return QString::fromStdString((*parsed)[1].get<std::string>());
    }
    return u"HTTP "_s + QString::number(status);
}

// An empty list also stands for a body that could not be read, so it does not prove that no
// channel was refused.
QStringList readRefusedChannels(QByteArrayView body)
{
    QStringList channels;
    const auto parsed = json::tryParse(body);
    if (!parsed || !parsed->is_object())
        return channels;
    const auto payload = parsed->find("payload");
    if (payload == parsed->end() || !payload->is_object())
        return channels;
    const auto list = payload->find("channels");
    if (list == payload->end() || !list->is_array())
        return channels;
    for (const json::Json& item : *list) {
        if (item.is_string())
            channels.append(QString::fromStdString(item.get<std::string>()));
    }
    return channels;
}

} // namespace ql::sm
