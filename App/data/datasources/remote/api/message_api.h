#pragma once

#include "data/datasources/remote/remote_data_source.h"
#include "data/models/message/message_detail_model.h"
#include "ql_rest_api/api/ql_api_request.h"

#include <QSet>
#include <QStringList>

#include <memory>

namespace ql::data {

/// The unreadable alerts of this run already warned about: the list is polled again and again, and an
/// alert the server keeps sending is warned about (and mirrored to the crash reports) once.
class SkippedAlerts {
public:
    /// True the first time a key is given.
    bool firstTime(const QString& key);

private:
    QSet<QString> m_keys;
};

/// The member API's notification-message and incident endpoints over the shared HTTP client, under the
/// API configuration's base address. Ids go into paths as one percent-encoded segment. Record answers
/// are read as JSON; text answers as the plain body. Stateless but for the
/// warned-about unreadable alerts; failures reach the caller unchanged.
class MessageApi : public RemoteDataSource {
public:
    using RemoteDataSource::RemoteDataSource;
    /// As above; `skipped` remembers the unreadable alerts warned about already (its own when none).
    MessageApi(std::shared_ptr<rest::QLHttpClient> client, QString baseUrl, std::shared_ptr<SkippedAlerts> skipped);

    /// GET "/notifications/messages" with "operation", "time" and "attachmentType", in that order; the
    /// answer must be a list; an unreadable entry is skipped, with a warning the first time in the run
    /// (per alert id, or per entry text when it has none). A large answer is read off the UI thread.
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

private:
    std::shared_ptr<SkippedAlerts> m_skipped = std::make_shared<SkippedAlerts>();
};

/// The alerts of a list answer, and a warning for each entry skipped as unreadable (its index, and its id
/// when readable) with the key it is remembered by (its id, else a digest of its text).
struct AlertEntries {
    QList<MessageDetailModel> models;
    QStringList warnings;
    QStringList skippedKeys;
};

/// One per run (the container): every message API built in it shares it.
extern const Provider<std::shared_ptr<SkippedAlerts>> skippedAlertsProvider;

/// Reads each entry of a list answer on its own. Touches nothing but its input: a large answer is read
/// off the UI thread.
AlertEntries readAlertEntries(const rest::ListEntries& list);

/// Built from the shared HTTP client and the API configuration, both watched; disposed when unused.
extern const Provider<std::shared_ptr<MessageApi>> messageApiProvider;

} // namespace ql::data
