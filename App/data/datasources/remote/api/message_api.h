#pragma once

#include "data/datasources/remote/remote_data_source.h"
#include "data/models/message/message_detail_model.h"

namespace ql::data {

/// The member API's notification-message and incident endpoints over the shared HTTP client, under the
/// API configuration's base address. Ids go into paths as one percent-encoded segment. Record answers
/// are read as JSON; text answers as the plain body. Stateless; failures reach the caller unchanged.
class MessageApi : public RemoteDataSource {
public:
    using RemoteDataSource::RemoteDataSource;

    /// GET "/notifications/messages" with "operation", "time" and "attachmentType", in that order; the
    /// answer must be a list of objects.
    QCoro::Task<QList<MessageDetailModel>> getMessages(QString operation, qint64 time, QString attachmentType) const;
    /// GET "/notifications/messages/<id>".
    QCoro::Task<MessageDetailModel> getMessageDetail(QString id) const;
    /// PATCH "/notifications/messages/<id>" with "operation", without a body.
    QCoro::Task<MarkMessageModel> markMessage(QString id, QString operation) const;
    /// POST "/notifications/messages/<id>/surveys" with the object `body`; the answer text.
    QCoro::Task<QString> selectPollingResponse(QString id, json::Json body) const;
    /// GET "/incidents/<id>".
    QCoro::Task<IncidentDetailModel> getIncidentDetail(QString id) const;
    /// POST "/notifications/messages" with the message's JSON; the answer text.
    QCoro::Task<QString> sendMessage(MemberMessageModel message) const;
    /// POST "/notifications/messages/<id>" with the object `body`; the answer text.
    QCoro::Task<QString> replyMessage(QString id, json::Json body) const;
};

/// Built from the shared HTTP client and the API configuration, both watched; disposed when unused.
extern const Provider<std::shared_ptr<MessageApi>> messageApiProvider;

} // namespace ql::data
