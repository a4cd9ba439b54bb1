#pragma once

// The organisation settings tree (POST "/organizations/settings"). The session stores its JSON form
// and reads it back, so every record here reads its own JSON form back unchanged.

#include "kernel/json/record.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"

namespace ql::rest {

struct QLExposureEventNotificationDto {
    bool enabled = false;
    QL_RECORD(QLExposureEventNotificationDto);
};

struct QLExposureEventIncidentDto {
    qint64 templateId = 0;
    bool enabled = false;
    QL_RECORD(QLExposureEventIncidentDto);
};

/// One account named by the contact- or location-tracing settings.
struct QLAccountTracingSettingsDto {
    QString individualAccountId;
    QL_RECORD(QLAccountTracingSettingsDto);
};

/// Contact tracing. Its two switches have no default; its list defaults to empty.
struct QLContactTracingSettingsDto {
    std::optional<bool> enableBlueToothProximity;
    std::optional<bool> anonymousReport;
    std::optional<QLExposureEventNotificationDto> exposureEventNotification;
    std::optional<QLExposureEventIncidentDto> exposureEventIncident;
    QList<QLAccountTracingSettingsDto> accountContactTracingSettings;
    QL_RECORD(QLContactTracingSettingsDto);
};

struct QLGeofenceMessageDto {
    bool enabled = false;
    std::optional<QString> message;
    QL_RECORD(QLGeofenceMessageDto);
};

struct QLCenterDto {
    std::optional<double> x;
    std::optional<double> y;
    QL_RECORD(QLCenterDto);
};

struct QLCircleDto {
    std::optional<QLCenterDto> center;
    std::optional<double> radius;
    std::optional<QString> geoLengthUnit;
    QL_RECORD(QLCircleDto);
};

struct QLGeofenceDto {
    std::optional<QString> name;
    std::optional<QLCircleDto> circle;
    QL_RECORD(QLGeofenceDto);
};

/// Location tracing. Both lists stay null when absent.
struct QLLocationTracingSettingsDto {
    bool enableLocationTracingInsideGeofence = false;
    std::optional<QLGeofenceMessageDto> enteringGeofenceMessage;
    std::optional<QLGeofenceMessageDto> exitingGeofenceMessage;
    std::optional<QList<QLGeofenceDto>> geofences;
    std::optional<QList<QLAccountTracingSettingsDto>> accountLocationTracingSettings;
    QL_RECORD(QLLocationTracingSettingsDto);
};

struct QLPelloquinDto {
    bool available = false;
    bool enablePelloquin = false;
    QL_RECORD(QLPelloquinDto);
};

/// The incident-zone agency.
struct QLIncidentZoneAgencyDto {
    std::optional<QString> name;
    std::optional<QString> designation;
    std::optional<QString> logoFileId;
    std::optional<QLPelloquinDto> pelloquin;
    QL_RECORD(QLIncidentZoneAgencyDto);
};

struct QLPasscodeSettingsDto {
    bool enabled = false;
    std::optional<qint64> interval;
    QL_RECORD(QLPasscodeSettingsDto);
};

/// The root: identity, nineteen switches (false when absent), the branded image and five sub-trees.
struct QLOrganizationSettingsDto {
    qint64 organizationId = 0;
    QString organizationName;
    bool enableSelfServiceReplacement = false;
    bool enableScheduling = false;
    std::optional<QLOrganizationSafetySettings> organizationSafetySetting;
    std::optional<QLContactTracingSettingsDto> contactTracingSetting;
    std::optional<QLLocationTracingSettingsDto> locationTracingSetting;
    bool useSafetyAwareness = false;
    bool enablePrivateIncidentZone = false;
    std::optional<QLIncidentZoneAgencyDto> incidentZoneAgency;
    bool enableThreatDetection = false;
    bool enableIncidentContainer = false;
    bool enableIncidentChat = false;
    bool enableDirectoryChat = false;
    bool enableSecureChat = false;
    bool enableWayfenda = false;
    bool enableQuenzilDashBoard = false;
    std::optional<QString> appCustomBrandedFileId;
    bool enableAppleWatch = false;
    bool enableITag = false;
    std::optional<QLPasscodeSettingsDto> passcodeSetting;
    bool enableBrennivat = false;
    bool enableSollerance = false;
    bool allowShareFilesInChat = false;
    bool allowAccessDeviceCameraRollInChat = false;
    bool enableVideoChat = false;
    bool enableChatReceipt = false;
    QL_RECORD(QLOrganizationSettingsDto);
};

} // namespace ql::rest
