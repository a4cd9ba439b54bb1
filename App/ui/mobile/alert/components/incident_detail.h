#pragma once

#include "data/models/value_number.h"
#include "domain/entities/message_detail_entity.h"
#include "kernel/providers/provider.h"

#include <QList>
#include <QString>

#include <optional>

namespace ql::alerts {

/// An incident id as text, cut at its first "." (the number 1234.0 reads "1234").
QString incidentIdText(const data::ValueNumber& incidentId);
QString incidentIdText(const QString& incidentId);

/// " : " and the duration as "1d 2h 3m 4s" (days left out under one day: "0h 0m 59s"); " :" alone
/// without a duration.
QString incidentDurationText(std::optional<qint64> seconds);

/// " : " and the local creation time of the incident's first held message, "yyyy-MM-dd • HH:mm:ss";
/// " :" alone when the incident holds no message.
QString incidentLaunchText(const data::IncidentDetailEntity& incident);

/// The incident's messages newest first (a copy; the incident's own order is kept).
QList<data::MessageDetailEntityPtr> incidentMessagesNewestFirst(const data::IncidentDetailEntity& incident);

/// One incident fetched by its id text ("/incidents/<id>"), disposed when unwatched. A failure is held
/// as the value's error and is neither logged nor shown.
extern const FutureProviderFamily<data::IncidentDetailEntity, QString> incidentDetailProvider;

} // namespace ql::alerts
