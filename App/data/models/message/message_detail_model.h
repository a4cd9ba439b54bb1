#pragma once

// An alert as the member API sends it, the answer to marking one, the member's new message and an
// incident with its alerts.

#include "data/models/message/message_parts.h"
#include "data/models/service_provider_model.h"
#include "data/models/value_number.h"
#include "kernel/json/record.h"

namespace ql::data {

/// One notification message (alert), from the list, detail and incident answers. Every member is
/// optional; `incidentId` keeps the number as sent (integer or real) and compares by value.
struct MessageDetailModel {
    std::optional<QString> id;
    std::optional<ValueNumber> incidentId;
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<bool> priority;
    std::optional<bool> enableIncidentChat;
    std::optional<ConferenceInfoModel> conferenceInfo;
    std::optional<QString> incidentName;
    std::optional<QList<ReplyMessageModel>> replies;
    std::optional<SettingModel> setting;
    std::optional<QString> source;
    std::optional<StateModel> state;
    std::optional<QList<ImageModel>> images;
    std::optional<QList<AttachmentModel>> attachments;
    std::optional<QList<AudioModel>> audios;
    std::optional<SenderModel> sender;
    std::optional<QList<SurveyModel>> surveys;
    std::optional<QList<SurveyResultModel>> surveyResults;
    std::optional<LocationModel> location;
    std::optional<qint64> createdAt;
    std::optional<qint64> expiredAt;
    std::optional<bool> ittl;
    QL_RECORD(MessageDetailModel);
};

/// The answer to marking an alert read or confirmed.
struct MarkMessageModel {
    std::optional<QString> id;
    std::optional<StateModel> state;
    QL_RECORD(MarkMessageModel);
};

/// A new message the member sends (only written). A photo is one ImageModel holding only the uploaded
/// image's id.
struct MemberMessageModel {
    std::optional<QString> title;
    std::optional<QString> body;
    CategoryModel category;
    std::optional<LocationModel> location;
    std::optional<QList<ImageModel>> images;
    QL_RECORD(MemberMessageModel);
};

/// An incident with its alerts in server order.
struct IncidentDetailModel {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> serviceType;
    std::optional<qint64> subServiceId;
    std::optional<QString> subServiceType;
    std::optional<QList<MessageDetailModel>> messages;
    std::optional<QString> incidentStatus;
    std::optional<qint64> incidentCreatedDate;
    std::optional<qint64> incidentLastModifiedDate;
    std::optional<qint64> incidentClosedDate;
    std::optional<qint64> incidentDuration;
    QL_RECORD(IncidentDetailModel);
};

} // namespace ql::data
