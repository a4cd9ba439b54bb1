#pragma once

#include "ql_platform_channels/encodable_value.h"
#include "ql_platform_channels/export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace ql::channels {

/// The outcome of decoding untrusted bytes: a value, or the reason the bytes were refused.
template<typename T>
struct Decoded {
    std::optional<T> value;
    QString error;

    explicit operator bool() const { return value.has_value(); }
};

/// Writes values of the standard message codec into a growing buffer (little-endian; sizes and
/// alignment as the format defines them, alignment counted from the buffer's start).
class QL_CHANNELS_EXPORT StandardWriter {
public:
    explicit StandardWriter(QByteArray& out) : m_out(out) {}

    void writeValue(const EncodableValue& value);
    void writeSize(quint32 size);
    void writeByte(quint8 byte) { m_out.append(static_cast<char>(byte)); }

private:
    void align(int alignment);
    template<typename T>
    void writeRaw(const T& value);
    template<typename T>
    void writeArray(const std::vector<T>& values, int alignment);

    QByteArray& m_out;
};

/// Reads values of the standard message codec from untrusted bytes. Every read is bounds-checked; the
/// first failure sets error() and every later read fails too.
class QL_CHANNELS_EXPORT StandardReader {
public:
    /// Lists and maps nested deeper than this are refused, so hostile input cannot exhaust the stack.
    static constexpr int kMaxDepth = 128;

    explicit StandardReader(QByteArrayView bytes) : m_bytes(bytes) {}

    std::optional<EncodableValue> readValue();
    std::optional<quint8> readByte();
    bool atEnd() const { return m_pos == m_bytes.size(); }
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    /// Records a failure of the caller's own (for example a wrong envelope byte).
    void fail(const QString& error);
    /// Type codes (128 and above) read as a `CustomEncodableValue`: the code, then one standard value.
    /// Any other unknown code is refused.
    void setCustomTypes(std::vector<quint8> types) { m_customTypes = std::move(types); }

private:
    std::optional<EncodableValue> readValueAt(int depth);
    std::optional<quint32> readSize();
    bool align(int alignment);
    template<typename T>
    std::optional<T> readRaw();
    template<typename T>
    std::optional<std::vector<T>> readArray(int alignment);

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    QString m_error;
    std::vector<quint8> m_customTypes;
};

/// The standard message codec: one value per message.
class QL_CHANNELS_EXPORT StandardMessageCodec {
public:
    static QByteArray encode(const EncodableValue& value);
    /// Decodes one message. An empty message is the null value; a wrong type byte, a size past the end,
    /// invalid UTF-8 or bytes after the value are refused.
    static Decoded<EncodableValue> decode(QByteArrayView bytes);
    /// As above, also reading the given custom type codes (see `StandardReader::setCustomTypes`).
    static Decoded<EncodableValue> decode(QByteArrayView bytes, std::vector<quint8> customTypes);
};

} // namespace ql::channels
