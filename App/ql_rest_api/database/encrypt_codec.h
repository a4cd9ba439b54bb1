#pragma once

#include "kernel/json/json.h"
#include "ql_rest_api/database/salsa20.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace ql::rest {

/// Turns the JSON value of a database entry into the text of its line, and back.
class ValueCodec {
public:
    virtual ~ValueCodec() = default;
    virtual QByteArray encode(const json::Json& value) const = 0;
    /// Throws ql::FormatException when the text is not something this codec wrote.
    virtual json::Json decode(QByteArrayView text) const = 0;
};

/// A document database's codec: the signature kept in its meta line and the value codec.
struct DatabaseCodec {
    QString signature;
    std::shared_ptr<const ValueCodec> codec;
};

/// value → base64(8 random nonce bytes) + base64(Salsa20(compact JSON as UTF-8)).
class EncryptEncoder {
public:
    explicit EncryptEncoder(std::shared_ptr<const Salsa20> cipher) : m_cipher(std::move(cipher)) {}
    QByteArray convert(const json::Json& value) const;

private:
    std::shared_ptr<const Salsa20> m_cipher;
};

/// The encoder's text → value: the first 12 characters are the nonce, the rest the ciphertext.
class EncryptDecoder {
public:
    explicit EncryptDecoder(std::shared_ptr<const Salsa20> cipher) : m_cipher(std::move(cipher)) {}
    json::Json convert(QByteArrayView text) const;

private:
    std::shared_ptr<const Salsa20> m_cipher;
};

/// The "encrypt" codec: Salsa20/20 keyed with the MD5 digest of the password's UTF-8 bytes. Encoder and
/// decoder share one cipher.
class EncryptCodec final : public ValueCodec {
public:
    static QString signature() { return QStringLiteral("encrypt"); }
    /// The 16-byte key of a password.
    static QByteArray keyOf(const QString& password);

    explicit EncryptCodec(const QString& password);

    QByteArray encode(const json::Json& value) const override { return m_encoder.convert(value); }
    json::Json decode(QByteArrayView text) const override { return m_decoder.convert(text); }

private:
    explicit EncryptCodec(std::shared_ptr<const Salsa20> cipher);

    EncryptEncoder m_encoder;
    EncryptDecoder m_decoder;
};

} // namespace ql::rest
