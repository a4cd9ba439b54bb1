/*
 * Pairs the names of record types with functions that read JSON into the record and give back its
 * JSON or its text form. A data-driven test can then choose a record by a text column, without
 * naming the C++ type. The add template builds the pair for plain records, and a hand-written
 * entry covers a page of chats. Looking up a name that has no entry with operator[] on the const
 * map gives a RecordReader whose functions are empty, and calling one throws
 * std::bad_function_call.
 */
#include "record_readers.h"

#include "ql_rest_api/models/body/ql_chat_bodies.h"
#include "ql_rest_api/models/database/ql_account.h"
#include "ql_rest_api/models/database/ql_contact.h"
#include "ql_rest_api/models/responses/ql_authorization_dto.h"
#include "ql_rest_api/models/responses/ql_chat_dto.h"
#include "ql_rest_api/models/responses/ql_incident_detail_dto.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"
#include "ql_rest_api/models/responses/ql_paginated_dto.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"
#include "ql_rest_api/ql_api_config.h"

#include <nlohmann/json.hpp>

namespace QL_FILE_SCOPE {

// R needs a static fromJson that can be called with the JSON alone, plus toJson and toString; a
// record lacking one of them stops the build here. What fromJson throws passes through both
// functions to the caller, which is how tests see read failures.
template<typename R>
void add(QMap<QString, ql::test::RecordReader>& map, const char* name)
{
    using ql::json::Json;
    map.insert(QString::fromLatin1(name),
               {[](const Json& j) { return R::fromJson(j).toJson(); }, [](const Json& j) { return R::fromJson(j).toString(); }});
}

} // namespace QL_FILE_SCOPE

namespace ql::test {

const QMap<QString, RecordReader>& recordReaders()
{
    using namespace ql::rest;
    using QL_FILE_SCOPE::add;
    // Built on the first call and kept until the program ends, so references into the map stay
    // valid between tests.
    static const QMap<QString, RecordReader> map = [] {
        QMap<QString, RecordReader> m;
// The type name is also the key: QL_ADD(QLAccount) files add<QLAccount> under "QLAccount".
// Renaming a record therefore changes the key that test rows must use.
#define QL_ADD(T) add<T>(m, #T)
        QL_ADD(QLApiConfig);
        QL_ADD(QLAccount);
        QL_ADD(QLTokenDto);
        QL_ADD(QLAuthorizationDto);
        QL_ADD(QLMyContactDto);
        QL_ADD(QLLogoutDto);
        QL_ADD(QLCompanyCodeDto);
        QL_ADD(QLMessageDto);
        QL_ADD(QLReplyMessage);
        QL_ADD(QLNotificationState);
        QL_ADD(QLNotificationSettings);
        QL_ADD(QLConferenceInfo);
        QL_ADD(QLSurvey);
        QL_ADD(QLOption);
        QL_ADD(QLSurveyResult);
        QL_ADD(QLSelectedOption);
        QL_ADD(QLAttachment);
        QL_ADD(QLAudio);
        QL_ADD(QLImage);
        QL_ADD(QLMetadata);
        QL_ADD(QLBelongTo);
        QL_ADD(QLSender);
        QL_ADD(QLNotificationLocation);
        QL_ADD(QLIncidentDetailDto);
        QL_ADD(QLOrganizationSettingsDto);
        QL_ADD(QLContactTracingSettingsDto);
        QL_ADD(QLExposureEventNotificationDto);
        QL_ADD(QLExposureEventIncidentDto);
        QL_ADD(QLAccountTracingSettingsDto);
        QL_ADD(QLLocationTracingSettingsDto);
        QL_ADD(QLGeofenceMessageDto);
        QL_ADD(QLGeofenceDto);
        QL_ADD(QLCircleDto);
        QL_ADD(QLCenterDto);
        QL_ADD(QLIncidentZoneAgencyDto);
        QL_ADD(QLPelloquinDto);
        QL_ADD(QLPasscodeSettingsDto);
        QL_ADD(QLOrganizationSafetySettings);
        QL_ADD(QLAccountSafetySettings);
        QL_ADD(QLCustomButton);
        QL_ADD(QLFrequency);
        QL_ADD(QLAction);
        QL_ADD(QLIncidentTemplate);
        QL_ADD(QLFormItem);
        QL_ADD(QLVariableOption);
        QL_ADD(QLEmergencyPhoneNumber);
        QL_ADD(QLJoinChatBody);
        QL_ADD(QLRegisterChatDeviceBody);
        QL_ADD(QLUnreadMessagesBody);
        QL_ADD(QLCreateChatInvite);
        QL_ADD(QLPatchChatName);
        QL_ADD(QLCipherDto);
        QL_ADD(QLDevKeySetDto);
        QL_ADD(QLPubNubInfoDto);
        QL_ADD(QLRegisterChatDeviceDto);
        QL_ADD(QLJoinChatDto);
        QL_ADD(QLChatInfoDto);
        QL_ADD(QLUnreadMessageDto);
        QL_ADD(QLMessageReceiptDto);
        QL_ADD(QLContactDto);
        QL_ADD(QLContactPageDto);
        QL_ADD(QLContact);
#undef QL_ADD
        // The page's fromJson also takes a reader for its items, so add cannot build this entry.
        m.insert(QStringLiteral("QLPaginatedDto<QLChatInfoDto>"),
                 {[](const json::Json& j) {
                      const auto page = QLPaginatedDto<QLChatInfoDto>::fromJson(j, &QLChatInfoDto::fromJson);
                      // Only the chats are written back, not the page numbers. Starting from
                      // array() makes a page without chats give [] where a default Json would give
                      // null.
                      json::Json out = json::Json::array();
                      for (const auto& chat : page.content)
                          out.push_back(chat.toJson());
                      return out;
                  },
                  [](const json::Json& j) {
                      return QLPaginatedDto<QLChatInfoDto>::fromJson(j, &QLChatInfoDto::fromJson).toString();
                  }});
        return m;
    }();
    return map;
}

} // namespace ql::test
