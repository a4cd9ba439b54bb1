/*
 * Lists the JSON keys of the answers to safety calls and of the country reports. The reports share
 * one shape, with status, code and message around a data member whose type differs from report to
 * report. All fields are optional, so a caller must test a value before using it, even an id. The
 * panic answers supply the kinds of id that the video-state requests take.
 */
#include "data/models/safety/safety_responses.h"

#include "kernel/json/record_impl.h"

namespace ql::data::safety {

// This id is text, while the one in SafetyResponseModel is an integer, so the two answers are not
// interchangeable.
QL_RECORD_DEFINE(CheckInResponseModel, optional("id", &CheckInResponseModel::id));

QL_RECORD_DEFINE(SafetyResponseModel, optional("id", &SafetyResponseModel::id));

// secret() is set field by field, so it has to stay on both keys; sessionId and panicId remain
// readable in the text form.
QL_RECORD_DEFINE(CreatePanicResponseModel, optional("panicId", &CreatePanicResponseModel::panicId),
                 optional("sessionId", &CreatePanicResponseModel::sessionId),
                 optional("token", &CreatePanicResponseModel::token).secret(),
                 optional("appKey", &CreatePanicResponseModel::appKey).secret());

// Carries both kinds of id: a session id is what start() takes and an archive id is what stop()
// takes.
QL_RECORD_DEFINE(ChangePanicStateResponseModel, optional("sessionId", &ChangePanicStateResponseModel::sessionId),
                 optional("state", &ChangePanicStateResponseModel::state),
                 optional("archiveId", &ChangePanicStateResponseModel::archiveId));

QL_RECORD_DEFINE(SafetyCountryReportDataModel, optional("countryCode", &SafetyCountryReportDataModel::countryCode),
                 optional("countryName", &SafetyCountryReportDataModel::countryName),
                 optional("rating", &SafetyCountryReportDataModel::rating));

// An absent data list is none, which differs from a list with no countries.
QL_RECORD_DEFINE(SafetyCountryReportModel, optional("status", &SafetyCountryReportModel::status),
                 optional("code", &SafetyCountryReportModel::code), optional("message", &SafetyCountryReportModel::message),
                 optional("data", &SafetyCountryReportModel::data));

// rating is text here as it is in a country's entry, so the two can be compared directly.
QL_RECORD_DEFINE(SafetyCountryReportRatingDataModel, optional("rating", &SafetyCountryReportRatingDataModel::rating),
                 optional("label", &SafetyCountryReportRatingDataModel::label),
                 optional("summary", &SafetyCountryReportRatingDataModel::summary),
                 optional("colorLightTheme", &SafetyCountryReportRatingDataModel::colorLightTheme),
                 optional("colorDarkTheme", &SafetyCountryReportRatingDataModel::colorDarkTheme),
                 optional("textColorLightTheme", &SafetyCountryReportRatingDataModel::textColorLightTheme),
                 optional("textColorDarkTheme", &SafetyCountryReportRatingDataModel::textColorDarkTheme));

QL_RECORD_DEFINE(SafetyCountryReportRatingModel, optional("status", &SafetyCountryReportRatingModel::status),
                 optional("code", &SafetyCountryReportRatingModel::code),
                 optional("message", &SafetyCountryReportRatingModel::message),
                 optional("data", &SafetyCountryReportRatingModel::data));

// Here data is a single string, not a list as in the two reports above.
QL_RECORD_DEFINE(SafetyCountryReportPreviewModel, optional("status", &SafetyCountryReportPreviewModel::status),
                 optional("code", &SafetyCountryReportPreviewModel::code),
                 optional("message", &SafetyCountryReportPreviewModel::message),
                 optional("data", &SafetyCountryReportPreviewModel::data));

} // namespace ql::data::safety
