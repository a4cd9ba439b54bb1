#pragma once

#include "domain/repositories/message_repository.h"
#include "kernel/providers/provider.h"

namespace ql::data {

/// The message repository over MessageApi, which it looks up at the start of every call, so that a new
/// base address applies from the next call on.
class MessageRepositoryImpl final : public MessageRepository {
public:
    explicit MessageRepositoryImpl(Ref ref) : m_ref(std::move(ref)) {}

    QCoro::Task<MessageDetailEntityPtr> getMessageDetail(QString id) override;
    QCoro::Task<QList<MessageDetailEntityPtr>> getMessages(QString operation, qint64 time) override;
    QCoro::Task<QString> markMessage(QString id, QString operation) override;
    QCoro::Task<QString> selectPollingResponse(QString messageId, QString surveyId, OptionsModel option) override;
    QCoro::Task<IncidentDetailEntity> getIncidentDetail(QString id) override;
    QCoro::Task<QString> sendMessage(MemberMessageModel message) override;
    QCoro::Task<QString> replyMessage(QString messageId, QString body, QString imageId, QString location) override;

    /// The reply body: "body", then "images" [{"id"}] for an image id, then "location" {"latitude",
    /// "longitude"} from the first two comma-separated pieces of the location text (decimal numbers,
    /// blanks around them allowed; further pieces ignored). Throws ql::FormatException for a location
    /// that is not that.
    static json::Json replyBody(const QString& body, const QString& imageId, const QString& location);

private:
    Ref m_ref;
};

} // namespace ql::data
