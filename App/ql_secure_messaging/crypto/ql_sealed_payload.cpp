/*
 * Turns payloads received on a chat channel into bounded message records, and opens the
 * organisation channel's sealed values. A sealed payload passes through `sealedParts`,
 * `SealedOpening::open` and `receivedRecord`, in that order; a plain one skips the first two. The
 * SealedOpening carries the state between these steps, and `parts` being set is what marks a
 * payload as sealed. Unreadable input ends in a FormatException or its subclass
 * QLUnreadableRecord, which `isMalformedRecord` recognises.
 */
#include "ql_secure_messaging/crypto/ql_sealed_payload.h"

#include "kernel/errors.h"
#include "ql_rest_api/ql_log.h"
#include "ql_secure_messaging/models/ql_base_message.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"

#include <nlohmann/json.hpp>

#include <QStringDecoder>
#include <QUuid>

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace ql::sm {

using rest::Log;

namespace {

/// Cuts one text member of a received record to the bound, logging what was cut (never the text).
void boundText(std::optional<QString>& text, const char* member, const QLPubNubMessage& record, const QString& channel)
{
    const qsizetype limit = QLSecureMessagingCache::kMaxRecordText;
    if (!text || text->size() <= limit)
        return;
    const qsizetype was = text->size();
    // A cut between the halves of a surrogate pair would leave broken text. If the last kept unit
    // is a high surrogate, it goes too, so the result is one unit shorter than the limit.
    qsizetype end = limit;
    if (text->at(end - 1).isHighSurrogate())
        --end;
    text->truncate(end);
    Log::w(QLSecureMessagingCache::logTag(), u"Cut the %1 of a %2 record on %3 from %4 to %5 characters"_s
                                                 .arg(QString::fromLatin1(member), wireValue(record.type), channel)
                                                 .arg(was)
                                                 .arg(end));
}

// An object member's standard Base64 text, decoded strictly; none when it is missing or not such text.
std::optional<QByteArray> decodedMember(const json::Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    const auto& text = it->get_ref<const std::string&>();
    return decodeBase64Strict(QByteArrayView(text.data(), qsizetype(text.size())));
}

} // namespace

SealedOpening::~SealedOpening()
{
    // Runs on every exit, exceptions included, so opened bytes that were never parsed are cleared
    // too.
    wipe(plain);
}

void SealedOpening::open(const unsigned char* key)
{
    // `parts` must be set and its box at least as long as the authenticator, or this size would be
    // negative; the functions here check both first. The plaintext is 16 bytes shorter than the
    // box: 50 sealed bytes open to 34.
    plain.resize(parts->sealed.size() - qsizetype(crypto_secretbox_MACBYTES));
    opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                        reinterpret_cast<const unsigned char*>(parts->sealed.constData()),
                                        quint64(parts->sealed.size()),
                                        reinterpret_cast<const unsigned char*>(parts->nonce.constData()), key)
             == 0;
}

SealedOpening::Parts sealedParts(const json::Json& payload)
{
    auto sealed = decodedMember(payload, "ciphertext");
    auto nonce = decodedMember(payload, "nonce");
    if (!sealed || !nonce)
        throw QLUnreadableRecord("The message's ciphertext or nonce is not Base64");
    // `open` passes the nonce to libsodium without a length and subtracts the authenticator from
    // the box size, so both lengths are settled here.
    if (nonce->size() != crypto_secretbox_NONCEBYTES || sealed->size() < qsizetype(crypto_secretbox_MACBYTES))
        throw QLUnreadableRecord("The message's ciphertext or nonce has a wrong length");
    return {std::move(*sealed), std::move(*nonce)};
}

json::Json plainRecord(json::Json record)
{
    // Anything but an object passes unchanged and is left for `QLPubNubMessage::fromJson` to
    // judge.
    if (record.is_object()) {
        if (!record.contains("id"))
            record["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        const auto type = record.find("type");
        if (type != record.end() && type->is_string() && type->get_ref<const std::string&>() == "AWAY")
            *type = "AWAY_MESSAGE";
    }
    return record;
}

json::Json parseOpened(QByteArray& plain)
{
    // Read with the bounded reader: another member's payload may nest without end.
    std::optional<json::Json> record = json::tryParse(plain);
    // Wiped before the result is looked at, so the bytes are cleared whether or not they parsed.
    wipe(plain);
    if (!record)
        throw QLUnreadableRecord("The opened message is not JSON text");
    return std::move(*record);
}

QLPubNubMessage boundRecord(QLPubNubMessage record, const QString& channel)
{
    boundText(record.content, "content", record, channel);
    boundText(record.newName, "newName", record, channel);
    boundText(record.oldName, "oldName", record, channel);
    boundText(record.awayMessage, "awayMessage", record, channel);
    boundText(record.preview, "preview", record, channel);
    return record;
}

QLPubNubMessage receivedRecord(SealedOpening& opening, json::Json payload, const QString& channel)
{
    json::Json record;
    if (!opening.parts) {
        record = plainRecord(std::move(payload));
    } else {
        // A sealed record goes to `fromJson` as it was sent: it gets neither a new id nor the AWAY
        // renaming of `plainRecord`.
        if (!opening.opened)
            throw QLUnreadableRecord("The message does not open with the key of " + channel.toStdString());
        record = parseOpened(opening.plain);
    }
    QLPubNubMessage read;
    try {
        read = QLPubNubMessage::fromJson(record);
    } catch (...) {
        // Another member's junk: a warning of its own kind, never a crash report.
        const std::string why = describe(std::current_exception());
        Log::refused(QLSecureMessagingCache::logTag(), u"decryptError: "_s + QString::fromStdString(why));
        throw QLUnreadableRecord("The message is not a record: " + why);
    }
    return boundRecord(std::move(read), channel);
}

bool isMalformedRecord(const std::exception_ptr& failure)
{
    // `failure` must not be null. QLUnreadableRecord derives from FormatException, so this one
    // handler matches both.
    try {
        std::rethrow_exception(failure);
    } catch (const FormatException&) {
        return true;
    } catch (...) {
        return false;
    }
}

QLPubNubMessage openReceivedPayload(json::Json payload, const GuardedBytes& key, const QString& channel)
{
    SealedOpening opening;
    if (isEncryptedPayload(payload)) {
        opening.parts = sealedParts(payload);
        // The guarded key is readable only while this callback runs, so the box is opened inside
        // it.
        key.read([&](const unsigned char* secret) { opening.open(secret); });
    }
    return receivedRecord(opening, std::move(payload), channel);
}

QString openOrganizationValue(const QString& value, const QString& nonce, const GuardedBytes& key)
{
    auto sealed = decodeBase64Strict(value);
    auto nonceBytes = decodeBase64Strict(nonce);
    if (!sealed || !nonceBytes || nonceBytes->size() != crypto_secretbox_NONCEBYTES
        || sealed->size() < qsizetype(crypto_secretbox_MACBYTES))
        throw FormatException("The organisation value or its nonce is not valid");
    SealedOpening opening;
    opening.parts = SealedOpening::Parts {std::move(*sealed), std::move(*nonceBytes)};
    key.read([&](const unsigned char* secret) { opening.open(secret); });
    if (!opening.opened)
        throw FormatException("The organisation value does not open");
    const QByteArray& plain = opening.plain;
    // Valid UTF-8 reads as UTF-8; anything else one character per byte.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The stateless decoder reports a sequence cut off at the end as an error. Bytes C3 A9 decode
    // to one accented letter, while a lone E9 is not valid UTF-8 and becomes that same letter
    // through the fallback.
    QString text = decoder.decode(plain);
    if (decoder.hasError())
        text = toStringFromCharCodes(plain);
    return text;
}

} // namespace ql::sm
