/*
 * Turns wire models into domain entities. Mapping an incident goes through the alert mapping for
 * each message, so a change there shows in single alerts and in incidents alike. Neither function
 * keeps state or alters its input.
 */
#include "data/models/mappers/message_mapper.h"

#include <algorithm>

namespace ql::data {

MessageDetailEntityPtr toEntity(const MessageDetailModel& model)
{
    // Designated initialisers must follow the entity's declaration order, so a new field goes in
    // at its matching place.
    return std::make_shared<MessageDetailEntity>(MessageDetailEntity {
        .id = model.id,
        .title = model.title,
        .body = model.body,
        .priority = model.priority,
        .incidentId = model.incidentId,
        .enableIncidentChat = model.enableIncidentChat,
        .conferenceInfo = model.conferenceInfo,
        .incidentName = model.incidentName,
        .replies = model.replies,
        .setting = model.setting,
        .source = model.source,
        .state = model.state,
        .images = model.images,
        .attachments = model.attachments.value_or(QList<AttachmentModel> {}),
        .audios = model.audios,
        .surveys = model.surveys,
        .surveyResults = model.surveyResults,
        .location = model.location,
        .createdAt = model.createdAt,
        .expiredAt = model.expiredAt,
        .ittl = model.ittl,
        .richTextFile = std::nullopt,
    });
}

IncidentDetailEntity toEntity(const IncidentDetailModel& model)
{
    IncidentDetailEntity entity {
        .id = model.id,
        .incidentStatus = model.incidentStatus,
        .incidentClosedDate = model.incidentClosedDate,
        .incidentDuration = model.incidentDuration,
        .messages = {},
    };
    // An absent list and an empty one both leave the entity's messages empty.
    if (model.messages) {
        entity.messages.reserve(model.messages->size());
        for (const MessageDetailModel& message : *model.messages)
            entity.messages.append(toEntity(message));
        // Reversed only after all are appended: server order A, B, C becomes C, B, A.
        std::reverse(entity.messages.begin(), entity.messages.end());
    }
    return entity;
}

} // namespace ql::data
