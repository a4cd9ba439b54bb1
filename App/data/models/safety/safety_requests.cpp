/*
 * Fixes the JSON keys of the safety request bodies and builds the ones whose fields depend on each
 * other. Automatic check-ins, video-state changes and journey starts have factory functions that
 * fill in fixed or derived values; the other bodies are filled member by member by the caller.
 * Plain members are listed as required and std::optional ones as optional. The order of each list
 * matches the struct, which the positional initialisers in the factories also rely on.
 */
#include "data/models/safety/safety_requests.h"

#include "kernel/json/record_impl.h"

namespace ql::data::safety {

// The journey id and phone number are the only values here that can be none.
QL_RECORD_DEFINE(CheckInRequestModel, required("latitude", &CheckInRequestModel::latitude),
                 required("longitude", &CheckInRequestModel::longitude), required("buttonId", &CheckInRequestModel::buttonId),
                 required("buttonName", &CheckInRequestModel::buttonName), required("fakeGis", &CheckInRequestModel::fakeGis),
                 optional("escortlineId", &CheckInRequestModel::escortlineId),
                 optional("phoneNumber", &CheckInRequestModel::phoneNumber));

// Sets just the four values that differ from the defaults; fakeGis stays false and the two
// optional members stay none.
CheckInRequestModel CheckInRequestModel::automatic(double latitude, double longitude)
{
    CheckInRequestModel request;
    request.latitude = latitude;
    request.longitude = longitude;
    // Marks the check-in as not coming from a numbered button.
    request.buttonId = -1;
    request.buttonName = QStringLiteral("Auto check-in enabled");
    return request;
}

// Unlike in a check-in, phoneNumber is a plain string here, so it has no none state.
QL_RECORD_DEFINE(CreatePanicRequestModel, required("latitude", &CreatePanicRequestModel::latitude),
                 required("longitude", &CreatePanicRequestModel::longitude),
                 required("buttonId", &CreatePanicRequestModel::buttonId),
                 required("buttonName", &CreatePanicRequestModel::buttonName),
                 optional("escortlineId", &CreatePanicRequestModel::escortlineId),
                 required("archive", &CreatePanicRequestModel::archive), required("fakeGis", &CreatePanicRequestModel::fakeGis),
                 required("title", &CreatePanicRequestModel::title), required("message", &CreatePanicRequestModel::message),
                 required("phoneNumber", &CreatePanicRequestModel::phoneNumber));

// Both ids are optional because each operation fills only one of them; operation tells which.
QL_RECORD_DEFINE(ChangePanicStateRequestModel, optional("archiveId", &ChangePanicStateRequestModel::archiveId),
                 optional("sessionId", &ChangePanicStateRequestModel::sessionId),
                 required("operation", &ChangePanicStateRequestModel::operation));

ChangePanicStateRequestModel ChangePanicStateRequestModel::start(const QString& sessionId)
{
    // Positional order is archive id, session id, operation. Both ids have the same type, so
    // swapping the first two would compile and send the id under the wrong key.
    return {std::nullopt, sessionId, QStringLiteral("START")};
}

ChangePanicStateRequestModel ChangePanicStateRequestModel::stop(const QString& archiveId)
{
    // The mirror of start(): the archive id is set and the session id is none.
    return {archiveId, std::nullopt, QStringLiteral("STOP")};
}

// serverHandled is stored as an ordinary member, so changing interval or timeUnit after create()
// leaves it stale.
QL_RECORD_DEFINE(CreateEscortlineRequestModel, required("latitude", &CreateEscortlineRequestModel::latitude),
                 required("longitude", &CreateEscortlineRequestModel::longitude),
                 required("buttonId", &CreateEscortlineRequestModel::buttonId),
                 required("buttonName", &CreateEscortlineRequestModel::buttonName),
                 required("fakeGis", &CreateEscortlineRequestModel::fakeGis),
                 optional("phoneNumber", &CreateEscortlineRequestModel::phoneNumber),
                 required("interval", &CreateEscortlineRequestModel::interval),
                 required("timeUnit", &CreateEscortlineRequestModel::timeUnit),
                 required("deviceId", &CreateEscortlineRequestModel::deviceId),
                 required("serverHandled", &CreateEscortlineRequestModel::serverHandled));

// Static and free of any record, so the rule can be asked before a request is built, and create()
// uses the same one.
bool CreateEscortlineRequestModel::isServerHandled(qint64 interval, const QString& timeUnit)
{
    // The limit is exclusive and the unit match is case-sensitive: 60 "MINUTES" gives false, 61
    // "MINUTES" gives true, and 90 "SECONDS" gives false although it is over 60.
    return timeUnit != QLatin1String("SECONDS") && interval > 60;
}

CreateEscortlineRequestModel CreateEscortlineRequestModel::create(double latitude, double longitude, qint64 buttonId,
                                                                  const QString& buttonName,
                                                                  const std::optional<QString>& phoneNumber, qint64 interval,
                                                                  const QString& timeUnit, const QString& deviceId)
{
    // Values follow the struct's declaration order; the literal false is fakeGis, whatever the
    // coordinates are. Latitude and longitude share a type, as do timeUnit and deviceId, so the
    // compiler would not notice a swap.
    return {latitude,    longitude, buttonId, buttonName, false,
            phoneNumber, interval,  timeUnit, deviceId,   isServerHandled(interval, timeUnit)};
}

QL_RECORD_DEFINE(StopEscortlineRequestModel, required("latitude", &StopEscortlineRequestModel::latitude),
                 required("longitude", &StopEscortlineRequestModel::longitude),
                 required("buttonId", &StopEscortlineRequestModel::buttonId),
                 required("buttonName", &StopEscortlineRequestModel::buttonName),
                 required("fakeGis", &StopEscortlineRequestModel::fakeGis));

// Carries two numbers under separate keys: callNumber is the one being called, phoneNumber is a
// field of its own.
QL_RECORD_DEFINE(EmergencyCallRequestModel, required("latitude", &EmergencyCallRequestModel::latitude),
                 required("longitude", &EmergencyCallRequestModel::longitude),
                 required("buttonId", &EmergencyCallRequestModel::buttonId),
                 required("buttonName", &EmergencyCallRequestModel::buttonName),
                 required("fakeGis", &EmergencyCallRequestModel::fakeGis),
                 optional("userSelectedCountry", &EmergencyCallRequestModel::userSelectedCountry),
                 required("phoneNumber", &EmergencyCallRequestModel::phoneNumber),
                 required("callNumber", &EmergencyCallRequestModel::callNumber));

// values is a list even for a single answer.
QL_RECORD_DEFINE(FormItemSubmit, required("id", &FormItemSubmit::id), required("name", &FormItemSubmit::name),
                 required("values", &FormItemSubmit::values));

QL_RECORD_DEFINE(FormSubmitLocation, required("lat", &FormSubmitLocation::lat), required("lon", &FormSubmitLocation::lon));

// Nests the two records above. buttonId goes out as a number but incidentTemplateId as text, which
// lets it be empty.
QL_RECORD_DEFINE(FormSubmitParam, required("buttonId", &FormSubmitParam::buttonId),
                 required("incidentTemplateId", &FormSubmitParam::incidentTemplateId),
                 required("anonymousReport", &FormSubmitParam::anonymousReport),
                 required("formItems", &FormSubmitParam::formItems), optional("location", &FormSubmitParam::location),
                 required("phoneNumber", &FormSubmitParam::phoneNumber));

} // namespace ql::data::safety
