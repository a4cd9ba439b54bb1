#pragma once

// The chat push payload published on a chat's push channel, and the away metadata of a member.

#include "kernel/json/record.h"
#include "ql_rest_api/ql_environment.h"

#include <QList>
#include <QString>

#include <optional>

namespace ql::sm {

struct QLPnFcmAndroidData {
    QString conversation;
    QString senderContactId;
    QString pushPurpose;
    QString alert;
    QL_RECORD(QLPnFcmAndroidData);
};

struct QLAndroidFcm {
    QLPnFcmAndroidData data;
    QString priority;
    QL_RECORD(QLAndroidFcm);
};

struct QLPnFcm {
    QLAndroidFcm android;
    QL_RECORD(QLPnFcm);
};

struct QLAlert {
    QString locKey;
    QList<QString> locArgs;
    QL_RECORD(QLAlert);
};

struct QLAps {
    QLAlert alert;
    QString sound;
    QL_RECORD(QLAps);
};

struct QLPnApns {
    QLAps aps;
    QString conversation;
    QString senderContactId;
    QString pushPurpose;
    QL_RECORD(QLPnApns);
};

/// Published plain on a chat's push channel after an own text message; the push gateway hands the
/// "data" object to the receiving devices.
struct QlNotificationPayload {
    QLPnFcm pnFcm;
    QLPnApns pnApns;
    bool isQlx = true;
    QL_RECORD(QlNotificationPayload);

    static QString pushPurpose() { return QStringLiteral("Secure Collaboration"); }
    static QString sound() { return QStringLiteral("IncidentPushTone.wav"); }

    /// The payload for a message in the chat `conversation` (its context string; empty when none) from
    /// `senderContactId` (empty when unknown), announced with `alert` (the "New Secure Message" text of
    /// the sender's language).
    static QlNotificationPayload make(const QString& conversation, const QString& senderContactId, const QString& alert);
};

/// The custom part of a member's away metadata.
struct QLAwayCustom {
    QString organizationId;
    QString contactId;
    std::optional<QString> awayMessage;
    bool awayEnabled = false;
    QL_RECORD(QLAwayCustom);
};

/// A member's away status as publish/subscribe user metadata: the user id and the custom members, no
/// other metadata.
struct QLAwayMetadata {
    QString userId;
    QLAwayCustom custom;

    /// The region's name in lower case, "-", the organisation id, "-", the chat contact id ("eu-123-456").
    static QString userIdOf(rest::QLRegion region, const QString& organizationId, const QString& contactId);
    static QLAwayMetadata make(rest::QLRegion region, const QString& organizationId, const QString& contactId,
                               const std::optional<QString>& awayMessage, bool awayEnabled);
};

} // namespace ql::sm
