#pragma once

#include "ql_local_storage/box_value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <memory>

namespace ql {

class BoxReader;
class BoxWriter;

/// Reads and writes the records of one registered type. The record's bytes follow its type byte.
class BoxAdapter {
public:
    virtual ~BoxAdapter() = default;
    /// The type id, 0-223.
    virtual int typeId() const = 0;
    virtual BoxValue::Record read(BoxReader& reader) const = 0;
    virtual void write(BoxWriter& writer, const BoxRecord& record) const = 0;
};

/// The registered record types, by type id.
class BoxAdapters {
public:
    /// Registers `adapter`; a type id outside 0-223 or one already registered throws `BoxError`.
    void add(std::shared_ptr<const BoxAdapter> adapter);
    bool contains(int typeId) const { return m_adapters.contains(typeId); }
    const BoxAdapter* find(int typeId) const;

private:
    QHash<int, std::shared_ptr<const BoxAdapter>> m_adapters;
};

/// Reads box values from bytes (little-endian), which must outlive the reader. Reading past the end throws `BoxError`
/// "Not enough bytes available."; an unknown type byte throws "Cannot read, unknown typeId: …".
class BoxReader {
public:
    BoxReader(QByteArrayView bytes, const BoxAdapters* adapters = nullptr);

    qsizetype remaining() const { return m_bytes.size() - m_position; }
    qsizetype position() const { return m_position; }

    quint8 readByte();
    quint32 readUint32();
    double readDouble();
    std::int64_t readInt64();
    QByteArrayView readBytes(qsizetype count);
    /// A 4-byte count, then that many UTF-8 bytes.
    QString readText();
    /// A type byte and its data.
    BoxValue readValue();

private:
    void require(qsizetype count) const;
    /// A 4-byte count of items of at least `itemSize` bytes each, checked against what is left.
    quint32 readCount(qsizetype itemSize);

    QByteArrayView m_bytes;
    qsizetype m_position = 0;
    const BoxAdapters* m_adapters;
    int m_depth = 0;
};

/// Writes box values (little-endian). A record of an unregistered type throws `BoxError`
/// "Cannot write, unknown type: … . Did you forget to register an adapter?".
class BoxWriter {
public:
    explicit BoxWriter(const BoxAdapters* adapters = nullptr) : m_adapters(adapters) {}

    void writeByte(quint8 value);
    void writeUint32(quint32 value);
    void writeDouble(double value);
    void writeInt64(std::int64_t value);
    void writeBytes(QByteArrayView bytes);
    void writeText(const QString& text);
    void writeValue(const BoxValue& value);

    const QByteArray& bytes() const { return m_bytes; }
    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
    const BoxAdapters* m_adapters;
    int m_depth = 0;
};

/// Value type bytes.
namespace box_type {
inline constexpr quint8 Null = 0, Int = 1, Double = 2, Bool = 3, Text = 4, Bytes = 5, IntList = 6, DoubleList = 7, BoolList = 8,
                        TextList = 9, List = 10, Map = 11, ExactInt = 12, ExactIntList = 13, FirstRecord = 32;
/// Integers up to 2^53 in magnitude are written as doubles (types 1 and 6); beyond that a double would round
/// them, so they, and integer lists holding one, are written as 8-byte signed integers (types 12 and 13).
inline constexpr std::int64_t kLargestDoubleExactInt = std::int64_t(1) << 53;
} // namespace box_type

/// How deeply lists and maps may nest in one value.
inline constexpr int kMaxBoxValueDepth = 64;

} // namespace ql
