#pragma once

#include "kernel/providers/provider.h"
#include "ql_rest_api/api/ql_api_request.h"
#include "ql_rest_api/models/responses/ql_incident_detail_dto.h"

namespace ql::rest {

/// Incident detail. Stateless.
class QLMessagesApi {
public:
    QLMessagesApi(std::shared_ptr<QLHttpClient> client, QString baseUrl) : m_request(std::move(client), std::move(baseUrl)) {}

    const QString& baseUrl() const { return m_request.baseUrl(); }

    /// GET "/incidents/<id>", the id as one percent-encoded path segment.
    QCoro::Task<QLIncidentDetailDto> getIncidentDetail(QString id) const;

private:
    QLApiRequest m_request;
};

/// Rebuilt whenever the client or the API configuration changes.
extern const Provider<std::shared_ptr<QLMessagesApi>> qlMessagesApiProvider;

} // namespace ql::rest
