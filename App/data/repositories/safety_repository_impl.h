#pragma once

#include "domain/repositories/safety_repository.h"
#include "kernel/providers/provider.h"

#include <memory>

namespace ql::data::safety {

class SafetyRemoteDataSource;

/// Looks up its data sources at every call: the member-API one for the session's current account and
/// the API configuration of the moment, the location-batch one as the address builder gives it now. A
/// member-API call without a current account holding an authorization fails with ql::NullError before
/// any request.
class SafetyRepositoryImpl final : public SafetyRepository {
public:
    /// The source system the country reports name.
    static inline const QString kSourceSystemId = QStringLiteral("Kestrava");

    explicit SafetyRepositoryImpl(Ref ref) : m_ref(std::move(ref)) {}

    QCoro::Task<CheckInResponseModel> checkIns(CheckInRequestModel request) override;
    QCoro::Task<void> reportLocationToGx(ReportLocationRequestModel record) override;
    QCoro::Task<SafetyResponseModel> createEscortline(CreateEscortlineRequestModel request) override;
    QCoro::Task<CreatePanicResponseModel> createPanic(CreatePanicRequestModel request) override;
    QCoro::Task<ChangePanicStateResponseModel> changePanicState(qint64 panicId, ChangePanicStateRequestModel request) override;
    QCoro::Task<SafetyResponseModel> stopEscortline(qint64 journeyId, StopEscortlineRequestModel request) override;
    QCoro::Task<SafetyResponseModel> emergencyCall(EmergencyCallRequestModel request) override;
    QCoro::Task<SafetyCountryReportPreviewModel> getCountryReportPreview(QString countryCode) override;
    QCoro::Task<SafetyCountryReportRatingModel> getCountryReportRatingInfo() override;
    QCoro::Task<SafetyCountryReportModel> getAllCountryForReport() override;
    QCoro::Task<QString> submitCustomForm(FormSubmitParam param) override;

private:
    std::shared_ptr<SafetyRemoteDataSource> dataSource();

    Ref m_ref;
};

} // namespace ql::data::safety
