/*
 * Converts values to and from a byte format in which a type byte comes first, followed by a size,
 * padding or payload as the type needs. Writer and reader mirror each other and recurse for lists,
 * maps and custom values. Padding is counted from the start of the whole buffer, so both sides
 * must begin at the same offset, envelope byte included. The reader moves one position forward and
 * keeps the first error; after a failure its reads return nothing, which lets callers chain
 * several reads and check once at the end.
 */
#include "ql_platform_channels/standard_message_codec.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace ql::channels {
namespace {

// These numbers are the bytes on the wire, shared by writer and reader, so changing one breaks
// messages exchanged with other programs. A byte without an entry, such as 5, is refused when
// read.
enum Type : quint8 {
    Null = 0,
    True = 1,
    False = 2,
    Int32 = 3,
    Int64 = 4,
    Float64 = 6,
    String = 7,
    Bytes = 8,
    Int32Array = 9,
    Int64Array = 10,
    Float64Array = 11,
    List = 12,
    Map = 13,
    Float32Array = 14,
};

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the codec writes host-order numbers, which must be little-endian");

// Room reserved ahead for a list or map. A count is only a claim of the input: at every nesting level
// it may be as large as the whole message, so larger collections grow as their entries are read.
constexpr quint32 kReserveLimit = 1024;

// A claimed count of 1000000 reserves 1024 entries, a count of 3 reserves 3.
std::size_t reservable(quint32 count)
{
    return std::min(count, kReserveLimit);
}

} // namespace

// Appends the bytes as they lie in memory, without padding; callers align first where the format
// asks for it. Plain int32 and int64 values follow their type byte directly, while doubles and
// array elements are aligned.
template<typename T>
void StandardWriter::writeRaw(const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    m_out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

void StandardWriter::align(int alignment)
{
    // A double written first has its type byte at 0, so the size is 1 and seven zeros move the
    // number to offset 8. Behind an envelope byte the size is 2 and six zeros do.
    const qsizetype mod = m_out.size() % alignment;
    if (mod != 0)
        m_out.append(alignment - mod, '\0');
}

void StandardWriter::writeSize(quint32 size)
{
    // The bytes 254 and 255 announce a longer size, so a single byte holds at most 253. For
    // example, 253 is written as one byte, 254 as 254 254 0, and 65536 as 255 0 0 1 0.
    if (size < 254) {
        writeByte(static_cast<quint8>(size));
    } else if (size <= 0xffff) {
        writeByte(254);
        writeRaw(static_cast<quint16>(size));
    } else {
        writeByte(255);
        writeRaw(size);
    }
}

template<typename T>
void StandardWriter::writeArray(const std::vector<T>& values, int alignment)
{
    writeSize(static_cast<quint32>(values.size()));
    // The padding comes after the size and is written even for an empty array, because the reader
    // skips it before it looks at the elements. An int32 array of three takes 1 type byte, 1 size
    // byte, 2 of padding and 12 of data.
    align(alignment);
    if (!values.empty())
        m_out.append(reinterpret_cast<const char*>(values.data()), qsizetype(values.size() * sizeof(T)));
}

void StandardWriter::writeValue(const EncodableValue& value)
{
    const EncodableVariant& v = value.variant();
    if (std::holds_alternative<std::monostate>(v)) {
        writeByte(Null);
    } else if (const auto* b = std::get_if<bool>(&v)) {
        writeByte(*b ? True : False);
    } else if (const auto* i = std::get_if<qint32>(&v)) {
        writeByte(Int32);
        writeRaw(*i);
    } else if (const auto* l = std::get_if<qint64>(&v)) {
        // Integers that fit in 32 bits always travel as int32.
        if (*l >= std::numeric_limits<qint32>::min() && *l <= std::numeric_limits<qint32>::max()) {
            // The original width is lost: a qint64 of 5 becomes 3 5 0 0 0 and is read back as a
            // qint32. Code that reads integers must accept both types.
            writeByte(Int32);
            writeRaw(static_cast<qint32>(*l));
        } else {
            writeByte(Int64);
            writeRaw(*l);
        }
    } else if (const auto* d = std::get_if<double>(&v)) {
        writeByte(Float64);
        align(8);
        writeRaw(*d);
    } else if (const auto* s = std::get_if<QString>(&v)) {
        writeByte(String);
        // The size counts UTF-8 bytes, not characters, so the text has to be converted first: "é"
        // has size 2.
        const QByteArray utf8 = s->toUtf8();
        writeSize(static_cast<quint32>(utf8.size()));
        m_out.append(utf8);
    } else if (const auto* bytes = std::get_if<QByteArray>(&v)) {
        writeByte(Bytes);
        writeSize(static_cast<quint32>(bytes->size()));
        m_out.append(*bytes);
    } else if (const auto* a = std::get_if<std::vector<qint32>>(&v)) {
        writeByte(Int32Array);
        writeArray(*a, 4);
    } else if (const auto* a = std::get_if<std::vector<qint64>>(&v)) {
        writeByte(Int64Array);
        writeArray(*a, 8);
    } else if (const auto* a = std::get_if<std::vector<double>>(&v)) {
        writeByte(Float64Array);
        writeArray(*a, 8);
    } else if (const auto* a = std::get_if<std::vector<float>>(&v)) {
        writeByte(Float32Array);
        writeArray(*a, 4);
    } else if (const auto* list = std::get_if<EncodableList>(&v)) {
        writeByte(List);
        writeSize(static_cast<quint32>(list->size()));
        for (const EncodableValue& item : *list)
            writeValue(item);
    } else if (const auto* custom = std::get_if<CustomEncodableValue>(&v)) {
        // The custom code takes the place of the type byte and one complete value follows. A
        // missing inner value is written as null, since the reader expects a value there.
        writeByte(custom->type);
        writeValue(custom->value ? *custom->value : EncodableValue());
    } else if (const auto* map = std::get_if<EncodableMap>(&v)) {
        writeByte(Map);
        writeSize(static_cast<quint32>(map->size()));
        // Keys and items alternate in the map's own order, and the size counts pairs, not values.
        for (const auto& [key, item] : *map) {
            writeValue(key);
            writeValue(item);
        }
    }
}

void StandardReader::fail(const QString& error)
{
    // Later failures are mostly consequences of the first, so only the first is kept. `error` must
    // not be empty, because failed() judges by the text.
    if (m_error.isEmpty())
        m_error = error;
}

std::optional<quint8> StandardReader::readByte()
{
    if (failed())
        return std::nullopt;
    if (m_pos >= m_bytes.size()) {
        fail(u"message ends early at byte %1"_s.arg(m_pos));
        return std::nullopt;
    }
    return static_cast<quint8>(m_bytes[m_pos++]);
}

template<typename T>
std::optional<T> StandardReader::readRaw()
{
    if (failed())
        return std::nullopt;
    // The position never passes the end, so this difference can't be negative, and comparing it
    // avoids an addition that might overflow.
    if (m_bytes.size() - m_pos < qsizetype(sizeof(T))) {
        fail(u"message ends early at byte %1"_s.arg(m_pos));
        return std::nullopt;
    }
    T value;
    // Copied rather than read through a cast pointer, as the position need not be aligned for T.
    std::memcpy(&value, m_bytes.data() + m_pos, sizeof(T));
    m_pos += sizeof(T);
    return value;
}

std::optional<quint32> StandardReader::readSize()
{
    const auto first = readByte();
    if (!first)
        return std::nullopt;
    if (*first < 254)
        return *first;
    // Mirrors writeSize: 254 is followed by two bytes of size, 255 by four. A short size in a long
    // form is accepted too.
    if (*first == 254) {
        const auto size = readRaw<quint16>();
        return size ? std::optional<quint32>(*size) : std::nullopt;
    }
    return readRaw<quint32>();
}

bool StandardReader::align(int alignment)
{
    // Must skip exactly what the writer padded. The skipped bytes are not compared with zero.
    const qsizetype mod = m_pos % alignment;
    if (mod == 0)
        return true;
    const qsizetype padding = alignment - mod;
    if (m_bytes.size() - m_pos < padding) {
        fail(u"message ends early in padding at byte %1"_s.arg(m_pos));
        return false;
    }
    m_pos += padding;
    return true;
}

template<typename T>
std::optional<std::vector<T>> StandardReader::readArray(int alignment)
{
    const auto count = readSize();
    if (!count || !align(alignment))
        return std::nullopt;
    // Computed in 64 bits so that a large count can't wrap around: 0x20000000 elements of 8 bytes
    // would give 0 in 32 bits. The check comes before the allocation, which keeps the array no
    // larger than the message.
    const quint64 byteCount = quint64(*count) * sizeof(T);
    if (byteCount > quint64(m_bytes.size() - m_pos)) {
        fail(u"array of %1 elements runs past the end at byte %2"_s.arg(*count).arg(m_pos));
        return std::nullopt;
    }
    std::vector<T> values(*count);
    if (byteCount > 0)
        std::memcpy(values.data(), m_bytes.data() + m_pos, byteCount);
    m_pos += qsizetype(byteCount);
    return values;
}

std::optional<EncodableValue> StandardReader::readValue()
{
    try {
        return readValueAt(0);
    } catch (const std::bad_alloc&) {
        // Untrusted input never ends the process: running out of memory is one more reason to refuse it.
        fail(u"not enough memory to decode the value at byte %1"_s.arg(m_pos));
        return std::nullopt;
    }
}

std::optional<EncodableValue> StandardReader::readValueAt(int depth)
{
    // Kept so that errors can name the type byte's position after reading has moved on.
    const qsizetype start = m_pos;
    const auto type = readByte();
    if (!type)
        return std::nullopt;
    switch (*type) {
    case Null:
        return EncodableValue();
    case True:
        return EncodableValue(true);
    case False:
        return EncodableValue(false);
    case Int32:
        if (const auto v = readRaw<qint32>())
            return EncodableValue(*v);
        return std::nullopt;
    case Int64:
        if (const auto v = readRaw<qint64>())
            return EncodableValue(*v);
        return std::nullopt;
    case Float64:
        if (!align(8))
            return std::nullopt;
        if (const auto v = readRaw<double>())
            return EncodableValue(*v);
        return std::nullopt;
    case String:
    case Bytes: {
        const auto size = readSize();
        if (!size)
            return std::nullopt;
        // Must precede sliced(), which requires the range to lie within the view.
        if (qsizetype(*size) > m_bytes.size() - m_pos) {
            fail(u"text or bytes of size %1 run past the end at byte %2"_s.arg(*size).arg(m_pos));
            return std::nullopt;
        }
        const QByteArrayView data = m_bytes.sliced(m_pos, *size);
        m_pos += *size;
        // Bytes are copied because the view doesn't own the message.
        if (*type == Bytes)
            return EncodableValue(data.toByteArray());
        // A leading U+FEFF is part of the text, not a byte-order mark to drop.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder.decode(data);
        if (decoder.hasError()) {
            fail(u"text at byte %1 is not valid UTF-8"_s.arg(start));
            return std::nullopt;
        }
        return EncodableValue(std::move(text));
    }
    case Int32Array:
        if (auto v = readArray<qint32>(4))
            return EncodableValue(std::move(*v));
        return std::nullopt;
    case Int64Array:
        if (auto v = readArray<qint64>(8))
            return EncodableValue(std::move(*v));
        return std::nullopt;
    case Float64Array:
        if (auto v = readArray<double>(8))
            return EncodableValue(std::move(*v));
        return std::nullopt;
    case Float32Array:
        if (auto v = readArray<float>(4))
            return EncodableValue(std::move(*v));
        return std::nullopt;
    case List:
    case Map: {
        // The outermost value has depth 0, so 128 nested lists are read and the 129th is refused.
        // A plain value inside the 128th is still accepted.
        if (depth >= kMaxDepth) {
            fail(u"values nested deeper than %1 at byte %2"_s.arg(kMaxDepth).arg(start));
            return std::nullopt;
        }
        const auto count = readSize();
        if (!count)
            return std::nullopt;
        // Every value takes at least one byte: a count beyond the bytes left cannot be right.
        const quint64 minimum = quint64(*count) * (*type == Map ? 2 : 1);
        // A map needs two bytes per entry, so a count of 5 with 9 bytes left is refused before
        // anything is reserved.
        if (minimum > quint64(m_bytes.size() - m_pos)) {
            fail(u"%1 of %2 entries runs past the end at byte %3"_s.arg(*type == Map ? u"map"_s : u"list"_s)
                     .arg(*count)
                     .arg(m_pos));
            return std::nullopt;
        }
        if (*type == List) {
            EncodableList list;
            list.reserve(reservable(*count));
            for (quint32 i = 0; i < *count; ++i) {
                auto item = readValueAt(depth + 1);
                if (!item)
                    return std::nullopt;
                list.push_back(std::move(*item));
            }
            return EncodableValue(std::move(list));
        }
        EncodableMap map;
        map.reserve(reservable(*count));
        for (quint32 i = 0; i < *count; ++i) {
            auto key = readValueAt(depth + 1);
            if (!key)
                return std::nullopt;
            auto item = readValueAt(depth + 1);
            if (!item)
                return std::nullopt;
            // Entries are appended as they come: the order is kept and duplicate keys are not
            // merged.
            map.emplace_back(std::move(*key), std::move(*item));
        }
        return EncodableValue(std::move(map));
    }
    default:
        // Only registered codes are accepted, and each counts as a nesting level, because a chain
        // of custom values recurses just as lists do.
        if (*type >= 128 && std::find(m_customTypes.begin(), m_customTypes.end(), *type) != m_customTypes.end()) {
            if (depth >= kMaxDepth) {
                fail(u"values nested deeper than %1 at byte %2"_s.arg(kMaxDepth).arg(start));
                return std::nullopt;
            }
            auto inner = readValueAt(depth + 1);
            if (!inner)
                return std::nullopt;
            return EncodableValue(CustomEncodableValue {*type, std::make_shared<const EncodableValue>(std::move(*inner))});
        }
        fail(u"unknown type byte %1 at byte %2"_s.arg(*type).arg(start));
        return std::nullopt;
    }
}

QByteArray StandardMessageCodec::encode(const EncodableValue& value)
{
    QByteArray out;
    StandardWriter(out).writeValue(value);
    return out;
}

Decoded<EncodableValue> StandardMessageCodec::decode(QByteArrayView bytes)
{
    return decode(bytes, {});
}

Decoded<EncodableValue> StandardMessageCodec::decode(QByteArrayView bytes, std::vector<quint8> customTypes)
{
    if (bytes.isEmpty())
        return {EncodableValue(), {}};
    StandardReader reader(bytes);
    reader.setCustomTypes(std::move(customTypes));
    auto value = reader.readValue();
    // A message is exactly one value, so two null bytes are refused although the first alone would
    // be valid.
    if (value && !reader.atEnd())
        reader.fail(u"trailing bytes after the value"_s);
    if (reader.failed())
        return {std::nullopt, reader.error()};
    return {std::move(value), {}};
}

} // namespace ql::channels
