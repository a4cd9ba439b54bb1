/*
 * Ties the members of the device, organisation and sound records to their JSON keys. The quoted
 * keys are the names on the wire, so a C++ member can be renamed without changing the JSON, but a
 * changed key breaks the exchange with the server.
 */
#include "data/models/device_models.h"

#include "kernel/json/record_impl.h"

namespace ql::data {

// Of the members defined here only the token is marked secret(), so keep the mark when this
// definition changes.
QL_RECORD_DEFINE(DeviceModel, optional("token", &DeviceModel::token).secret(), optional("type", &DeviceModel::type),
                 optional("provider", &DeviceModel::provider));

QL_RECORD_DEFINE(DeviceUpdateModel, optional("id", &DeviceUpdateModel::id));

QL_RECORD_DEFINE(SSOSettingModel, optional("idpDiscoReturnParam", &SSOSettingModel::idpDiscoReturnParam),
                 optional("enabledSSO", &SSOSettingModel::enabledSSO),
                 optional("idpDiscoReturnURL", &SSOSettingModel::idpDiscoReturnURL), optional("idp", &SSOSettingModel::idp),
                 optional("useMobileDefaultBrowserSSO", &SSOSettingModel::useMobileDefaultBrowserSSO));

// The ssoSetting member is itself a record, with its keys given by the SSOSettingModel definition
// above.
QL_RECORD_DEFINE(OrganizationModel, optional("organizationId", &OrganizationModel::organizationId),
                 optional("organizationName", &OrganizationModel::organizationName),
                 optional("ssoSetting", &OrganizationModel::ssoSetting));

QL_RECORD_DEFINE(NotificationSettingModel, optional("prioritySound", &NotificationSettingModel::prioritySound),
                 optional("nonPrioritySound", &NotificationSettingModel::nonPrioritySound),
                 optional("criticalSound", &NotificationSettingModel::criticalSound),
                 optional("code", &NotificationSettingModel::code));

} // namespace ql::data
