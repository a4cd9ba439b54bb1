/*
 * Turns box values into tagged little-endian bytes and back. A value is a type byte followed by
 * its data; readValue and writeValue call themselves for the items of generic lists and maps, and
 * hand records to the adapter registered for their id. BoxReader moves a position through borrowed
 * bytes and checks what is left before each access, while BoxWriter appends to a buffer of its
 * own. Both count nesting through DepthGuard. A round trip can change a list's type: a generic
 * list holding only integers comes back as an integer list.
 */
#include "ql_local_storage/box_codec.h"

#include "ql_local_storage/box_error.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace ql {

namespace {

// Restores the nesting depth when a list or map has been read or written.
struct DepthGuard {
    // Refers to the m_depth of the reader or writer, so nested calls on the same object share one
    // count.
    int& depth;
    DepthGuard(int& d, const char* direction) : depth(d)
    {
        // A destructor does not run when its constructor throws, so the count is undone here
        // first. Level 64 is accepted and level 65 throws.
        if (++depth > kMaxBoxValueDepth) {
            --depth;
            throw BoxError(QStringLiteral("Cannot %1, values nested too deeply.").arg(QLatin1String(direction)));
        }
    }
    ~DepthGuard() { --depth; }
};

// Whether a double holds the integer exactly.
bool exactAsDouble(std::int64_t value)
{
    return value >= -box_type::kLargestDoubleExactInt && value <= box_type::kLargestDoubleExactInt;
}

// Integers are kept as doubles and read back truncated; out-of-range doubles (only in damaged or
// foreign files) saturate instead of overflowing.
std::int64_t truncateToInt(double value)
{
    // Only NaN differs from itself. It becomes 0, since converting it to an integer is undefined.
    if (value != value)
        return 0;
    if (value <= -9.2233720368547758e18)
        return INT64_MIN;
    // The literal rounds to 2^63, one more than INT64_MAX, so equality has to saturate as well;
    // the cast would be undefined there.
    if (value >= 9.2233720368547758e18)
        return INT64_MAX;
    // Cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
    return std::int64_t(value);
}

// Room reserved ahead for a collection. A count is only a claim of the file: at every nesting level it
// may be as large as the whole frame, so larger collections grow as their items are read.
qsizetype reservable(quint32 count)
{
    return qsizetype(std::min(count, quint32(1024)));
}

// True for an empty list, which is why the callers test for emptiness first.
template<typename T>
bool allOf(const BoxValue::List& list)
{
    for (const BoxValue& item : list) {
        if (!item.is<T>())
            return false;
    }
    return true;
}

} // namespace

void BoxAdapters::add(std::shared_ptr<const BoxAdapter> adapter)
{
    const int id = adapter->typeId();
    // The upper limit follows from the type byte: records start at 32, and 32 + 223 = 255 is the
    // largest value a byte holds.
    if (id < 0 || id > 223)
        throw BoxError(u"TypeId "_s + QString::number(id) + u" not allowed. Type ids must be between 0 and 223."_s);
    if (m_adapters.contains(id))
        throw BoxError(u"There is already a TypeAdapter for typeId "_s + QString::number(id) + u"."_s);
    m_adapters.insert(id, std::move(adapter));
}

// Returns null for an unknown id. The registry keeps ownership, so the pointer must not be deleted
// by the caller.
const BoxAdapter* BoxAdapters::find(int typeId) const
{
    const auto it = m_adapters.constFind(typeId);
    return it == m_adapters.cend() ? nullptr : it->get();
}

BoxReader::BoxReader(QByteArrayView bytes, const BoxAdapters* adapters) : m_bytes(bytes), m_adapters(adapters) {}

void BoxReader::require(qsizetype count) const
{
    // Comparing with the remaining size, instead of adding count to the position, cannot overflow.
    // The position advances only after this check, so it never passes the end.
    if (count < 0 || count > remaining())
        throw BoxError(u"Not enough bytes available."_s);
}

quint8 BoxReader::readByte()
{
    require(1);
    return quint8(m_bytes[m_position++]);
}

quint32 BoxReader::readUint32()
{
    require(4);
    // Reads from any alignment, which is needed because one-byte tags and texts shift the fields
    // that follow.
    const quint32 value = qFromLittleEndian<quint32>(m_bytes.data() + m_position);
    m_position += 4;
    return value;
}

double BoxReader::readDouble()
{
    require(8);
    const quint64 bits = qFromLittleEndian<quint64>(m_bytes.data() + m_position);
    m_position += 8;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::int64_t BoxReader::readInt64()
{
    require(8);
    const qint64 value = qFromLittleEndian<qint64>(m_bytes.data() + m_position);
    m_position += 8;
    return value;
}

// The view points into the reader's input without a copy, so a caller that keeps the data longer
// than that input has to copy it.
QByteArrayView BoxReader::readBytes(qsizetype count)
{
    require(count);
    const QByteArrayView view = m_bytes.sliced(m_position, count);
    m_position += count;
    return view;
}

QString BoxReader::readText()
{
    const quint32 size = readUint32();
    // The size counts UTF-8 bytes, not characters. Malformed sequences turn into replacement
    // characters instead of raising an error.
    return QString::fromUtf8(readBytes(qsizetype(size)));
}

quint32 BoxReader::readCount(qsizetype itemSize)
{
    const quint32 count = readUint32();
    // Runs before the callers allocate, so a damaged count cannot ask for far more memory than the
    // input could fill. With 20 bytes left and 8-byte items, 20 / 8 allows 2 items and a count of
    // 3 throws. Dividing also avoids the overflow a product could have.
    if (itemSize > 0 && qsizetype(count) > remaining() / itemSize)
        throw BoxError(u"Not enough bytes available."_s);
    return count;
}

BoxValue BoxReader::readValue()
{
    const quint8 type = readByte();
    switch (type) {
    case box_type::Null:
        return {};
    case box_type::Int:
        return truncateToInt(readDouble());
    case box_type::ExactInt:
        return readInt64();
    case box_type::Double:
        return readDouble();
    case box_type::Bool:
        return readByte() != 0;
    case box_type::Text:
        return readText();
    case box_type::Bytes: {
        const quint32 count = readCount(1);
        // Copies the bytes, so the value does not depend on the reader's input.
        return QByteArray(readBytes(count).toByteArray());
    }
    case box_type::IntList: {
        BoxValue::IntList list(readCount(8));
        for (auto& item : list)
            item = truncateToInt(readDouble());
        return list;
    }
    case box_type::ExactIntList: {
        BoxValue::IntList list(readCount(8));
        for (auto& item : list)
            item = readInt64();
        return list;
    }
    case box_type::DoubleList: {
        BoxValue::DoubleList list(readCount(8));
        for (auto& item : list)
            item = readDouble();
        return list;
    }
    case box_type::BoolList: {
        BoxValue::BoolList list(readCount(1));
        for (std::size_t i = 0; i < list.size(); ++i)
            list[i] = readByte() != 0;
        return list;
    }
    case box_type::TextList: {
        // Four bytes is the least a text can take: its length field with nothing after it.
        const quint32 count = readCount(4);
        QStringList list;
        list.reserve(reservable(count));
        for (quint32 i = 0; i < count; ++i)
            list.append(readText());
        return list;
    }
    case box_type::List: {
        DepthGuard guard(m_depth, "read");
        // An item may be a lone type byte, as a null is, so one byte each is the most that can be
        // demanded.
        const quint32 count = readCount(1);
        BoxValue::List list;
        list.reserve(reservable(count));
        for (quint32 i = 0; i < count; ++i)
            list.push_back(readValue());
        return list;
    }
    case box_type::Map: {
        DepthGuard guard(m_depth, "read");
        // A null key with a null value takes two bytes, the smallest possible entry.
        const quint32 count = readCount(2);
        BoxValue::Map map;
        map.reserve(reservable(count));
        for (quint32 i = 0; i < count; ++i) {
            // Key and value are read in separate statements because the order in which function
            // arguments are evaluated is not fixed. Entries are appended as they come, with no
            // check for repeated keys.
            BoxValue key = readValue();
            BoxValue value = readValue();
            map.emplace_back(std::move(key), std::move(value));
        }
        return map;
    }
    default:
        break;
    }
    // Type byte 40 looks up id 8. Bytes 14 to 31, unregistered ids and a reader without adapters
    // all reach the throw below.
    if (type >= box_type::FirstRecord && m_adapters) {
        if (const BoxAdapter* adapter = m_adapters->find(type - box_type::FirstRecord)) {
            DepthGuard guard(m_depth, "read");
            // A record has no length field, so the adapter must consume exactly the bytes its
            // write produced; otherwise the values after it are read from the wrong position.
            return adapter->read(*this);
        }
    }
    throw BoxError(u"Cannot read, unknown typeId: "_s + QString::number(type) + u". Did you forget to register an adapter?"_s);
}

void BoxWriter::writeByte(quint8 value)
{
    m_bytes.append(char(value));
}

void BoxWriter::writeUint32(quint32 value)
{
    char buffer[4];
    qToLittleEndian(value, buffer);
    m_bytes.append(buffer, 4);
}

void BoxWriter::writeDouble(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char buffer[8];
    qToLittleEndian(bits, buffer);
    m_bytes.append(buffer, 8);
}

void BoxWriter::writeInt64(std::int64_t value)
{
    char buffer[8];
    qToLittleEndian(qint64(value), buffer);
    m_bytes.append(buffer, 8);
}

void BoxWriter::writeBytes(QByteArrayView bytes)
{
    m_bytes.append(bytes);
}

void BoxWriter::writeText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // Taken after the conversion, because readText expects the number of bytes: "é" is one
    // character but counts as 2.
    writeUint32(quint32(utf8.size()));
    m_bytes.append(utf8);
}

// Appends the type byte and data of one value. Nothing is rolled back on a throw: bytes already
// written for enclosing lists or maps stay in the buffer, so its contents are then incomplete.
void BoxWriter::writeValue(const BoxValue& value)
{
    const BoxValue::Data& data = value.data();
    if (value.isNull()) {
        writeByte(box_type::Null);
    } else if (const auto* i = std::get_if<std::int64_t>(&data)) {
        if (exactAsDouble(*i)) {
            writeByte(box_type::Int);
            writeDouble(double(*i));
        } else {
            writeByte(box_type::ExactInt);
            writeInt64(*i);
        }
    } else if (const auto* d = std::get_if<double>(&data)) {
        writeByte(box_type::Double);
        writeDouble(*d);
    } else if (const auto* b = std::get_if<bool>(&data)) {
        writeByte(box_type::Bool);
        writeByte(*b ? 1 : 0);
    } else if (const auto* text = std::get_if<QString>(&data)) {
        writeByte(box_type::Text);
        writeText(*text);
    } else if (const auto* bytes = std::get_if<BoxValue::Bytes>(&data)) {
        writeByte(box_type::Bytes);
        writeUint32(quint32(bytes->size()));
        writeBytes(*bytes);
    } else if (const auto* ints = std::get_if<BoxValue::IntList>(&data)) {
        // One large item switches the whole list to the exact form, as there is a single type byte
        // for all items. An empty list passes the test and is written as type 6 with a count of 0.
        if (std::all_of(ints->begin(), ints->end(), exactAsDouble)) {
            writeByte(box_type::IntList);
            writeUint32(quint32(ints->size()));
            for (std::int64_t item : *ints)
                writeDouble(double(item));
        } else {
            writeByte(box_type::ExactIntList);
            writeUint32(quint32(ints->size()));
            for (std::int64_t item : *ints)
                writeInt64(item);
        }
    } else if (const auto* doubles = std::get_if<BoxValue::DoubleList>(&data)) {
        writeByte(box_type::DoubleList);
        writeUint32(quint32(doubles->size()));
        for (double item : *doubles)
            writeDouble(item);
    } else if (const auto* bools = std::get_if<BoxValue::BoolList>(&data)) {
        writeByte(box_type::BoolList);
        writeUint32(quint32(bools->size()));
        for (bool item : *bools)
            writeByte(item ? 1 : 0);
    } else if (const auto* texts = std::get_if<BoxValue::TextList>(&data)) {
        writeByte(box_type::TextList);
        writeUint32(quint32(texts->size()));
        for (const QString& item : *texts)
            writeText(item);
    } else if (const auto* list = std::get_if<BoxValue::List>(&data)) {
        // The narrowest type that fits: a mixed list, an empty one or one holding a null stays generic.
        if (!list->empty() && allOf<std::int64_t>(*list)) {
            BoxValue::IntList ints;
            for (const BoxValue& item : *list)
                ints.push_back(*item.as<std::int64_t>());
            // Nothing has been written yet, so the nested call supplies the type byte and picks
            // between the two integer forms. A list of 1 and 2 takes 21 bytes: type, 4-byte count
            // and two doubles. This path does not add to the nesting depth.
            writeValue(BoxValue(std::move(ints)));
        } else if (!list->empty() && allOf<double>(*list)) {
            BoxValue::DoubleList doubles;
            for (const BoxValue& item : *list)
                doubles.push_back(*item.as<double>());
            writeValue(BoxValue(std::move(doubles)));
        } else if (!list->empty() && allOf<bool>(*list)) {
            BoxValue::BoolList bools;
            for (const BoxValue& item : *list)
                bools.push_back(*item.as<bool>());
            writeValue(BoxValue(std::move(bools)));
        } else if (!list->empty() && allOf<QString>(*list)) {
            QStringList texts;
            for (const BoxValue& item : *list)
                texts.append(*item.as<QString>());
            writeValue(BoxValue(std::move(texts)));
        } else {
            // Placed before the type byte, so a list that is too deep throws without writing a
            // header of its own.
            DepthGuard guard(m_depth, "write");
            writeByte(box_type::List);
            writeUint32(quint32(list->size()));
            for (const BoxValue& item : *list)
                writeValue(item);
        }
    } else if (const auto* map = std::get_if<BoxValue::Map>(&data)) {
        DepthGuard guard(m_depth, "write");
        writeByte(box_type::Map);
        writeUint32(quint32(map->size()));
        for (const auto& [key, item] : *map) {
            writeValue(key);
            writeValue(item);
        }
    } else if (const auto* record = std::get_if<BoxValue::Record>(&data)) {
        // A null record, a writer without adapters and an unregistered id all give a null adapter
        // and the same error, before any byte of the record is written.
        const BoxAdapter* adapter = *record && m_adapters ? m_adapters->find((*record)->boxTypeId()) : nullptr;
        if (!adapter) {
            throw BoxError(u"Cannot write, unknown type: "_s + value.kindName() + u". Did you forget to register an adapter?"_s);
        }
        DepthGuard guard(m_depth, "write");
        // Id 5 is written as 37. The range enforced by BoxAdapters::add keeps the sum within a
        // byte.
        writeByte(quint8(box_type::FirstRecord + adapter->typeId()));
        // The adapter may call writeValue on this same writer; such nested values count towards
        // the depth limit too.
        adapter->write(*this, **record);
    }
}

} // namespace ql
