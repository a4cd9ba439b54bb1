// Feeds arbitrary text to the JSON reader of replies, then what it read to every reader of the member
// API's records, as the HTTP client does: the value is copied and written back first. A reader either
// gives a whole record or fails with one of its own failures (ql::Error, ql::Exception); anything else,
// or a crash, is a finding. Records without dates must also read their own JSON back equal, with an
// equal hash.

#include "fuzz_support.h"
#include "record_check.h"

#include "kernel/errors.h"
#include "kernel/json/json.h"
#include "ql_rest_api/models/body/ql_chat_bodies.h"
#include "ql_rest_api/models/database/ql_account.h"
#include "ql_rest_api/models/responses/ql_chat_dto.h"
#include "ql_rest_api/models/responses/ql_incident_detail_dto.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"
#include "ql_rest_api/models/responses/ql_paginated_dto.h"
#include "ql_rest_api/ql_api_config.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using ql::fuzz::finding;

using ql::json::Json;
using namespace ql::rest;

using ql::fuzz::readRecord;

void readPage(const Json& json)
{
    try {
        (void)QLPaginatedDto<QLChatInfoDto>::fromJson(json, &QLChatInfoDto::fromJson).toString();
    } catch (const ql::Error&) {
    } catch (const ql::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ql::fuzz::installAddressSpaceLimit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<Json> parsed = ql::json::tryParse(QByteArrayView(data, qsizetype(size)));
    if (!parsed)
        return 0;
    const Json json = *parsed;
    if (ql::json::dump(json).isEmpty())
        finding("a value wrote back as nothing");

    // Date-times written in the server format come back as UTC, so records holding them are not
    // compared after a round trip.
    readRecord<QLApiConfig, true>(json);
    readRecord<QLAccount, false>(json);
    readRecord<QLTokenDto, false>(json);
    readRecord<QLAuthorizationDto, false>(json);
    readRecord<QLMyContactDto, true>(json);
    readRecord<QLLogoutDto, true>(json);
    readRecord<QLCompanyCodeDto, true>(json);
    readRecord<QLIncidentDetailDto, false>(json);
    readRecord<QLMessageDto, false>(json);
    readRecord<QLReplyMessage, true>(json);
    readRecord<QLNotificationState, false>(json);
    readRecord<QLSurveyResult, true>(json);
    readRecord<QLAttachment, true>(json);
    readRecord<QLAudio, true>(json);
    readRecord<QLImage, true>(json);
    readRecord<QLBelongTo, true>(json);
    readRecord<QLSender, true>(json);
    readRecord<QLOrganizationSettingsDto, true>(json);
    readRecord<QLContactTracingSettingsDto, true>(json);
    readRecord<QLLocationTracingSettingsDto, true>(json);
    readRecord<QLIncidentZoneAgencyDto, true>(json);
    readRecord<QLPasscodeSettingsDto, true>(json);
    readRecord<QLOrganizationSafetySettings, true>(json);
    readRecord<QLAccountSafetySettings, true>(json);
    readRecord<QLCustomButton, true>(json);
    readRecord<QLEmergencyPhoneNumber, true>(json);
    readRecord<QLCreateChatInvite, true>(json);
    readRecord<QLPatchChatName, true>(json);
    readRecord<QLUnreadMessagesBody, true>(json);
    readRecord<QLRegisterChatDeviceDto, true>(json);
    readRecord<QLJoinChatDto, true>(json);
    readRecord<QLChatInfoDto, true>(json);
    readRecord<QLUnreadMessageDto, true>(json);
    readRecord<QLMessageReceiptDto, true>(json);
    readRecord<QLContactPageDto, false>(json);
    readRecord<QLContact, true>(json);
    readPage(json);
    return 0;
}
