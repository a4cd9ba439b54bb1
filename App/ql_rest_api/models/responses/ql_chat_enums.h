#pragma once

#include "kernel/json/enum_table.h"

#include <QString>

namespace ql::rest {

/// The kinds of chat, with their wire texts.
enum class QLChatType { incident, directory, video, audio };

constexpr auto jsonEnumTable(QLChatType)
{
    return json::enumTable<QLChatType>("QLChatType",
        {{QLChatType::incident, "incident", "INCIDENT"},
         {QLChatType::directory, "directory", "DIRECTORY"},
         {QLChatType::video, "video", "VIDEO_CALL"},
         {QLChatType::audio, "audio", "AUDIO_CALL"}});
}

/// The states of a chat, with their wire texts.
enum class QLChatStatus { open, closed, opened };

constexpr auto jsonEnumTable(QLChatStatus)
{
    return json::enumTable<QLChatStatus>("QLChatStatus",
        {{QLChatStatus::open, "open", "OPEN"},
         {QLChatStatus::closed, "closed", "CLOSED"},
         {QLChatStatus::opened, "opened", "OPENED"}});
}

/// The wire text of a chat type ("DIRECTORY").
inline QString jsonValue(QLChatType type) { return json::wireText(type); }

/// The text form of a value: "QLChatType.directory", "QLChatStatus.open".
using json::enumText;

} // namespace ql::rest
