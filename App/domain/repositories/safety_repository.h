#pragma once

#include "core/http_client/report_location_models.h"
#include "data/models/safety/safety_requests.h"
#include "data/models/safety/safety_responses.h"
#include "kernel/providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::data::safety {

/// The safety features' one way to the server: check-ins, SOS panics, journeys, emergency calls,
/// country reports and custom forms on the member API, and incident-zone location reports on the
/// location-batch service. It adds nothing of its own: no logging, no retry; failures reach the caller.
class SafetyRepository {
public:
    virtual ~SafetyRepository();

    virtual QCoro::Task<CheckInResponseModel> checkIns(CheckInRequestModel request) = 0;
    /// Posts the one record as a list of one.
    virtual QCoro::Task<void> reportLocationToGx(ReportLocationRequestModel record) = 0;
    virtual QCoro::Task<SafetyResponseModel> createEscortline(CreateEscortlineRequestModel request) = 0;
    virtual QCoro::Task<CreatePanicResponseModel> createPanic(CreatePanicRequestModel request) = 0;
    virtual QCoro::Task<ChangePanicStateResponseModel> changePanicState(qint64 panicId, ChangePanicStateRequestModel request) = 0;
    virtual QCoro::Task<SafetyResponseModel> stopEscortline(qint64 journeyId, StopEscortlineRequestModel request) = 0;
    virtual QCoro::Task<SafetyResponseModel> emergencyCall(EmergencyCallRequestModel request) = 0;
    virtual QCoro::Task<SafetyCountryReportPreviewModel> getCountryReportPreview(QString countryCode) = 0;
    virtual QCoro::Task<SafetyCountryReportRatingModel> getCountryReportRatingInfo() = 0;
    virtual QCoro::Task<SafetyCountryReportModel> getAllCountryForReport() = 0;
    /// The server's answer as text.
    virtual QCoro::Task<QString> submitCustomForm(FormSubmitParam param) = 0;
};

/// The one safety repository, made once for the container's life; watches nothing.
extern const Provider<std::shared_ptr<SafetyRepository>> safetyRepositoryProvider;

} // namespace ql::data::safety
