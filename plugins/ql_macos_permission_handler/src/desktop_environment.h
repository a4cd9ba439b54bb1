#pragma once

#include "ql_macos_permission_handler/permission_environment.h"

namespace ql::plugins {

/// A Qt dialog in place of the system's permission prompt.
class DialogPermissionPrompt : public PermissionPrompt {
public:
    void ask(MediaType type, std::function<void(std::optional<bool>)> answer) override;
};

/// Cameras are /dev/video* devices; microphones are ALSA capture devices.
class LinuxCaptureDevices : public CaptureDevices {
public:
    bool hasDevice(MediaType type) const override;
};

/// Opens GNOME's camera or microphone settings panel where GNOME's settings program is installed.
class DesktopPrivacySettingsOpener : public PrivacySettingsOpener {
public:
    void openPrivacyPage(MediaType type) override;
};

} // namespace ql::plugins
