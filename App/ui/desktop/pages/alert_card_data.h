#pragma once

#include "domain/entities/message_detail_entity.h"

#include <QVariantMap>

namespace ql::pages {

/// What an inbox card shows of an alert, for QML: "id", "title" (empty when absent), "body", "timeText"
/// (relative), "fullTime", "imageId" (the first image's, or empty), "audioId" and "audioName" (the
/// first clip's, or empty), "imminentThreat", "highPriority", "read", "incidentName", "incidentId"
/// (text, empty when absent).
QVariantMap alertCardData(const data::MessageDetailEntity& alert);

/// The relative age of an alert in the current texts.
QString alertTimeAgo(const data::MessageDetailEntity& alert);

} // namespace ql::pages
