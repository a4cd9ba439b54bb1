#pragma once

#include "kernel/providers/provider.h"
#include "ql_rest_api/api/ql_api_request.h"
#include "ql_rest_api/models/responses/ql_authorization_dto.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"

namespace ql::rest {

/// Organisation-code lookup and organisation settings. Stateless.
class QLOrgApi {
public:
    QLOrgApi(std::shared_ptr<QLHttpClient> client, QString baseUrl) : m_request(std::move(client), std::move(baseUrl)) {}

    const QString& baseUrl() const { return m_request.baseUrl(); }

    /// GET "/orgcode/<code>", the code as one percent-encoded path segment.
    QCoro::Task<QLCompanyCodeDto> getCompanyInfoByCode(QString code) const;
    QCoro::Task<QLOrganizationSettingsDto> getOrganizationSettings() const;

private:
    QLApiRequest m_request;
};

/// Rebuilt whenever the client or the API configuration changes; disposed when unused.
extern const Provider<std::shared_ptr<QLOrgApi>> qlOrgApiProvider;

} // namespace ql::rest
