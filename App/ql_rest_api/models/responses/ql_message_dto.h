#pragma once

// A notification message (an alert) as the member server sends it inside an incident's detail.

#include "kernel/json/record.h"
#include "ql_rest_api/models/responses/ql_message_parts.h"
#include "ql_rest_api/models/serializers/iso_date_time.h"

namespace ql::rest {

/// The member's state of a message. "readAt" travels as epoch milliseconds.
struct QLNotificationState {
    std::optional<qint64> id;
    std::optional<qint64> messageId;
    std::optional<bool> read;
    std::optional<bool> shared;
    std::optional<bool> confirmed;
    std::optional<QDateTime> readAt;
    std::optional<bool> active;
    QL_RECORD(QLNotificationState);
};

/// What the sender asks of recipients; every flag false when absent.
struct QLNotificationSettings {
    bool requestImage = false;
    bool requestLocation = false;
    bool requestComment = false;
    bool allowShare = false;
    bool requireConfirm = false;
    bool pushAlertEnabled = false;
    bool silentOverrideEnabled = false;
    QL_RECORD(QLNotificationSettings);
};

/// Conference-call details.
struct QLConferenceInfo {
    std::optional<QString> phoneNumber;
    std::optional<QString> internationalPhoneNumber;
    std::optional<QString> accessPhoneNumber;
    std::optional<QString> accessCode;
    QL_RECORD(QLConferenceInfo);
};

/// One choice of a poll.
struct QLOption {
    std::optional<QString> id;
    std::optional<QString> text;
    QL_RECORD(QLOption);
};

/// A poll.
struct QLSurvey {
    std::optional<QString> id;
    std::optional<bool> inputOptionAllowable;
    std::optional<QList<QLOption>> options;
    QL_RECORD(QLSurvey);
};

/// The chosen option of a poll.
struct QLSelectedOption {
    std::optional<QString> surveyId;
    std::optional<QString> surveyOptionId;
    QL_RECORD(QLSelectedOption);
};

/// The member's answer to a poll.
struct QLSurveyResult {
    std::optional<QLSurvey> survey;
    std::optional<QLSelectedOption> selectedOption;
    std::optional<IsoDateTime> respondedDate;
    QL_RECORD(QLSurveyResult);
};

/// One message of a reply thread: everything optional, only "attachments" defaults (to empty).
struct QLReplyMessage {
    std::optional<QString> id;
    std::optional<QString> body;
    std::optional<bool> priority;
    std::optional<QString> replyTo;
    std::optional<QString> source;
    std::optional<QLNotificationState> state;
    std::optional<QList<QLImage>> images;
    std::optional<QLNotificationLocation> location;
    std::optional<QLSender> sender;
    std::optional<QLBelongTo> belongTo;
    std::optional<IsoDateTime> createdAt;
    std::optional<QString> notificationId;
    std::optional<QString> lastModifiedDate;
    std::optional<qint64> resourceBundleId;
    std::optional<qint64> longId;
    std::optional<qint64> unsolicitedCategoryId;
    std::optional<qint64> accountId;
    std::optional<qint64> organizationId;
    std::optional<qint64> longNotificationId;
    std::optional<qint64> replyToMessageId;
    std::optional<qint64> individualAccountId;
    std::optional<qint64> senderId;
    std::optional<qint64> recipientId;
    std::optional<QString> status;
    std::optional<qint64> incidentDuration;
    std::optional<qint64> notificationCreatorId;
    std::optional<bool> enableIncidentChat;
    std::optional<QLConferenceInfo> conferenceInfo;
    std::optional<QLNotificationSettings> setting;
    QList<QLAttachment> attachments;
    QL_RECORD(QLReplyMessage);
};

/// A notification message.
struct QLMessageDto {
    QString id;
    QString title;
    QString body;
    QDateTime createdAt;
    bool priority = false;
    std::optional<IsoDateTime> lastModifiedDate;
    std::optional<QLConferenceInfo> conferenceInfo;
    bool enableIncidentChat = false;
    std::optional<QList<QLReplyMessage>> replies;
    std::optional<QLNotificationSettings> setting;
    std::optional<QLNotificationState> state;
    QList<QLImage> images;
    QList<QLAttachment> attachments;
    QList<QLSurvey> surveys;
    QList<QLAudio> audios;
    std::optional<QList<QLSurveyResult>> surveyResults;
    QL_RECORD(QLMessageDto);
};

} // namespace ql::rest
