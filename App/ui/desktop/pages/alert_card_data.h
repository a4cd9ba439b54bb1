#pragma once

#include "domain/entities/message_detail_entity.h"

#include <QVariantMap>

#include <optional>

namespace ql::pages {

/// The most characters of an alert's body a card is given: more than its lines can show at any width, so that
/// a long body never reaches text layout whole (the detail page shows all of it).
inline constexpr qsizetype kCardBodyCharacters = 2000;

/// A body cut to `kCardBodyCharacters` (never inside a surrogate pair), with "…" when cut.
QString cardBodyText(const QString& body);

/// The facts of an alert that its card shows, read without formatting anything: two alerts with equal
/// facts have the same card (but for the relative time, which follows the clock).
struct AlertCardFacts {
    QString id;
    QString title;
    QString body; ///< whole; the card gets `cardBodyText` of it
    std::optional<qint64> createdAt;
    QString imageId;
    QString audioId;
    QString audioName;
    bool imminentThreat = false;
    bool highPriority = false;
    bool read = false;
    QString incidentName;
    QString incidentId;

    friend bool operator==(const AlertCardFacts&, const AlertCardFacts&) = default;
};

AlertCardFacts alertCardFacts(const data::MessageDetailEntity& alert);

/// What an inbox card shows of an alert, for QML: "id", "title" (empty when absent), "body" (`cardBodyText`), "timeText"
/// (relative), "fullTime", "imageId" (the first image's, or empty), "audioId" and "audioName" (the
/// first clip's, or empty), "imminentThreat", "highPriority", "read", "incidentName", "incidentId"
/// (text, empty when absent).
/// `nowMs` is "now" in milliseconds since the epoch (`DateUtil::nowMSecsSinceEpoch`).
QVariantMap alertCardData(const AlertCardFacts& facts, qint64 nowMs);
QVariantMap alertCardData(const data::MessageDetailEntity& alert);

/// The relative age of an alert in the current texts.
QString alertTimeAgo(const data::MessageDetailEntity& alert);
/// The relative age at `nowMs` of an alert created at `createdAt` (the epoch when absent) in the current
/// texts.
QString alertTimeAgo(std::optional<qint64> createdAt, qint64 nowMs);

} // namespace ql::pages
