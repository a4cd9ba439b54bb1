#pragma once

#include "domain/entities/message_detail_entity.h"

namespace ql::data {

/// A fresh entity of an alert: every field but the sender copied, attachments empty when absent, no
/// rich-text file yet.
MessageDetailEntityPtr toEntity(const MessageDetailModel& model);

/// An incident's entity: its alerts mapped and reversed (the server's last alert first), an absent
/// list as an empty one; the incident's name, service types and creation and change dates dropped.
IncidentDetailEntity toEntity(const IncidentDetailModel& model);

} // namespace ql::data
