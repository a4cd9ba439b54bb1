/*
 * Reads alerts and incidents, marks and answers them, and sends messages through the message API.
 * Models from the API become entities through toEntity before they are returned, with long lists
 * converted on another thread. Replies and survey answers are first built as JSON bodies. The
 * methods share no state but the Ref, so they need no order of calls.
 */
#include "data/repositories/message_repository_impl.h"

#include "core/message_attachment_type.h"
#include "data/datasources/remote/api/message_api.h"
#include "data/models/mappers/message_mapper.h"
#include "kernel/async/off_thread.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"

#include <nlohmann/json.hpp>

#include <cmath>

using namespace Qt::StringLiterals;

namespace ql::data {
namespace {

// Lists of at least this many alerts are converted to records off the UI thread.
constexpr qsizetype kOffThreadEntities = 500;

// Turns one piece of a location text into a number, or throws FormatException.
double coordinate(const QString& piece)
{
    bool ok = false;
    const double value = piece.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw FormatException("A reply location needs two decimal numbers, latitude first");
    return value;
}

} // namespace

const Provider<std::shared_ptr<MessageRepository>>
    messagesRepositoryProvider("messagesRepositoryProvider", [](Ref& ref) -> std::shared_ptr<MessageRepository> {
        return std::make_shared<MessageRepositoryImpl>(ref);
    });

QCoro::Task<MessageDetailEntityPtr> MessageRepositoryImpl::getMessageDetail(QString id)
{
    const auto api = m_ref.read(messageApiProvider);
    co_return toEntity(co_await api->getMessageDetail(std::move(id)));
}

QCoro::Task<QList<MessageDetailEntityPtr>> MessageRepositoryImpl::getMessages(QString operation, qint64 time)
{
    const auto api = m_ref.read(messageApiProvider);
    QList<MessageDetailModel> models = co_await api->getMessages(std::move(operation), time, joinedUpperCase());
    // The size is taken before the models are moved into the lambda below; afterwards the list
    // could no longer be relied on for it. A list of 499 stays on this thread, one of 500 does
    // not.
    const bool longList = models.size() >= kOffThreadEntities;
    // The lambda owns the models, so it can run on another thread without touching this
    // coroutine's locals.
    auto convert = [models = std::move(models)] {
        QList<MessageDetailEntityPtr> entities;
        entities.reserve(models.size());
        for (const MessageDetailModel& model : models)
            entities.append(toEntity(model));
        return entities;
    };
    // A long list (a first load of thousands) is converted where it was read, away from the UI thread.
    if (longList)
        co_return co_await offThread<QList<MessageDetailEntityPtr>>(std::move(convert));
    co_return convert();
}

QCoro::Task<QString> MessageRepositoryImpl::markMessage(QString id, QString operation)
{
    const auto api = m_ref.read(messageApiProvider);
    const MarkMessageModel answer = co_await api->markMessage(std::move(id), std::move(operation));
    // An answer without an id becomes an empty string, which callers cannot tell from an id that
    // is itself empty.
    co_return answer.id.value_or(QString());
}

QCoro::Task<QString> MessageRepositoryImpl::selectPollingResponse(QString messageId, QString surveyId, OptionsModel option)
{
    const auto api = m_ref.read(messageApiProvider);
    json::Json body = json::Json::object();
    body["surveyId"] = surveyId.toStdString();
    // An option without an id is sent as an explicit null; the key is present either way.
    body["surveyOptionId"] = option.id ? json::Json(option.id->toStdString()) : json::Json(nullptr);
    co_return co_await api->selectPollingResponse(std::move(messageId), std::move(body));
}

QCoro::Task<IncidentDetailEntity> MessageRepositoryImpl::getIncidentDetail(QString id)
{
    const auto api = m_ref.read(messageApiProvider);
    co_return toEntity(co_await api->getIncidentDetail(std::move(id)));
}

QCoro::Task<QString> MessageRepositoryImpl::sendMessage(MemberMessageModel message)
{
    const auto api = m_ref.read(messageApiProvider);
    co_return co_await api->sendMessage(std::move(message));
}

QCoro::Task<QString> MessageRepositoryImpl::replyMessage(QString messageId, QString body, QString imageId, QString location)
{
    // The body is built before the API is looked up, so a malformed location throws before
    // anything is sent.
    json::Json reply = replyBody(body, imageId, location);
    const auto api = m_ref.read(messageApiProvider);
    co_return co_await api->replyMessage(std::move(messageId), std::move(reply));
}

json::Json MessageRepositoryImpl::replyBody(const QString& body, const QString& imageId, const QString& location)
{
    json::Json reply = json::Json::object();
    // The text is included even when empty, unlike the image and the location, whose keys are left
    // out.
    reply["body"] = body.toStdString();
    if (!imageId.isEmpty())
        reply["images"] = json::Json::array({json::Json {{"id", imageId.toStdString()}}});
    if (!location.isEmpty()) {
        // "52.5, 13.4" splits into "52.5" and " 13.4", which give latitude 52.5 and longitude
        // 13.4. "52.5" alone is one piece and throws below; "52.5," has two, but coordinate()
        // rejects the empty second one.
        const QStringList pieces = location.split(u',');
        if (pieces.size() < 2)
            throw FormatException("A reply location needs two decimal numbers, latitude first");
        json::Json point = json::Json::object();
        point["latitude"] = coordinate(pieces[0]);
        point["longitude"] = coordinate(pieces[1]);
        reply["location"] = std::move(point);
    }
    return reply;
}

} // namespace ql::data
