#pragma once

// The inbox state the home page and its navigation use: the selected message, the scroll-to-top
// request and the inbox's reload. The inbox itself arrives with the inbox page.

#include "kernel/providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql::alerts {

/// An inbox message's id.
using MessageId = QString;

/// The selected inbox message (the inbox shows its detail), or none. App-wide.
extern const StateProvider<std::optional<MessageId>> messageIdProvider;

/// App-wide; each change asks the inbox list to scroll back to its top.
extern const StateProvider<bool> scrollToTopProvider;

/// The inbox's operations. Loading the inbox arrives with the inbox page; until then they do nothing.
class MessageList {
public:
    virtual ~MessageList() = default;
    /// Reloads the inbox from the start; the result replaces the list.
    virtual QCoro::Task<void> refreshMessages();
    /// Discards the inbox state.
    virtual void logout() {}
};

/// The inbox's notifier, whose operations change the inbox state.
extern const Provider<std::shared_ptr<MessageList>> messageListNotifierProvider;

} // namespace ql::alerts
