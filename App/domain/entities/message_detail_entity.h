#pragma once

#include "data/models/message/message_detail_model.h"

#include <QDateTime>

#include <memory>

namespace ql {
class Clock;
class DateTexts;
} // namespace ql

namespace ql::data {

/// An alert in the form the app works with, and the rules that decide how it is shown. It is shared
/// (see MessageDetailEntityPtr): the inbox replaces `state`, `surveyResults` and `richTextFile` in
/// place, so every holder sees the change; the other fields never change. It has no sender.
struct MessageDetailEntity {
    const std::optional<QString> id;
    const std::optional<QString> title;
    const std::optional<QString> body;
    const std::optional<bool> priority;
    const std::optional<ValueNumber> incidentId;
    const std::optional<bool> enableIncidentChat;
    const std::optional<ConferenceInfoModel> conferenceInfo;
    const std::optional<QString> incidentName;
    const std::optional<QList<ReplyMessageModel>> replies;
    const std::optional<SettingModel> setting;
    const std::optional<QString> source;
    std::optional<StateModel> state;
    const std::optional<QList<ImageModel>> images;
    const QList<AttachmentModel> attachments; ///< empty when the alert has none
    const std::optional<QList<AudioModel>> audios;
    const std::optional<QList<SurveyModel>> surveys;
    std::optional<QList<SurveyResultModel>> surveyResults;
    const std::optional<LocationModel> location;
    const std::optional<qint64> createdAt;
    const std::optional<qint64> expiredAt;
    const std::optional<bool> ittl;
    /// The local web page written from the rich-text attachment; absent until the detail page writes it.
    std::optional<QString> richTextFile;

    /// Local date-time of `createdAt` (the epoch when absent).
    QDateTime createAtTime() const;
    /// Local date-time of `expiredAt`; 1 January 2100 00:00 local time when absent.
    QDateTime expiredAtTime() const;
    /// The relative age of `createdAt` (the epoch when absent).
    QString getTimeAgo(const DateTexts& texts) const;

    /// The attachments that have an id and are not the rich-text version, in order.
    QList<AttachmentModel> otherAttachments() const;
    /// The first rich-text attachment, if any.
    std::optional<AttachmentModel> richTextAttachment() const;

    /// Offer the confirm-receipt button: no poll, confirmation requested and not given, created less
    /// than 10 whole days before now.
    bool showConfirm(const Clock& clock) const;
    bool showConfirm() const;
    /// Show that receipt was confirmed.
    bool showConfirmed() const;
    /// Offer the reply box.
    bool showReply() const;
    /// Offer the poll.
    bool showPoll() const;
    /// Show the member's earlier answers.
    bool showReplies() const;
    /// Open without a tap: priority or imminent threat, unread, active, not expired.
    bool shouldOpenMessageAutomatically(const Clock& clock) const;
    /// Raise a notification: not inactive, unread, neither priority nor imminent threat, not expired.
    bool shouldDisplayNotification(const Clock& clock) const;
};

using MessageDetailEntityPtr = std::shared_ptr<MessageDetailEntity>;

/// An incident with its alerts, the server's last alert first.
struct IncidentDetailEntity {
    std::optional<qint64> id;
    std::optional<QString> incidentStatus;
    std::optional<qint64> incidentClosedDate;
    std::optional<qint64> incidentDuration;
    QList<MessageDetailEntityPtr> messages;
};

} // namespace ql::data
