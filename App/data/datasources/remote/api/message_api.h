#pragma once

#include "data/datasources/remote/remote_data_source.h"
#include "data/models/message/message_detail_model.h"
#include "ql_rest_api/api/ql_api_request.h"

#include <QStringList>

namespace ql::data {

/// The member API's notification-message and incident endpoints over the shared HTTP client, under the
/// API configuration's base address. Ids go into paths as one percent-encoded segment. Record answers
/// are read as JSON; text answers as the plain body. Stateless; failures reach the caller unchanged.
class MessageApi : public RemoteDataSource {
public:
    using RemoteDataSource::RemoteDataSource;

    /// GET "/notifications/messages" with "operation", "time" and "attachmentType", in that order; the
    /// answer must be a list; an unreadable entry is skipped with a warning. A large answer is read off
    /// the UI thread.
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

/// The alerts of a list answer, and a warning for each entry skipped as unreadable (its index, and its id
/// when readable).
struct AlertEntries {
    QList<MessageDetailModel> models;
    QStringList warnings;
};

/// Reads each entry of a list answer on its own. Touches nothing but its input: a large answer is read
/// off the UI thread.
AlertEntries readAlertEntries(const rest::ListEntries& list);

/// Built from the shared HTTP client and the API configuration, both watched; disposed when unused.
extern const Provider<std::shared_ptr<MessageApi>> messageApiProvider;

} // namespace ql::data
