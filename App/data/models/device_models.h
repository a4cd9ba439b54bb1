#pragma once

// The device registration that ties the push token to the member, the organisation behind an
// organisation code with its single-sign-on settings, and the member's alert sounds. Every member is
// optional: a missing or null one reads as absent and is written as null.

#include "kernel/json/record.h"

namespace ql::data {

/// Body of the device registration (POST "/contacts/devices") and update (PATCH "/contacts/devices/<id>").
struct DeviceModel {
    std::optional<QString> token;    ///< the push token of this installation
    std::optional<QString> type;     ///< the platform's name ("Mac")
    std::optional<QString> provider; ///< the push provider ("FCM")
    QL_RECORD(DeviceModel);
};

/// Reply of a device registration or update: the server's id of the device record.
struct DeviceUpdateModel {
    std::optional<QString> id;
    QL_RECORD(DeviceUpdateModel);
};

/// The organisation's single-sign-on settings, every value a text as the server sends it (the flags
/// too; the sign-in screens read them).
struct SSOSettingModel {
    std::optional<QString> idpDiscoReturnParam;
    std::optional<QString> enabledSSO;
    std::optional<QString> idpDiscoReturnURL;
    std::optional<QString> idp;
    std::optional<QString> useMobileDefaultBrowserSSO;
    QL_RECORD(SSOSettingModel);
};

/// Reply of GET "/organizations/information/<id>".
struct OrganizationModel {
    std::optional<QString> organizationId;
    std::optional<QString> organizationName;
    std::optional<SSOSettingModel> ssoSetting;
    QL_RECORD(OrganizationModel);
};

/// The member's alert sounds on the server (GET and PATCH "/contacts/preferences"): the names of the
/// tones of priority, other and critical alerts; `code` any JSON number, integer part kept.
struct NotificationSettingModel {
    std::optional<QString> prioritySound;
    std::optional<QString> nonPrioritySound;
    std::optional<QString> criticalSound;
    std::optional<qint64> code;
    QL_RECORD(NotificationSettingModel);
};

} // namespace ql::data
