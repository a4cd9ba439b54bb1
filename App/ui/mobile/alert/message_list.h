#pragma once

// The inbox as the home tab reads it. Loading the inbox arrives with the inbox; until then it holds no
// alerts.

#include "domain/entities/message_detail_entity.h"
#include "kernel/providers/async_value.h"
#include "kernel/providers/provider.h"

#include <QList>

namespace ql::alerts {

/// The inbox's alerts, newest first, and whether a load is under way.
struct MessageListState {
    QList<data::MessageDetailEntityPtr> messages;
    bool loading = false;

    friend bool operator==(const MessageListState&, const MessageListState&) = default;
};

/// The inbox as an asynchronous value.
extern const Provider<AsyncValue<MessageListState>> messageListProvider;

/// Opens the new-message form. The form arrives with the inbox; until then nothing opens.
class MessageFormOpener {
public:
    virtual ~MessageFormOpener() = default;
    virtual void showCreateMessageForm() {}
};

extern const Provider<std::shared_ptr<MessageFormOpener>> messageFormOpenerProvider;

} // namespace ql::alerts
