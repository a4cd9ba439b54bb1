#pragma once

#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_chat_dto.h"
#include "ql_secure_messaging/crypto/ql_sodium.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::sm {

/// Opens chat keys: the server seals each chat's key (and the organisation channel's) in a public-key
/// box for this device's public key; the box's plaintext is the key's Base64 text.
class QLSMUtils {
public:
    explicit QLSMUtils(Ref ref);

    /// The chat key of a chat list entry as Base64; an entry without cipher joins the chat for one.
    QCoro::Task<QString> getSymmetricKeyFromCipher(rest::QLChatInfoDto entry);
    QCoro::Task<QString> getSymmetricKeyFromCipher(rest::QLCipherDto cipher);

    /// Opens `cipher` with the device's secret key: the chat key as Base64. Throws ql::FormatException
    /// for a nonce of another length than 24 bytes, a sender key of another length than 32, a box
    /// shorter than its authenticator, a box that does not open, or a plaintext that is not the
    /// Base64 of 32 bytes.
    static QString openCipher(const rest::QLCipherDto& cipher, const QLKeyPair& device);

private:
    Ref m_ref;
};

/// The process's chat-key opener.
extern const Provider<std::shared_ptr<QLSMUtils>> qlSmUtilsProvider;

} // namespace ql::sm
