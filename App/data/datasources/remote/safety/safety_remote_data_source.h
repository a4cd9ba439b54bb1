#pragma once

#include "data/datasources/remote/remote_data_source.h"
#include "data/models/safety/safety_requests.h"
#include "data/models/safety/safety_responses.h"

#include <chrono>

namespace ql::data::safety {

/// How long a panic's answer is awaited.
inline constexpr std::chrono::minutes kPanicAnswerWait {10};

/// The member-API calls of the safety features: check-ins, SOS panics and their video state, journeys,
/// emergency calls, the travel-risk country reports and custom report forms. Bodies are the records'
/// JSON; answers must be JSON objects, except the custom form's, which is plain text.
class SafetyRemoteDataSource : public RemoteDataSource {
public:
    using RemoteDataSource::RemoteDataSource;

    /// POST "/contacts/checkins".
    QCoro::Task<CheckInResponseModel> checkIn(CheckInRequestModel request) const;
    /// POST "/contacts/escortlines".
    QCoro::Task<SafetyResponseModel> createEscortline(CreateEscortlineRequestModel request) const;
    /// POST "/contacts/panics"; the answer's token and app key are registered with the log redactor. The
    /// answer is awaited for up to `kPanicAnswerWait`: the SOS gives up sooner, but a panic the server
    /// took late must still be known, to be stopped or run.
    QCoro::Task<CreatePanicResponseModel> createPanic(CreatePanicRequestModel request) const;
    /// PUT "/contacts/panics/<panicId>".
    QCoro::Task<ChangePanicStateResponseModel> changePanicState(qint64 panicId, ChangePanicStateRequestModel request) const;
    /// PUT "/contacts/escortlines/<journeyId>".
    QCoro::Task<SafetyResponseModel> stopEscortline(qint64 journeyId, StopEscortlineRequestModel request) const;
    /// POST "/contacts/emergency-calls".
    QCoro::Task<SafetyResponseModel> emergencyCall(EmergencyCallRequestModel request) const;

    // The country reports send the source system as "X-QL-Source-System-Id" (left out when none).
    /// GET "/travel-reports/countries/<countryCode>", the code as one percent-encoded path segment
    /// (ql::ArgumentError for "." and "..").
    QCoro::Task<SafetyCountryReportPreviewModel> getCountryReportPreview(std::optional<QString> sourceSystemId,
                                                                         QString countryCode) const;
    /// GET "/travel-reports/rating-info".
    QCoro::Task<SafetyCountryReportRatingModel> getCountryReportRatingInfo(std::optional<QString> sourceSystemId) const;
    /// GET "/travel-reports/ratings".
    QCoro::Task<SafetyCountryReportModel> getAllCountryForReport(std::optional<QString> sourceSystemId) const;

    /// POST "/contacts/custom-forms"; the answer's body as plain text, whatever it holds.
    QCoro::Task<QString> submitCustomForm(FormSubmitParam param) const;

private:
    template<typename T, typename Body>
    QCoro::Task<T> send(QByteArray method, QString path, Body body,
                        std::optional<std::chrono::milliseconds> receiveTimeout = std::nullopt) const;
    rest::RequestOptions report(QString path, const std::optional<QString>& sourceSystemId) const;
};

/// The safety data source keyed by an individual account id; the key does not reach the data source,
/// which is rebuilt when the base address changes and disposed when unused.
inline const ProviderFamily<std::shared_ptr<SafetyRemoteDataSource>, QString> safetyRemoteDataSourceProvider =
    remoteDataSourceFamily<SafetyRemoteDataSource, QString>("safetyRemoteDataSourceProvider");

} // namespace ql::data::safety
