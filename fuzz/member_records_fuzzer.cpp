// The member API's answers that fuzz_rest_records does not read, one group per kind byte (the input's
// first byte): the alert list (cut into entries by the list scanner, each read on its own), the alert
// detail model and its entity, schedules, staff substitutions, itineraries, itinerary segments, safety
// answers, custom-form definitions, country reports, and error bodies (with a status from the second
// byte) as the exception handler normalises them. A reader either gives a whole record or fails with
// one of its own failures (ql::Error, ql::Exception); anything else, or a crash, is a finding. Records
// without dates must also read their own JSON back equal, with an equal hash.

#include "fuzz_support.h"
#include "record_check.h"

#include "core/error_handling/exception_handler.h"
#include "data/datasources/remote/api/message_api.h"
#include "data/models/mappers/message_mapper.h"
#include "data/models/message/message_detail_model.h"
#include "data/models/safety/safety_responses.h"
#include "data/models/scheduling/scheduling_models.h"
#include "data/models/scheduling/staff_substitution.h"
#include "data/models/travel/itinerary_segments.h"
#include "data/models/travel/travel_itineraries.h"
#include "kernel/errors.h"
#include "kernel/json/array_entries.h"
#include "kernel/json/json.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"
#include "ql_rest_api/ql_app_exception.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>

namespace {

using ql::fuzz::finding;
using ql::json::Json;
using namespace ql::data;

enum Kind : std::uint8_t {
    alertList,
    alertDetail,
    schedules,
    substitutions,
    itineraries,
    segments,
    safetyAnswers,
    customForms,
    countryReports,
    errorBody,
    kindCount
};

using ql::fuzz::readRecord;

void readAlert(const Json& json)
{
    try {
        (void)toEntity(MessageDetailModel::fromJson(json));
    } catch (const ql::Error&) {
    } catch (const ql::Exception&) {
    }
    try {
        (void)toEntity(IncidentDetailModel::fromJson(json));
    } catch (const ql::Error&) {
    } catch (const ql::Exception&) {
    }
}

void readAlertList(const QByteArray& body)
{
    const std::optional<QList<QByteArrayView>> entries = ql::json::arrayEntries(body);
    if (!entries)
        return;
    for (QByteArrayView entry : *entries) {
        if (entry.data() < body.constData() || entry.data() + entry.size() > body.constData() + body.size())
            finding("a list entry outside the list's text");
    }
    const AlertEntries read = readAlertEntries(ql::rest::ListEntries {body, *entries});
    if (read.models.size() + read.warnings.size() != entries->size())
        finding("an alert entry neither read nor skipped with a warning");
}

// An error reply as the HTTP client keeps it (a JSON body parsed, any other as its text), then as the
// exception handler turns it into the app's failure.
void readErrorBody(int status, const QByteArray& body)
{
    ql::rest::Response response;
    response.statusCode = status;
    response.body = body;
    if (!body.isEmpty()) {
        const std::optional<Json> parsed = ql::json::tryParse(body);
        response.data = parsed ? *parsed : Json(body.toStdString());
    }
    ql::rest::RequestOptions request;
    request.path = QStringLiteral("/contacts/me");
    const ql::rest::HttpFailure failure(request, ql::rest::HttpFailureKind::badResponse, response);
    const auto app = ql::ExceptionHandler::convertHttpClientErrorToAppException(failure);
    if (!app)
        finding("an error reply gave no failure");
    (void)app->what();
    (void)ql::ExceptionHandler::isLogout(app->code());
    (void)ql::ExceptionHandler::logMessage(failure);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ql::fuzz::installAddressSpaceLimit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const Kind kind = Kind(data[0] % kindCount);
    const QByteArray body(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (kind == alertList) {
        readAlertList(body);
        return 0;
    }
    if (kind == errorBody) {
        if (!body.isEmpty())
            readErrorBody(400 + std::uint8_t(body[0]) % 200, body.sliced(1));
        return 0;
    }
    const std::optional<Json> parsed = ql::json::tryParse(body);
    if (!parsed)
        return 0;
    const Json& json = *parsed;
    switch (kind) {
    case alertDetail:
        readRecord<MessageDetailModel, false>(json);
        readRecord<IncidentDetailModel, false>(json);
        readRecord<MarkMessageModel, false>(json);
        readAlert(json);
        break;
    case schedules:
        readRecord<scheduling::CalendarData, true>(json);
        readRecord<scheduling::SchedulingEventData, true>(json);
        readRecord<scheduling::SearchedContactData, true>(json);
        break;
    case substitutions:
        readRecord<scheduling::StaffSubstitutionData, false>(json);
        readRecord<scheduling::StaffSubstitution, false>(json);
        break;
    case itineraries:
        readRecord<travel::TravelItineraries, false>(json);
        readRecord<travel::itinerary::Location, false>(json);
        break;
    case segments:
        readRecord<travel::ItinerarySegmentsResponseModel, false>(json);
        readRecord<travel::TravelItinerariesCountResponse, false>(json);
        break;
    case safetyAnswers:
        readRecord<safety::CheckInResponseModel, false>(json);
        readRecord<safety::SafetyResponseModel, false>(json);
        readRecord<safety::CreatePanicResponseModel, false>(json);
        readRecord<safety::ChangePanicStateResponseModel, false>(json);
        break;
    case customForms:
        readRecord<ql::rest::QLCustomButton, true>(json);
        readRecord<ql::rest::QLIncidentTemplate, true>(json);
        readRecord<ql::rest::QLFormItem, true>(json);
        readRecord<ql::rest::QLAction, true>(json);
        break;
    case countryReports:
        readRecord<safety::SafetyCountryReportModel, false>(json);
        readRecord<safety::SafetyCountryReportRatingModel, false>(json);
        readRecord<safety::SafetyCountryReportPreviewModel, false>(json);
        break;
    case alertList:
    case errorBody:
    case kindCount:
        break;
    }
    return 0;
}
