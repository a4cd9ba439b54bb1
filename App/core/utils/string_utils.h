#pragma once

#include <QString>

#include <optional>

namespace ql {

// Presence tests for texts and lists that may be absent. A null QString counts as absent.

/// True when the text is present and not empty.
inline bool isNotEmpty(const QString& text)
{
    return !text.isEmpty();
}
inline bool isNotEmpty(const std::optional<QString>& text)
{
    return text.has_value() && isNotEmpty(*text);
}

/// True when the list is present and not empty.
template<typename List>
bool isNotEmptyList(const List& list)
{
    return !list.empty();
}
template<typename List>
bool isNotEmptyList(const std::optional<List>& list)
{
    return list.has_value() && !list->empty();
}

/// True when the list is absent or empty.
template<typename List>
bool isEmptyList(const List& list)
{
    return !isNotEmptyList(list);
}

/// True when the text, in lower case, is "true"; an absent text gives false.
bool parseBool(const QString& text);
bool parseBool(const std::optional<QString>& text);

} // namespace ql
