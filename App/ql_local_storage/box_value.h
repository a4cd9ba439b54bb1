#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <compare>
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace ql {

/// A record of a registered box type: its encoding is its adapter's (see `BoxAdapter`).
class BoxRecord {
public:
    virtual ~BoxRecord() = default;
    /// The registered type id (0-223); the record is written with the type byte 32 + id.
    virtual int boxTypeId() const = 0;
    /// The type's name, for error texts.
    virtual QString boxTypeName() const = 0;
    virtual bool equals(const BoxRecord& other) const = 0;
};

/// One value of a box: null, integer, floating-point number, Boolean, text, a typed list, a mixed list,
/// a map, or a record of a registered type. Each kind is written with its own type byte.
class BoxValue {
public:
    using Null = std::monostate;
    using Bytes = QByteArray;
    using IntList = std::vector<std::int64_t>;
    using DoubleList = std::vector<double>;
    using BoolList = std::vector<bool>;
    using TextList = QStringList;
    using List = std::vector<BoxValue>;
    /// Entries as (key, value) pairs, in their order.
    using Map = std::vector<std::pair<BoxValue, BoxValue>>;
    using Record = std::shared_ptr<const BoxRecord>;
    using Data = std::variant<Null, std::int64_t, double, bool, QString, Bytes, IntList, DoubleList, BoolList, TextList, List,
                              Map, Record>;

    BoxValue() = default;
    BoxValue(std::int64_t value) : m_data(value) {}
    BoxValue(int value) : m_data(std::int64_t(value)) {}
    BoxValue(long long value) : m_data(std::int64_t(value)) {}
    BoxValue(double value) : m_data(value) {}
    BoxValue(bool value) : m_data(value) {}
    BoxValue(QString value) : m_data(std::move(value)) {}
    BoxValue(const char*) = delete; // would silently become a Boolean
    BoxValue(Bytes value) : m_data(std::move(value)) {}
    BoxValue(IntList value) : m_data(std::move(value)) {}
    BoxValue(DoubleList value) : m_data(std::move(value)) {}
    BoxValue(BoolList value) : m_data(std::move(value)) {}
    BoxValue(TextList value) : m_data(std::move(value)) {}
    BoxValue(List value);
    BoxValue(Map value);
    BoxValue(Record value) : m_data(std::move(value)) {}

    const Data& data() const { return m_data; }

    bool isNull() const { return std::holds_alternative<Null>(m_data); }
    template<typename T>
    bool is() const
    {
        return std::holds_alternative<T>(m_data);
    }
    /// The value as T, or nullptr when it holds another kind.
    template<typename T>
    const T* as() const
    {
        return std::get_if<T>(&m_data);
    }

    /// A short name of the kind held ("null", "int", "String", …), for error texts.
    QString kindName() const;

    friend bool operator==(const BoxValue& a, const BoxValue& b);

private:
    Data m_data;
};

/// A key of a box: an unsigned 32-bit integer or a text of at most 255 UTF-8 bytes. Integer keys sort
/// before text keys; texts sort by UTF-16 code units.
class BoxKey {
public:
    BoxKey(std::uint32_t value) : m_data(value) {}
    BoxKey(QString value) : m_data(std::move(value)) {}
    BoxKey(const char*) = delete;

    bool isInt() const { return std::holds_alternative<std::uint32_t>(m_data); }
    std::uint32_t intKey() const { return std::get<std::uint32_t>(m_data); }
    const QString& textKey() const { return std::get<QString>(m_data); }
    /// The key as text, for messages.
    QString toString() const;

    friend bool operator==(const BoxKey& a, const BoxKey& b) { return a.m_data == b.m_data; }
    friend std::strong_ordering operator<=>(const BoxKey& a, const BoxKey& b);

private:
    std::variant<std::uint32_t, QString> m_data;
};

} // namespace ql
