/*
 * Binds the organisation settings tree to its JSON keys, from small leaf records up to
 * QLOrganizationSettingsDto at the root. Most switches fall back to false when absent, whereas
 * sub-trees stay unset, so a missing sub-tree differs from one whose switches are off. Because the
 * same bindings serve the server's answer and the session's stored copy, changing a key affects
 * both. A renamed switch would quietly read as false from JSON that still has the old key.
 */
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"

#include "kernel/json/record_impl.h"

namespace ql::rest {

// An empty object reads as disabled. The parent keeps this record optional, so {} and an absent
// key remain different there.
QL_RECORD_DEFINE(QLExposureEventNotificationDto, withDefault("enabled", &QLExposureEventNotificationDto::enabled, false));

// A "templateId" of 0 may mean that the key was absent; the two cases look the same after reading.
QL_RECORD_DEFINE(QLExposureEventIncidentDto, withDefault("templateId", &QLExposureEventIncidentDto::templateId, 0),
                 withDefault("enabled", &QLExposureEventIncidentDto::enabled, false));

// Shared by the contact-tracing and location-tracing lists, so a change here affects both. Its one
// key is required, so an entry without it is not valid.
QL_RECORD_DEFINE(QLAccountTracingSettingsDto, required("individualAccountId", &QLAccountTracingSettingsDto::individualAccountId));

// The two switches are optional instead of defaulting to false, so callers must handle three
// states. The account list is the exception: when absent it becomes empty and can be looped over
// directly.
QL_RECORD_DEFINE(QLContactTracingSettingsDto,
                 optional("enableBlueToothProximity", &QLContactTracingSettingsDto::enableBlueToothProximity),
                 optional("anonymousReport", &QLContactTracingSettingsDto::anonymousReport),
                 optional("exposureEventNotification", &QLContactTracingSettingsDto::exposureEventNotification),
                 optional("exposureEventIncident", &QLContactTracingSettingsDto::exposureEventIncident),
                 withDefault("accountContactTracingSettings", &QLContactTracingSettingsDto::accountContactTracingSettings, {}));

// "enabled" can be true while "message" is unset, so a caller must check the text separately.
QL_RECORD_DEFINE(QLGeofenceMessageDto, withDefault("enabled", &QLGeofenceMessageDto::enabled, false),
                 optional("message", &QLGeofenceMessageDto::message));

// Plain numbers, each optional on its own, unlike the text coordinates of QLNotificationLocation.
QL_RECORD_DEFINE(QLCenterDto, optional("x", &QLCenterDto::x), optional("y", &QLCenterDto::y));

// "radius" has meaning only together with "geoLengthUnit", and either may be missing. The unit
// stays text, so an unfamiliar one is kept as sent.
QL_RECORD_DEFINE(QLCircleDto, optional("center", &QLCircleDto::center), optional("radius", &QLCircleDto::radius),
                 optional("geoLengthUnit", &QLCircleDto::geoLengthUnit));

// The shape sits two optional levels down: a caller must check "circle" and then its "center"
// before reading a coordinate.
QL_RECORD_DEFINE(QLGeofenceDto, optional("name", &QLGeofenceDto::name), optional("circle", &QLGeofenceDto::circle));

// "accountLocationTracingSettings" stays unset when absent, whereas the matching list in
// QLContactTracingSettingsDto becomes empty. Code written for one can't be reused for the other
// without a check. Entering and exiting share one record type but are set independently.
QL_RECORD_DEFINE(QLLocationTracingSettingsDto,
                 withDefault("enableLocationTracingInsideGeofence",
                             &QLLocationTracingSettingsDto::enableLocationTracingInsideGeofence, false),
                 optional("enteringGeofenceMessage", &QLLocationTracingSettingsDto::enteringGeofenceMessage),
                 optional("exitingGeofenceMessage", &QLLocationTracingSettingsDto::exitingGeofenceMessage),
                 optional("geofences", &QLLocationTracingSettingsDto::geofences),
                 optional("accountLocationTracingSettings", &QLLocationTracingSettingsDto::accountLocationTracingSettings));

// Two separate switches: one can be true while the other is false, and the binding does not link
// them.
QL_RECORD_DEFINE(QLPelloquinDto, withDefault("available", &QLPelloquinDto::available, false),
                 withDefault("enablePelloquin", &QLPelloquinDto::enablePelloquin, false));

// The logo is held as a file id, not as image data.
QL_RECORD_DEFINE(QLIncidentZoneAgencyDto, optional("name", &QLIncidentZoneAgencyDto::name),
                 optional("designation", &QLIncidentZoneAgencyDto::designation),
                 optional("logoFileId", &QLIncidentZoneAgencyDto::logoFileId),
                 optional("pelloquin", &QLIncidentZoneAgencyDto::pelloquin));

// "interval" has no default, so an enabled passcode may come without one.
QL_RECORD_DEFINE(QLPasscodeSettingsDto, withDefault("enabled", &QLPasscodeSettingsDto::enabled, false),
                 optional("interval", &QLPasscodeSettingsDto::interval));

using S = QLOrganizationSettingsDto;

// The alias S only shortens the member pointers; the macro still gets the full type name. Only the
// organisation's id and name are required, so {"organizationId": 7, "organizationName": "A"} is
// enough: the nineteen switches read as false and the five sub-trees and the branded image stay
// unset. A new switch needs a member in the struct and a binding here, with the same default in
// both, or a default-constructed record and a read one would differ.
QL_RECORD_DEFINE(
    QLOrganizationSettingsDto, required("organizationId", &S::organizationId), required("organizationName", &S::organizationName),
    withDefault("enableSelfServiceReplacement", &S::enableSelfServiceReplacement, false),
    withDefault("enableScheduling", &S::enableScheduling, false),
    optional("organizationSafetySetting", &S::organizationSafetySetting),
    optional("contactTracingSetting", &S::contactTracingSetting), optional("locationTracingSetting", &S::locationTracingSetting),
    withDefault("useSafetyAwareness", &S::useSafetyAwareness, false),
    withDefault("enablePrivateIncidentZone", &S::enablePrivateIncidentZone, false),
    optional("incidentZoneAgency", &S::incidentZoneAgency),
    withDefault("enableThreatDetection", &S::enableThreatDetection, false),
    withDefault("enableIncidentContainer", &S::enableIncidentContainer, false),
    withDefault("enableIncidentChat", &S::enableIncidentChat, false),
    withDefault("enableDirectoryChat", &S::enableDirectoryChat, false),
    withDefault("enableSecureChat", &S::enableSecureChat, false), withDefault("enableWayfenda", &S::enableWayfenda, false),
    withDefault("enableQuenzilDashBoard", &S::enableQuenzilDashBoard, false),
    optional("appCustomBrandedFileId", &S::appCustomBrandedFileId), withDefault("enableAppleWatch", &S::enableAppleWatch, false),
    withDefault("enableITag", &S::enableITag, false), optional("passcodeSetting", &S::passcodeSetting),
    withDefault("enableBrennivat", &S::enableBrennivat, false), withDefault("enableSollerance", &S::enableSollerance, false),
    withDefault("allowShareFilesInChat", &S::allowShareFilesInChat, false),
    withDefault("allowAccessDeviceCameraRollInChat", &S::allowAccessDeviceCameraRollInChat, false),
    withDefault("enableVideoChat", &S::enableVideoChat, false), withDefault("enableChatReceipt", &S::enableChatReceipt, false));

} // namespace ql::rest
