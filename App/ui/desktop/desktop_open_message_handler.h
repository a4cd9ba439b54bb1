#pragma once

#include "ui/mobile/alert/open_message_handler.h"

namespace ql::desktop {

/// The desktop's alert opener (the desktop start-up installs it): leaves an emergency window first,
/// opens an imminent threat in the full-screen emergency window, and brings the window forward for any
/// other alert before taking the inbox road. "/home" is gone to once per opening.
class DesktopOpenMessageHandler final : public alerts::OpenMessageHandler {
public:
    using OpenMessageHandler::OpenMessageHandler;

    QCoro::Task<void> open(QString messageId, alerts::OpenOptions options = {}) override;
};

} // namespace ql::desktop
