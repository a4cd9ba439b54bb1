// Feeds arbitrary text to the JSON reader of replies, then what it read to every reader of the member
// API's records, as the HTTP client does: the value is copied and written back first. A reader either
// gives a whole record or fails with one of its own failures (ql::Error, ql::Exception); anything else,
// or a crash, is a finding. Records without dates must also read their own JSON back equal, with an
// equal hash.

#include "fuzz_support.h"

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

template <typename R, bool roundTrips>
void read(const Json& json)
{
    try {
        const R record = R::fromJson(json);
        (void)record.toString();
        const Json written = record.toJson();
        if constexpr (roundTrips) {
            const R again = R::fromJson(written);
            if (!(again == record) || qHash(again) != qHash(record))
                finding("a record did not read its own JSON back");
        }
    } catch (const ql::Error&) {
    } catch (const ql::Exception&) {
    }
}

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
    read<QLApiConfig, true>(json);
    read<QLAccount, false>(json);
    read<QLTokenDto, false>(json);
    read<QLAuthorizationDto, false>(json);
    read<QLMyContactDto, true>(json);
    read<QLLogoutDto, true>(json);
    read<QLCompanyCodeDto, true>(json);
    read<QLIncidentDetailDto, false>(json);
    read<QLMessageDto, false>(json);
    read<QLReplyMessage, true>(json);
    read<QLNotificationState, false>(json);
    read<QLSurveyResult, true>(json);
    read<QLAttachment, true>(json);
    read<QLAudio, true>(json);
    read<QLImage, true>(json);
    read<QLBelongTo, true>(json);
    read<QLSender, true>(json);
    read<QLOrganizationSettingsDto, true>(json);
    read<QLContactTracingSettingsDto, true>(json);
    read<QLLocationTracingSettingsDto, true>(json);
    read<QLIncidentZoneAgencyDto, true>(json);
    read<QLPasscodeSettingsDto, true>(json);
    read<QLOrganizationSafetySettings, true>(json);
    read<QLAccountSafetySettings, true>(json);
    read<QLCustomButton, true>(json);
    read<QLEmergencyPhoneNumber, true>(json);
    read<QLCreateChatInvite, true>(json);
    read<QLPatchChatName, true>(json);
    read<QLUnreadMessagesBody, true>(json);
    read<QLRegisterChatDeviceDto, true>(json);
    read<QLJoinChatDto, true>(json);
    read<QLChatInfoDto, true>(json);
    read<QLUnreadMessageDto, true>(json);
    read<QLMessageReceiptDto, true>(json);
    read<QLContactPageDto, false>(json);
    read<QLContact, true>(json);
    readPage(json);
    return 0;
}
