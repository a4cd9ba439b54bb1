#include "ql_local_storage/box_frame.h"

#include "ql_local_storage/box_cipher.h"
#include "ql_local_storage/box_codec.h"
#include "ql_local_storage/box_error.h"

#include <QtEndian>

#include <zlib.h>

#include <new>

using namespace Qt::StringLiterals;

namespace ql {

namespace {

constexpr quint8 kIntKey = 0;
constexpr quint8 kTextKey = 1;
constexpr qsizetype kMinFrameLength = 8;
// Deletion frames of a key of U+0000, "batch:" and a count open a batch. Text keys of values never
// begin with U+0000, so no value of the box can be lost to them.
QString batchKeyPrefix()
{
    return QString(QChar(u'\0')) + u"batch:"_s;
}

quint32 checksum(quint32 start, QByteArrayView bytes)
{
    return quint32(crc32_z(start, reinterpret_cast<const Bytef*>(bytes.data()), size_t(bytes.size())));
}

QByteArray encodeFrame(const BoxKey& key, const BoxValue* value, const BoxCipher* cipher, const BoxAdapters* adapters)
{
    BoxWriter frame(adapters);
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
        BoxWriter plain(adapters);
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

// A frame whose length, checksum and key are whole; its value part is not decoded yet.
struct RawFrame {
    BoxKey key;
    QByteArrayView valuePart;
    qsizetype length = 0;
};

std::optional<RawFrame> rawFrameAt(QByteArrayView file, qsizetype offset, quint32 start)
{
    if (file.size() - offset < 4)
        return std::nullopt;
    const qsizetype length = qFromLittleEndian<quint32>(file.data() + offset);
    if (length < kMinFrameLength || length > file.size() - offset)
        return std::nullopt;
    const QByteArrayView body = file.sliced(offset, length - 4);
    if (checksum(start, body) != qFromLittleEndian<quint32>(file.data() + offset + length - 4))
        return std::nullopt;

    // The key must fit in the frame before the checksum; anything else is a corrupt frame.
    if (body.size() < 5)
        return std::nullopt; // no room for the key kind
    qsizetype position = 4;
    const quint8 kind = quint8(body[position++]);
    if (kind == kIntKey && body.size() - position >= 4)
        return RawFrame {BoxKey(qFromLittleEndian<quint32>(body.data() + position)), body.sliced(position + 4), length};
    if (kind == kTextKey && body.size() - position >= 1) {
        const qsizetype size = quint8(body[position++]);
        if (body.size() - position >= size)
            return RawFrame {BoxKey(QString::fromUtf8(body.sliced(position, size))), body.sliced(position + size), length};
    }
    return std::nullopt;
}

// The number of frames a batch header announces; none for any other frame.
std::optional<int> batchFrameCount(const RawFrame& frame)
{
    const QString prefix = batchKeyPrefix();
    if (frame.key.isInt() || !frame.valuePart.isEmpty() || !frame.key.textKey().startsWith(prefix))
        return std::nullopt;
    bool ok = false;
    const int count = frame.key.textKey().sliced(prefix.size()).toInt(&ok);
    return ok && count > 0 ? std::optional<int>(count) : std::nullopt;
}

// True when `count` whole frames follow from `offset`.
bool wholeFrames(QByteArrayView file, qsizetype offset, int count, quint32 start)
{
    for (int i = 0; i < count; ++i) {
        const std::optional<RawFrame> frame = rawFrameAt(file, offset, start);
        if (!frame)
            return false;
        offset += frame->length;
    }
    return true;
}

BoxValue readFrameValue(QByteArrayView valuePart, const BoxCipher* cipher, const BoxAdapters& adapters)
{
    try {
        const QByteArray plain = cipher ? cipher->decrypt(valuePart) : QByteArray();
        BoxReader reader(cipher ? QByteArrayView(plain) : valuePart, &adapters);
        return reader.readValue();
    } catch (const std::bad_alloc&) {
        // A value too large for the memory at hand is a value this box cannot read, not the end of the process.
        throw BoxError(u"Cannot read, not enough memory."_s);
    }
}

} // namespace

void checkBoxKey(const BoxKey& key)
{
    if (key.isInt())
        return;
    const QString& text = key.textKey();
    if (text.toUtf8().size() > 255)
        throw BoxError(u"Text keys must be at most 255 bytes of UTF-8."_s);
    if (text.startsWith(QChar(u'\0')))
        throw BoxError(u"Text keys must not begin with U+0000."_s);
}

QByteArray encodeBoxFrame(const BoxKey& key, const BoxValue* value, const BoxCipher* cipher, const BoxAdapters& adapters)
{
    checkBoxKey(key);
    return encodeFrame(key, value, cipher, &adapters);
}

QByteArray encodeBoxBatchHeader(int frameCount, const BoxCipher* cipher)
{
    return encodeFrame(BoxKey(batchKeyPrefix() + QString::number(frameCount)), nullptr, cipher, nullptr);
}

BoxFileContents readBoxFrames(QByteArrayView file, const BoxCipher* cipher, const BoxAdapters& adapters)
{
    BoxFileContents contents;
    const quint32 start = cipher ? cipher->keyCrc() : 0;
    qsizetype offset = 0;
    while (const std::optional<RawFrame> raw = rawFrameAt(file, offset, start)) {
        if (const std::optional<int> count = batchFrameCount(*raw)) {
            // All of the batch or none of it: a frame missing or damaged drops the batch from its header on.
            if (!wholeFrames(file, offset + raw->length, *count, start)) {
                contents.batchCutShort = true;
                break;
            }
            offset += raw->length; // the header itself changes nothing
            continue;
        }
        BoxFrame frame {raw->key, std::nullopt, offset, quint32(raw->length)};
        if (!raw->valuePart.isEmpty())
            frame.value = readFrameValue(raw->valuePart, cipher, adapters);
        contents.frames.push_back(std::move(frame));
        offset += raw->length;
    }
    contents.validLength = offset;
    return contents;
}

} // namespace ql
