#pragma once

#include "kernel/json/json.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace ql {

/// The notification part of a push: what the system would show for it.
struct RemoteNotification {
    std::optional<QString> title;
    std::optional<QString> body;
};

/// One push as the push service delivers it: its own identifier, the data map (text keys and text
/// values, in the order sent) and the optional notification part.
struct RemoteMessage {
    std::optional<QString> messageId;
    json::Json data = json::Json::object();
    std::optional<RemoteNotification> notification;

    /// The data member `key` when it is a text; none otherwise.
    std::optional<QString> dataText(const char* key) const
    {
        const auto found = data.find(key);
        if (found == data.end() || !found->is_string())
            return std::nullopt;
        return QString::fromStdString(found->get<std::string>());
    }
};

} // namespace ql
