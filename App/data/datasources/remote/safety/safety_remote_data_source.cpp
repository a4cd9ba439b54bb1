/*
 * Carries out the safety calls through two shared helpers. Requests that send a record and expect
 * one back go through send, which marks them urgent and limits the answer's size; the country
 * reports go through report, which adds the source system header. A panic's answer takes one more
 * step before it is returned, and the custom form uses neither helper because its answer is not a
 * record.
 */
#include "data/datasources/remote/safety/safety_remote_data_source.h"

#include "ql_logging/log.h"

using namespace Qt::StringLiterals;

namespace ql::data::safety {

// The caller names `T`, which needs fromJson, while `Body` is deduced from the record passed in
// and needs toJson. The template can be defined here rather than in the header because it is
// private and its callers are all below.
template<typename T, typename Body>
QCoro::Task<T> SafetyRemoteDataSource::send(QByteArray method, QString path, Body body,
                                            std::optional<std::chrono::milliseconds> receiveTimeout) const
{
    auto request = options(std::move(method), std::move(path));
    // Without a value the timeout stays as options() left it; only createPanic passes one.
    if (receiveTimeout)
        request.receiveTimeout = receiveTimeout;
    request.body = rest::RequestBody::fromJson(body.toJson());
    // Panic, check-in, journey and emergency call never wait behind polls or page loads.
    request.urgent = true;
    request.maxResponseBytes = rest::kRecordReplyBytes;
    co_return co_await fetch<T>(std::move(request));
}

// Builds the request without sending it. It is no coroutine, so taking the source system by
// reference is enough: the value is used before the function returns.
rest::RequestOptions SafetyRemoteDataSource::report(QString path, const std::optional<QString>& sourceSystemId) const
{
    auto request = options("GET", std::move(path));
    addHeader(request, kSourceSystemIdHeader, sourceSystemId);
    return request;
}

QCoro::Task<CheckInResponseModel> SafetyRemoteDataSource::checkIn(CheckInRequestModel request) const
{
    co_return co_await send<CheckInResponseModel>("POST", u"/contacts/checkins"_s, std::move(request));
}

QCoro::Task<SafetyResponseModel> SafetyRemoteDataSource::createEscortline(CreateEscortlineRequestModel request) const
{
    co_return co_await send<SafetyResponseModel>("POST", u"/contacts/escortlines"_s, std::move(request));
}

QCoro::Task<CreatePanicResponseModel> SafetyRemoteDataSource::createPanic(CreatePanicRequestModel request) const
{
    // The wait converts from minutes to the milliseconds that send takes: 10 minutes become 600000
    // ms.
    auto answer = co_await send<CreatePanicResponseModel>("POST", u"/contacts/panics"_s, std::move(request), kPanicAnswerWait);
    // The video session's keys never reach a log line, whoever logs the answer later.
    for (const auto& key : {answer.token, answer.appKey}) {
        // Either key may be absent. Registering comes before co_return, so the caller gets the
        // answer only once the log knows its keys.
        if (key)
            Log::registerSecret(*key);
    }
    co_return answer;
}

QCoro::Task<ChangePanicStateResponseModel> SafetyRemoteDataSource::changePanicState(qint64 panicId,
                                                                                    ChangePanicStateRequestModel request) const
{
    // A number's decimal form needs no percent-encoding, so the path is joined directly, unlike
    // the country code's.
    co_return co_await send<ChangePanicStateResponseModel>("PUT", u"/contacts/panics/"_s + QString::number(panicId),
                                                           std::move(request));
}

QCoro::Task<SafetyResponseModel> SafetyRemoteDataSource::stopEscortline(qint64 journeyId,
                                                                        StopEscortlineRequestModel request) const
{
    co_return co_await send<SafetyResponseModel>("PUT", u"/contacts/escortlines/"_s + QString::number(journeyId),
                                                 std::move(request));
}

QCoro::Task<SafetyResponseModel> SafetyRemoteDataSource::emergencyCall(EmergencyCallRequestModel request) const
{
    co_return co_await send<SafetyResponseModel>("POST", u"/contacts/emergency-calls"_s, std::move(request));
}

QCoro::Task<SafetyCountryReportPreviewModel>
SafetyRemoteDataSource::getCountryReportPreview(std::optional<QString> sourceSystemId, QString countryCode) const
{
    // The path is built before fetch is called, so a code that segment() refuses fails without a
    // request being sent.
    co_return co_await fetch<SafetyCountryReportPreviewModel>(
        report(rest::QLApiRequest::segment(u"/travel-reports/countries"_s, countryCode), sourceSystemId));
}

QCoro::Task<SafetyCountryReportRatingModel>
SafetyRemoteDataSource::getCountryReportRatingInfo(std::optional<QString> sourceSystemId) const
{
    co_return co_await fetch<SafetyCountryReportRatingModel>(report(u"/travel-reports/rating-info"_s, sourceSystemId));
}

QCoro::Task<SafetyCountryReportModel> SafetyRemoteDataSource::getAllCountryForReport(std::optional<QString> sourceSystemId) const
{
    co_return co_await fetch<SafetyCountryReportModel>(report(u"/travel-reports/ratings"_s, sourceSystemId));
}

QCoro::Task<QString> SafetyRemoteDataSource::submitCustomForm(FormSubmitParam param) const
{
    // Built without send, so this call is not marked urgent and does not get the record size limit
    // set there.
    auto request = options("POST", u"/contacts/custom-forms"_s);
    request.body = rest::RequestBody::fromJson(param.toJson());
    // `this->` is needed because the local variable `request` hides the member function of the
    // same name.
    co_return co_await this->request().text(std::move(request));
}

} // namespace ql::data::safety
