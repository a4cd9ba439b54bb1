#pragma once

#include "core/http_client/report_location_models.h"
#include "kernel/providers/provider.h"
#include "ql_rest_api/http/ql_http_client.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace ql {

/// The location-batch service's own HTTP client (not the member API's: no interceptor, so no
/// "Authorization" or "Client-Id"), with the address and key it was built with. Every request carries
/// "x-api-key"; connect and receive time-outs are 120 s; a console log shows each request (method,
/// address, headers with the key masked), each reply (headers and body) and each failure.
struct ReportLocationHttpClient {
    static constexpr std::chrono::seconds kTimeout {120};

    QString baseUrl;
    QString apiKey;
    std::shared_ptr<rest::QLHttpClient> http;

    static std::shared_ptr<ReportLocationHttpClient> build(QString baseUrl, QString apiKey);
};

/// The client for the address builder's location-batch address and key, built when first read and
/// rebuilt with the address builder.
extern const Provider<std::shared_ptr<ReportLocationHttpClient>> reportLocationHttpClientProvider;

/// Posts location records to the location-batch service.
class ReportLocationRemoteDataSource {
public:
    /// The client to send through, asked anew for every report.
    using ClientSource = std::function<std::shared_ptr<rest::QLHttpClient>()>;

    explicit ReportLocationRemoteDataSource(ClientSource client);

    /// POST "/locations/batch" with the JSON array of the records; completes when the reply arrives
    /// (its body is not used). The HTTP client's failure reaches the caller.
    QCoro::Task<void> reportLocationToGx(QList<ReportLocationRequestModel> records);

private:
    ClientSource m_client;
};

/// The one data source. Before each report it compares the client's address and key with the address
/// builder's and rebuilds the client when either changed (a sign-in to an EU organisation, an
/// environment switch), so reports never go to the previous service.
extern const Provider<std::shared_ptr<ReportLocationRemoteDataSource>> reportLocationRemoteDataSourceProvider;

} // namespace ql
