#pragma once

#include <QString>

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>

namespace ql::json {

/// One value of an enumeration: the value, its name in the text form and its fixed wire text.
template<typename E>
struct EnumEntry {
    E value;
    std::string_view name;
    std::string_view wire;
};

/// The table of an enumeration that travels in JSON by wire texts. Declare it next to the enumeration
/// as a function found by argument-dependent lookup:
///
///     enum class QLChatStatus { open, closed, opened };
///     constexpr auto jsonEnumTable(QLChatStatus)
///     {
///         return ql::json::enumTable<QLChatStatus>("QLChatStatus",
///             {{QLChatStatus::open, "open", "OPEN"}, {QLChatStatus::closed, "closed", "CLOSED"},
///              {QLChatStatus::opened, "opened", "OPENED"}});
///     }
template<typename E, std::size_t N>
struct EnumTable {
    std::string_view typeName;
    std::array<EnumEntry<E>, N> entries;

    constexpr const EnumEntry<E>* find(E value) const
    {
        for (const auto& entry : entries)
            if (entry.value == value)
                return &entry;
        return nullptr;
    }
    constexpr const EnumEntry<E>* findWire(std::string_view wire) const
    {
        for (const auto& entry : entries)
            if (entry.wire == wire)
                return &entry;
        return nullptr;
    }
};

template<typename E, std::size_t N>
constexpr EnumTable<E, N> enumTable(std::string_view typeName, const EnumEntry<E> (&entries)[N])
{
    EnumTable<E, N> table {typeName, {}};
    for (std::size_t i = 0; i < N; ++i)
        table.entries[i] = entries[i];
    return table;
}

/// An enumeration with a wire-text table.
template<typename E>
concept WireEnum = std::is_enum_v<E> && requires(E e)
{
    jsonEnumTable(e);
};

/// The wire text of a value ("DIRECTORY").
template<WireEnum E>
QString wireText(E value)
{
    // The table may be a temporary: keep it alive while its entry is used.
    const auto table = jsonEnumTable(value);
    const auto* entry = table.find(value);
    return entry ? QString::fromUtf8(entry->wire.data(), qsizetype(entry->wire.size())) : QString();
}

/// The value of a wire text, none for an unknown text.
template<WireEnum E>
std::optional<E> fromWireText(QStringView wire)
{
    const QByteArray utf8 = wire.toUtf8();
    const auto table = jsonEnumTable(E {});
    const auto* entry = table.findWire(std::string_view(utf8.data(), size_t(utf8.size())));
    return entry ? std::optional<E>(entry->value) : std::nullopt;
}

/// The text form of a value: the type name, a point and the value's name ("QLChatType.directory").
template<WireEnum E>
QString enumText(E value)
{
    const auto table = jsonEnumTable(value);
    const auto* entry = table.find(value);
    const std::string_view name = entry ? entry->name : std::string_view("?");
    return QString::fromUtf8(table.typeName.data(), qsizetype(table.typeName.size())) + u'.'
           + QString::fromUtf8(name.data(), qsizetype(name.size()));
}

} // namespace ql::json
