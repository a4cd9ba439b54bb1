#include "data/datasources/remote/api/message_api.h"

#include "kernel/json/codec.h"

using namespace Qt::StringLiterals;

namespace ql::data {
namespace {

const QString kMessages = u"/notifications/messages"_s;

} // namespace

const Provider<std::shared_ptr<MessageApi>> messageApiProvider = remoteDataSourceProvider<MessageApi>("messageApiProvider", ClientUse::watch);

QCoro::Task<QList<MessageDetailModel>> MessageApi::getMessages(QString operation, qint64 time, QString attachmentType) const
{
    rest::RequestOptions call = options("GET", kMessages);
    call.query = {{u"operation"_s, operation}, {u"time"_s, QString::number(time)}, {u"attachmentType"_s, attachmentType}};
    co_return json::read<QList<MessageDetailModel>>(co_await request().list(std::move(call)));
}

QCoro::Task<MessageDetailModel> MessageApi::getMessageDetail(QString id) const
{
    const QString path = rest::QLApiRequest::segment(kMessages, id);
    co_return co_await fetch<MessageDetailModel>(options("GET", path));
}

QCoro::Task<MarkMessageModel> MessageApi::markMessage(QString id, QString operation) const
{
    rest::RequestOptions call = options("PATCH", rest::QLApiRequest::segment(kMessages, id));
    call.query = {{u"operation"_s, operation}};
    co_return co_await fetch<MarkMessageModel>(std::move(call));
}

QCoro::Task<QString> MessageApi::selectPollingResponse(QString id, json::Json body) const
{
    rest::RequestOptions call = options("POST", rest::QLApiRequest::segment(kMessages, id) + u"/surveys"_s);
    call.body = rest::RequestBody::fromJson(std::move(body));
    co_return co_await request().text(std::move(call));
}

QCoro::Task<IncidentDetailModel> MessageApi::getIncidentDetail(QString id) const
{
    const QString path = rest::QLApiRequest::segment(u"/incidents"_s, id);
    co_return co_await fetch<IncidentDetailModel>(options("GET", path));
}

QCoro::Task<QString> MessageApi::sendMessage(MemberMessageModel message) const
{
    rest::RequestOptions call = options("POST", kMessages);
    call.body = rest::RequestBody::fromJson(message.toJson());
    co_return co_await request().text(std::move(call));
}

QCoro::Task<QString> MessageApi::replyMessage(QString id, json::Json body) const
{
    rest::RequestOptions call = options("POST", rest::QLApiRequest::segment(kMessages, id));
    call.body = rest::RequestBody::fromJson(std::move(body));
    co_return co_await request().text(std::move(call));
}

} // namespace ql::data
