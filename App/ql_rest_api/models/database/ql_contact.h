#pragma once

#include "kernel/json/record.h"
#include "ql_rest_api/models/responses/ql_chat_dto.h"

namespace ql::rest {

/// A directory contact as the chat engine stores it.
struct QLContact {
    QLContactDto dto;
    QString organizationId;
    bool isActive = true;
    std::optional<QString> awayMessage;
    bool awayEnabled = false;
    QL_RECORD(QLContact);

    /// The fields a copy may replace. `awayMessage` left out keeps the message; set to
    /// std::optional<QString>{} it clears it.
    struct Changes {
        std::optional<QString> organizationId {};
        std::optional<std::optional<QString>> awayMessage {};
        std::optional<bool> awayEnabled {};
    };
    QLContact copyWith(const Changes& changes) const;
};

} // namespace ql::rest
