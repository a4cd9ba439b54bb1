#pragma once

#include "ql_macos_permission_handler/export.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ql::plugins {

/// The kinds of capture device a permission covers.
enum class MediaType { Video, Audio };

/// Authorisation states, numbered as the channel reports them.
enum AuthorizationStatus : int {
    NotDetermined = 0, ///< nobody has been asked yet
    Restricted = 1,    ///< access cannot be granted (no such device here)
    Denied = 2,        ///< the user refused
    Authorized = 3,    ///< the user granted access
};

/// Asks the user whether the program may use a capture device. `answer` is called once, later, with
/// the user's choice; none when no answer could be had (nothing is kept then).
class QL_PERMISSION_EXPORT PermissionPrompt {
public:
    virtual ~PermissionPrompt() = default;
    virtual void ask(MediaType type, std::function<void(std::optional<bool>)> answer) = 0;
};

/// Tells whether this machine has a device of a kind.
class QL_PERMISSION_EXPORT CaptureDevices {
public:
    virtual ~CaptureDevices() = default;
    virtual bool hasDevice(MediaType type) const = 0;
};

/// Opens the desktop's privacy settings for a kind of device, where the desktop has such a page.
class QL_PERMISSION_EXPORT PrivacySettingsOpener {
public:
    virtual ~PrivacySettingsOpener() = default;
    virtual void openPrivacyPage(MediaType type) = 0;
};

/// What the permission plug-in works with; anything left empty takes the desktop's own.
struct PermissionEnvironment {
    std::shared_ptr<PermissionPrompt> prompt;
    std::shared_ptr<CaptureDevices> devices;
    std::shared_ptr<PrivacySettingsOpener> settings;
    /// Where the user's answers are kept; empty means permissions.json in the application-support folder.
    QString stateFile;
};

} // namespace ql::plugins
