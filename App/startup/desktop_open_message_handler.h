#pragma once

#include "startup/open_message_handler.h"

namespace ql::desktop {

/// The desktop's alert opener (the desktop start-up installs it), the one every alert opens through:
/// leaves an emergency window first, opens an imminent threat in the full-screen emergency window, and
/// for any other alert brings the window forward, goes to "/home" once, shows the communications tab
/// with the alert selected (remembering the way back) and refreshes the inbox without waiting.
class DesktopOpenMessageHandler final : public alerts::OpenMessageHandler {
public:
    using OpenMessageHandler::OpenMessageHandler;

    QCoro::Task<void> open(QString messageId, alerts::OpenOptions options = {}) override;
};

} // namespace ql::desktop
