#pragma once

#include "domain/entities/message_detail_entity.h"

#include <QVariantMap>

namespace ql::pages {

/// The most characters of an alert's body a card is given: more than its lines can show at any width, so that
/// a long body never reaches text layout whole (the detail page shows all of it).
inline constexpr qsizetype kCardBodyCharacters = 2000;

/// A body cut to `kCardBodyCharacters` (never inside a surrogate pair), with "…" when cut.
QString cardBodyText(const QString& body);

/// What an inbox card shows of an alert, for QML: "id", "title" (empty when absent), "body" (`cardBodyText`), "timeText"
/// (relative), "fullTime", "imageId" (the first image's, or empty), "audioId" and "audioName" (the
/// first clip's, or empty), "imminentThreat", "highPriority", "read", "incidentName", "incidentId"
/// (text, empty when absent).
QVariantMap alertCardData(const data::MessageDetailEntity& alert);

/// The relative age of an alert in the current texts.
QString alertTimeAgo(const data::MessageDetailEntity& alert);

} // namespace ql::pages
