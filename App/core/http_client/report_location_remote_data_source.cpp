/*
 * Sends location records to their own service through an HTTP client separate from the member
 * API's. The data source asks for its client before each report, and that lookup replaces a client
 * whose address or key no longer fits the address builder. The client's two interceptors add the
 * key header and write the console log; failures pass through them to the caller.
 */
#include "core/http_client/report_location_remote_data_source.h"

#include "core/http_client/api_manager.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"
#include "ql_logging/log_redactor.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace ql {
namespace {

const auto kApiKeyHeader = QByteArrayLiteral("x-api-key");
const auto kTag = u"ReportLocation"_s;

// Console only (never the log files); every line passes the redactor as well.
void console(const QString& line)
{
    qDebug().noquote() << Log::redact(u'[' + kTag + u"] "_s + line);
}

// Joins the headers into one log line. The key's value is replaced by the mask here already,
// whatever the redactor does to the finished line later; the name is compared without case, as
// HTTP header names are.
QString headerLine(const rest::HeaderList& headers, const std::optional<QByteArray>& contentType = std::nullopt)
{
    QStringList parts;
    if (contentType)
        parts << u"content-type: "_s + QString::fromUtf8(*contentType);
    for (const auto& [name, value] : headers) {
        const bool secret = name.compare(kApiKeyHeader, Qt::CaseInsensitive) == 0;
        parts << QString::fromUtf8(name) + u": "_s + (secret ? LogRedactor::mask() : QString::fromUtf8(value));
    }
    return u"headers: "_s + parts.join(u"; "_s);
}

/// Adds the client's default headers to every request that does not set them itself.
class DefaultHeadersStep final : public rest::QLHttpInterceptor {
public:
    explicit DefaultHeadersStep(rest::HeaderList headers) : m_headers(std::move(headers)) {}

    QCoro::Task<rest::RequestOptions> onRequest(rest::RequestOptions options) override
    {
        for (const auto& [name, value] : m_headers) {
            // A header the request already carries wins over the default.
            if (!options.header(name))
                options.setHeader(name, value);
        }
        co_return options;
    }

private:
    rest::HeaderList m_headers;
};

/// The console log of the location-batch client.
class ReportLocationLogStep final : public rest::QLHttpInterceptor {
public:
    QCoro::Task<rest::RequestOptions> onRequest(rest::RequestOptions options) override
    {
        console(u"--> "_s + QString::fromLatin1(options.method) + u' ' + options.uri().toString());
        console(headerLine(options.headers, options.contentType));
        co_return options;
    }

    QCoro::Task<rest::Response> onResponse(rest::Response response) override
    {
        console(u"<-- "_s + QString::number(response.statusCode) + u' ' + response.request.uri().toString());
        console(headerLine(response.headers));
        console(u"body: "_s + QString::fromUtf8(response.body));
        co_return response;
    }

    QCoro::Task<rest::Response> onError(rest::HttpFailure failure) override
    {
        console(u"error: "_s + QString::fromStdString(failure.what()));
        // The failure goes on to the caller; logging must not swallow it. The co_return after it
        // is not reached, but it makes the function a coroutine, so that the failure arrives
        // through the task and not at the call.
        throw failure;
        co_return rest::Response {};
    }
};

} // namespace

std::shared_ptr<ReportLocationHttpClient> ReportLocationHttpClient::build(QString baseUrl, QString apiKey)
{
    // Registered before the client exists, so no log line of a request can come first.
    Log::registerSecret(apiKey);
    rest::HttpClientOptions options;
    options.baseUrl = baseUrl;
    options.connectTimeout = kTimeout;
    options.receiveTimeout = kTimeout;
    auto http = std::make_shared<rest::QLHttpClient>(options);
    http->addInterceptor(std::make_shared<DefaultHeadersStep>(rest::HeaderList {{kApiKeyHeader, apiKey.toUtf8()}}));
    http->addInterceptor(std::make_shared<ReportLocationLogStep>());
    // Address and key stay beside the client because the data source compares them before each
    // report.
    return std::make_shared<ReportLocationHttpClient>(
        ReportLocationHttpClient {std::move(baseUrl), std::move(apiKey), std::move(http)});
}

const Provider<std::shared_ptr<ReportLocationHttpClient>>
    reportLocationHttpClientProvider("reportLocationHttpClientProvider", [](Ref& ref) {
        const auto manager = ref.watch(apiManagerProvider);
        return ReportLocationHttpClient::build(manager->getMobileGeocodingApiUrl(), manager->getMobileGeocodingApiKey());
    });

const Provider<std::shared_ptr<ReportLocationRemoteDataSource>>
    reportLocationRemoteDataSourceProvider("reportLocationRemoteDataSourceProvider", [](Ref& ref) {
        // Uses read and not watch: the data source itself stays the same while the client behind
        // it may change.
        ReportLocationRemoteDataSource::ClientSource source = [ref] {
            const auto manager = ref.read(apiManagerProvider);
            auto client = ref.read(reportLocationHttpClientProvider);
            // The address builder works out its answers anew on each call, so a change of account
            // region or environment does not rebuild it, nor the client that watches it. Example:
            // a client built for the US host stays in place when an EU account becomes current;
            // the addresses then differ, and the client is discarded and built again.
            if (client->baseUrl != manager->getMobileGeocodingApiUrl() || client->apiKey != manager->getMobileGeocodingApiKey()) {
                ref.invalidate(reportLocationHttpClientProvider);
                client = ref.read(reportLocationHttpClientProvider);
            }
            return client->http;
        };
        return std::make_shared<ReportLocationRemoteDataSource>(std::move(source));
    });

ReportLocationRemoteDataSource::ReportLocationRemoteDataSource(ClientSource client) : m_client(std::move(client)) {}

QCoro::Task<void> ReportLocationRemoteDataSource::reportLocationToGx(QList<ReportLocationRequestModel> records)
{
    // Held locally so that the client outlives the wait even when the provider drops it meanwhile.
    const std::shared_ptr<rest::QLHttpClient> client = m_client();
    json::Json body = json::Json::array();
    for (const ReportLocationRequestModel& record : records)
        body.push_back(record.toJson());
    // An empty list of records is posted too, as an empty array.
    rest::RequestOptions request = client->request("POST", {}, u"/locations/batch"_s);
    request.body = rest::RequestBody::fromJson(std::move(body));
    request.responseType = rest::ResponseType::bytes;
    co_await client->send(std::move(request));
}

} // namespace ql
