#pragma once

// Stored files of a message and the owner, sender and location of a reply. Every member but those of
// QLBelongTo is optional; "createdDate" and "lastModifiedDate" stay text.

#include "kernel/json/record.h"

namespace ql::rest {

/// Metadata of a stored file; all three are text here.
struct QLMetadata {
    std::optional<QString> organizationId;
    std::optional<QString> length;
    std::optional<QString> contentType;
    QL_RECORD(QLMetadata);
};

/// An attached file.
struct QLAttachment {
    std::optional<qint64> accountId;
    std::optional<qint64> createdId;
    std::optional<QString> createdName;
    std::optional<qint64> lastModifiedId;
    std::optional<QString> createdDate;
    std::optional<QString> lastModifiedDate;
    std::optional<qint64> organizationId;
    std::optional<qint64> resourceBundleId;
    std::optional<QString> id;
    std::optional<qint64> longId;
    std::optional<QString> fileId;
    std::optional<QString> s3Etag;
    std::optional<QString> bucket;
    std::optional<QString> name;
    std::optional<QLMetadata> metadata;
    std::optional<QString> contentType;
    std::optional<qint64> length;
    QL_RECORD(QLAttachment);
};

/// An audio recording.
struct QLAudio {
    std::optional<qint64> accountId;
    std::optional<qint64> createdId;
    std::optional<QString> createdName;
    std::optional<qint64> lastModifiedId;
    std::optional<QString> createdDate;
    std::optional<QString> lastModifiedDate;
    std::optional<qint64> organizationId;
    std::optional<qint64> resourceBundleId;
    std::optional<QString> id;
    std::optional<qint64> longId;
    std::optional<QString> fileId;
    std::optional<QString> s3Etag;
    std::optional<QString> bucket;
    std::optional<QString> name;
    std::optional<QLMetadata> metadata;
    std::optional<qint64> bit;
    std::optional<qint64> rate;
    std::optional<QString> contentType;
    std::optional<qint64> length;
    QL_RECORD(QLAudio);
};

/// An image.
struct QLImage {
    std::optional<qint64> accountId;
    std::optional<qint64> createdId;
    std::optional<qint64> lastModifiedId;
    std::optional<QString> lastModifiedDate;
    std::optional<qint64> organizationId;
    std::optional<qint64> resourceBundleId;
    std::optional<QString> id;
    std::optional<qint64> longId;
    std::optional<QString> fileId;
    std::optional<QString> s3Etag;
    std::optional<QString> bucket;
    std::optional<QString> name;
    std::optional<QLMetadata> metadata;
    std::optional<QString> contentType;
    std::optional<qint64> length;
    QL_RECORD(QLImage);
};

/// The account a reply belongs to; every member is required ("orgnizationId" is the server's key).
struct QLBelongTo {
    QString id;
    qint64 longId = 0;
    qint64 userId = 0;
    bool acceptPushEnabled = false;
    QString prioritySound;
    QString nonPrioritySound;
    bool privacyPushEnabled = false;
    qint64 orgnizationId = 0;
    QString hashAlgorithm;
    qint64 loginFailureCounter = 0;
    QL_RECORD(QLBelongTo);
};

/// The sender of a reply; ids come as text and as integers.
struct QLSender {
    std::optional<QString> id;
    std::optional<QString> contactId;
    std::optional<QString> organizationId;
    std::optional<QString> accountId;
    std::optional<qint64> longId;
    std::optional<qint64> longContactId;
    std::optional<qint64> longOrganizationId;
    std::optional<qint64> longAccountId;
    std::optional<qint64> individualAccountId;
    QL_RECORD(QLSender);
};

/// The location of a reply, as text.
struct QLNotificationLocation {
    std::optional<QString> longitude;
    std::optional<QString> latitude;
    QL_RECORD(QLNotificationLocation);
};

} // namespace ql::rest
