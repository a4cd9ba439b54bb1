#include "ql_local_storage/box_frame.h"

#include "ql_local_storage/box_cipher.h"
#include "ql_local_storage/box_codec.h"
#include "ql_local_storage/box_error.h"

#include <QtEndian>

#include <zlib.h>

using namespace Qt::StringLiterals;

namespace ql {

namespace {

constexpr quint8 kIntKey = 0;
constexpr quint8 kTextKey = 1;
constexpr qsizetype kMinFrameLength = 8;

quint32 checksum(quint32 start, QByteArrayView bytes)
{
    return quint32(crc32_z(start, reinterpret_cast<const Bytef*>(bytes.data()), size_t(bytes.size())));
}

} // namespace

void checkBoxKey(const BoxKey& key)
{
    if (!key.isInt() && key.textKey().toUtf8().size() > 255)
        throw BoxError(u"Text keys must be at most 255 bytes of UTF-8."_s);
}

QByteArray encodeBoxFrame(const BoxKey& key, const BoxValue* value, const BoxCipher* cipher,
                          const BoxAdapters& adapters)
{
    checkBoxKey(key);
    BoxWriter frame(&adapters);
    frame.writeUint32(0); // length, filled in below
    if (key.isInt()) {
        frame.writeByte(kIntKey);
        frame.writeUint32(key.intKey());
    } else {
        const QByteArray utf8 = key.textKey().toUtf8();
        frame.writeByte(kTextKey);
        frame.writeByte(quint8(utf8.size()));
        frame.writeBytes(utf8);
    }
    if (value) {
        BoxWriter plain(&adapters);
        plain.writeValue(*value);
        frame.writeBytes(cipher ? cipher->encrypt(plain.bytes()) : plain.bytes());
    }
    QByteArray bytes = frame.take();
    if (bytes.size() > qsizetype(0xFFFFFFFFu) - 4)
        throw BoxError(u"The value is too large for a box frame."_s);
    qToLittleEndian(quint32(bytes.size() + 4), bytes.data());
    char crc[4];
    qToLittleEndian(checksum(cipher ? cipher->keyCrc() : 0, bytes), crc);
    bytes.append(crc, 4);
    return bytes;
}

BoxFileContents readBoxFrames(QByteArrayView file, const BoxCipher* cipher, const BoxAdapters& adapters)
{
    BoxFileContents contents;
    const quint32 start = cipher ? cipher->keyCrc() : 0;
    qsizetype offset = 0;
    while (file.size() - offset >= 4) {
        const qsizetype length = qFromLittleEndian<quint32>(file.data() + offset);
        if (length < kMinFrameLength || length > file.size() - offset)
            break;
        const QByteArrayView body = file.sliced(offset, length - 4);
        if (checksum(start, body) != qFromLittleEndian<quint32>(file.data() + offset + length - 4))
            break;

        // The key must fit in the frame before the checksum; anything else is a corrupt frame.
        if (body.size() < 5)
            break; // no room for the key kind
        qsizetype position = 4;
        const quint8 kind = quint8(body[position++]);
        std::optional<BoxKey> key;
        if (kind == kIntKey && body.size() - position >= 4) {
            key = BoxKey(qFromLittleEndian<quint32>(body.data() + position));
            position += 4;
        } else if (kind == kTextKey && body.size() - position >= 1) {
            const qsizetype size = quint8(body[position++]);
            if (body.size() - position >= size) {
                key = BoxKey(QString::fromUtf8(body.sliced(position, size)));
                position += size;
            }
        }
        if (!key)
            break;

        BoxFrame frame{*key, std::nullopt, offset, quint32(length)};
        const QByteArrayView valuePart = body.sliced(position);
        if (!valuePart.isEmpty()) {
            if (cipher) {
                const QByteArray plain = cipher->decrypt(valuePart);
                BoxReader reader(plain, &adapters);
                frame.value = reader.readValue();
            } else {
                BoxReader reader(valuePart, &adapters);
                frame.value = reader.readValue();
            }
        }
        contents.frames.push_back(std::move(frame));
        offset += length;
    }
    contents.validLength = offset;
    return contents;
}

} // namespace ql
