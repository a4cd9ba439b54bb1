#pragma once

// Opening what peers seal with a chat key: the Base64 and length checks of a sealed payload, the box
// opening, the bounded reading of the opened record, and the organisation channel's sealed values.
// Pure functions over a given key: the chat cache looks the key up and calls these.

#include "kernel/json/json.h"
#include "ql_secure_messaging/crypto/ql_sodium.h"
#include "ql_secure_messaging/models/ql_pubnub_message.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace ql::sm {

/// A received payload that is no record: not sealed as one, not opening with the channel's key, no JSON,
/// or JSON that is not a record (no id, an unknown type). Any member can publish such a payload: it is
/// refused (a warning), never a failure of the program.
class QLUnreadableRecord : public FormatException {
public:
    using FormatException::FormatException;
};

/// Whether `failure` is a received record refused as unreadable or malformed (a text without content).
bool isMalformedRecord(const std::exception_ptr& failure);

/// A sealed payload on its way to a record: its decoded box and nonce, then the opened bytes (wiped
/// with the object).
struct SealedOpening {
    struct Parts {
        QByteArray sealed;
        QByteArray nonce;
    };
    std::optional<Parts> parts;
    std::exception_ptr failure;
    QByteArray plain;
    bool opened = false;

    SealedOpening() = default;
    SealedOpening(const SealedOpening&) = delete;
    SealedOpening& operator=(const SealedOpening&) = delete;
    ~SealedOpening();

    /// Opens the box of `parts` with a 32-byte secret-box key; `opened` says whether it did.
    void open(const unsigned char* key);
};

/// The box and nonce of a sealed payload ("ciphertext", "nonce"), checked before any key is looked up.
/// Throws QLUnreadableRecord when either is missing or not standard Base64, the nonce is not 24 bytes
/// or the box is shorter than its authenticator.
SealedOpening::Parts sealedParts(const json::Json& payload);

/// A plain payload as a record: a new id when it has none, "AWAY" read as "AWAY_MESSAGE".
json::Json plainRecord(json::Json record);

/// Opened bytes as JSON, read with the bounded reader and wiped; a failure names no part of them.
json::Json parseOpened(QByteArray& plain);

/// A received record with its texts cut to QLSecureMessagingCache::kMaxRecordText, logging what was cut.
QLPubNubMessage boundRecord(QLPubNubMessage record, const QString& channel);

/// The record of a received payload whose opening (if sealed) has been tried: plain payloads read as
/// `plainRecord`, sealed ones must have opened. Throws QLUnreadableRecord (a record that does not read
/// is logged as refused, "decryptError").
QLPubNubMessage receivedRecord(SealedOpening& opening, json::Json payload, const QString& channel);

/// One received payload read with the channel's chat key, as the cache reads each payload of a page.
QLPubNubMessage openReceivedPayload(json::Json payload, const GuardedBytes& key, const QString& channel);

/// One organisation value (Base64 box) sealed under `nonce` (Base64) with the organisation key: its
/// text, read as UTF-8 when it is valid UTF-8, else one character per byte. Throws ql::FormatException
/// when the texts are not Base64 of the right lengths or the box does not open.
QString openOrganizationValue(const QString& value, const QString& nonce, const GuardedBytes& key);

} // namespace ql::sm
