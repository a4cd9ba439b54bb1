#pragma once

// The native chat channel "ql_secure_messaging_channel": calls from native code into the chat engine.
// No native code of this build calls it.

#include "kernel/providers/provider.h"

#include <QString>

#include <functional>
#include <memory>

namespace ql::channels {
class BinaryMessenger;
}

namespace ql::sm {

inline const QString kSecureMessagingChannelName = QStringLiteral("ql_secure_messaging_channel");

/// Installs the channel's handler on `messenger` (the default messenger when none is given; nothing
/// without one). Methods: "shouldPresentChatNotification" (a map with "conversation" and
/// "senderContactId" or "contactId": whether to show the chat's notification), "incrementBadgeCount"
/// (nothing), "navigateToChat" (a context string: opens that chat). Any other method gets the error
/// "Unimplemented" with the details "Method <name> not implemented".
void installSecureMessagingChannel(Ref ref, channels::BinaryMessenger* messenger = nullptr);

/// What the start-up gives `qlNativeChatChannelInstallerProvider`: installs the channel on the default messenger.
std::shared_ptr<const std::function<void(Ref)>> secureMessagingChannelInstaller();

} // namespace ql::sm
