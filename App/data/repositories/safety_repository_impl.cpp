/*
 * Sends check-ins, panic and escortline changes, emergency calls, forms and country report queries
 * to the member's safety data source. Each of these starts with dataSource(), which picks the
 * source by the account id in the session's authorization and throws when there is none. Location
 * reports take a separate source and need no account here. Nothing is kept between calls except
 * the Ref, so a change of account takes effect at the next call.
 */
#include "data/repositories/safety_repository_impl.h"

#include "core/http_client/report_location_remote_data_source.h"
#include "core/http_client/session_providers.h"
#include "data/datasources/remote/safety/safety_remote_data_source.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"

namespace ql::data::safety {

// The interface leaves its destructor without a body; this is the definition the linker needs.
SafetyRepository::~SafetyRepository() = default;

const Provider<std::shared_ptr<SafetyRepository>> safetyRepositoryProvider("safetyRepositoryProvider",
                                                                           [](Ref& ref) -> std::shared_ptr<SafetyRepository> {
                                                                               return std::make_shared<SafetyRepositoryImpl>(ref);
                                                                           });

// Gives the data source for whoever is signed in at this moment. Callers keep the returned shared
// pointer in a local, so the source stays alive while they wait for its answer.
std::shared_ptr<SafetyRemoteDataSource> SafetyRepositoryImpl::dataSource()
{
    const auto session = m_ref.read(session::sessionManagerChangeNotifierProvider);
    const auto& account = session->currentAccount();
    // Both tests are needed: an account can be present without an authorization, and the id below
    // is read from the authorization.
    if (!account || !account->authorization)
        throw NullError("SafetyRepository: no signed-in account");
    // The provider is chosen by account id, so the lookup follows a switch to another account.
    return m_ref.read(safetyRemoteDataSourceProvider(account->authorization->individualAccountId));
}

QCoro::Task<CheckInResponseModel> SafetyRepositoryImpl::checkIns(CheckInRequestModel request)
{
    // This runs inside the coroutine, so the NullError for a missing account arrives when the task
    // is awaited, not as a throw from the call itself. The same holds for the other methods that
    // use dataSource().
    const auto source = dataSource();
    co_return co_await source->checkIn(std::move(request));
}

QCoro::Task<void> SafetyRepositoryImpl::reportLocationToGx(ReportLocationRequestModel record)
{
    // Does not pass through dataSource(), so a location can be reported without a signed-in
    // account.
    const auto source = m_ref.read(reportLocationRemoteDataSourceProvider);
    // The source takes a list of records, so the single record is wrapped in a list of one.
    QList<ReportLocationRequestModel> records {std::move(record)};
    co_await source->reportLocationToGx(std::move(records));
}

QCoro::Task<SafetyResponseModel> SafetyRepositoryImpl::createEscortline(CreateEscortlineRequestModel request)
{
    const auto source = dataSource();
    co_return co_await source->createEscortline(std::move(request));
}

QCoro::Task<CreatePanicResponseModel> SafetyRepositoryImpl::createPanic(CreatePanicRequestModel request)
{
    const auto source = dataSource();
    co_return co_await source->createPanic(std::move(request));
}

QCoro::Task<ChangePanicStateResponseModel> SafetyRepositoryImpl::changePanicState(qint64 panicId,
                                                                                  ChangePanicStateRequestModel request)
{
    const auto source = dataSource();
    co_return co_await source->changePanicState(panicId, std::move(request));
}

QCoro::Task<SafetyResponseModel> SafetyRepositoryImpl::stopEscortline(qint64 journeyId, StopEscortlineRequestModel request)
{
    const auto source = dataSource();
    co_return co_await source->stopEscortline(journeyId, std::move(request));
}

QCoro::Task<SafetyResponseModel> SafetyRepositoryImpl::emergencyCall(EmergencyCallRequestModel request)
{
    const auto source = dataSource();
    co_return co_await source->emergencyCall(std::move(request));
}

QCoro::Task<SafetyCountryReportPreviewModel> SafetyRepositoryImpl::getCountryReportPreview(QString countryCode)
{
    const auto source = dataSource();
    // The source system is the class's fixed constant, not a choice of the caller; the rating and
    // country list queries below pass the same one.
    co_return co_await source->getCountryReportPreview(kSourceSystemId, std::move(countryCode));
}

QCoro::Task<SafetyCountryReportRatingModel> SafetyRepositoryImpl::getCountryReportRatingInfo()
{
    const auto source = dataSource();
    co_return co_await source->getCountryReportRatingInfo(kSourceSystemId);
}

QCoro::Task<SafetyCountryReportModel> SafetyRepositoryImpl::getAllCountryForReport()
{
    const auto source = dataSource();
    co_return co_await source->getAllCountryForReport(kSourceSystemId);
}

QCoro::Task<QString> SafetyRepositoryImpl::submitCustomForm(FormSubmitParam param)
{
    const auto source = dataSource();
    co_return co_await source->submitCustomForm(std::move(param));
}

} // namespace ql::data::safety
