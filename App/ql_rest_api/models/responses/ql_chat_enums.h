#pragma once

#include "kernel/json/enum_table.h"

#include <QString>

namespace ql::rest {

/// The kinds of chat, with their wire texts.
enum class QLChatType { incident, directory, video, audio };

inline constexpr auto kQLChatTypeTable =
    json::enumTable<QLChatType>("QLChatType", {{QLChatType::incident, "incident", "INCIDENT"},
                                               {QLChatType::directory, "directory", "DIRECTORY"},
                                               {QLChatType::video, "video", "VIDEO_CALL"},
                                               {QLChatType::audio, "audio", "AUDIO_CALL"}});

// By reference: callers may keep a pointer to an entry.
constexpr const auto& jsonEnumTable(QLChatType)
{
    return kQLChatTypeTable;
}

/// The states of a chat, with their wire texts.
enum class QLChatStatus { open, closed, opened };

inline constexpr auto kQLChatStatusTable =
    json::enumTable<QLChatStatus>("QLChatStatus", {{QLChatStatus::open, "open", "OPEN"},
                                                   {QLChatStatus::closed, "closed", "CLOSED"},
                                                   {QLChatStatus::opened, "opened", "OPENED"}});

// By reference: callers may keep a pointer to an entry.
constexpr const auto& jsonEnumTable(QLChatStatus)
{
    return kQLChatStatusTable;
}

/// The wire text of a chat type ("DIRECTORY").
inline QString jsonValue(QLChatType type)
{
    return json::wireText(type);
}

/// The text form of a value: "QLChatType.directory", "QLChatStatus.open".
using json::enumText;

} // namespace ql::rest
