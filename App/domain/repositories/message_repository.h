#pragma once

#include "domain/entities/message_detail_entity.h"
#include "kernel/providers/provider.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::data {

/// The alerts of the member: lists, details, incidents, marking, poll answers, replies and new
/// messages. Failures of the request or of the answer's shape reach the caller unchanged.
class MessageRepository {
public:
    virtual ~MessageRepository() = default;

    /// One alert's entity.
    virtual QCoro::Task<MessageDetailEntityPtr> getMessageDetail(QString id) = 0;
    /// One page of alerts, in answer order: "FIND_BY_DEFAULT" with time 0, "FIND_NEWER_BY_TIME" or
    /// "FIND_OLDER_BY_TIME" with a creation time in milliseconds; images and audios asked for.
    virtual QCoro::Task<QList<MessageDetailEntityPtr>> getMessages(QString operation, qint64 time) = 0;
    /// Marks an alert ("MARK_AS_READ", "MARK_AS_CONFIRMED"); the answer's id, or the empty text when it
    /// has none.
    virtual QCoro::Task<QString> markMessage(QString id, QString operation) = 0;
    /// Answers a poll with one option; the answer text (empty when the answer was not accepted).
    virtual QCoro::Task<QString> selectPollingResponse(QString messageId, QString surveyId, OptionsModel option) = 0;
    /// An incident with its alerts, the server's last alert first.
    virtual QCoro::Task<IncidentDetailEntity> getIncidentDetail(QString id) = 0;
    /// Sends the member's new message; the answer text.
    virtual QCoro::Task<QString> sendMessage(MemberMessageModel message) = 0;
    /// Replies to an alert with a text, an uploaded image id and a location text "latitude,longitude"
    /// (empty texts for none); the answer text. A location that is not two numbers fails with
    /// ql::FormatException before any request.
    virtual QCoro::Task<QString> replyMessage(QString messageId, QString body, QString imageId, QString location) = 0;
};

/// The one message repository of the run.
extern const Provider<std::shared_ptr<MessageRepository>> messagesRepositoryProvider;

} // namespace ql::data
