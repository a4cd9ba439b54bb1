/*
 * Looks up an organisation by its code and reads the organisation settings, both as one JSON
 * object turned into a DTO. The provider's watched values supply the client and the base address.
 */
#include "ql_rest_api/api/ql_org_api.h"

#include "kernel/providers/provider_container.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"

using namespace Qt::StringLiterals;

namespace ql::rest {

const Provider<std::shared_ptr<QLOrgApi>> qlOrgApiProvider(
    "qlOrgApiProvider",
    [](Ref& ref) {
        return std::make_shared<QLOrgApi>(ref.watch(qlHttpClientProvider), ref.watch(qLDovrennaApiConfigProvider).baseUrl);
    },
    Lifetime::AutoDispose);

QCoro::Task<QLCompanyCodeDto> QLOrgApi::getCompanyInfoByCode(QString code) const
{
    co_return QLCompanyCodeDto::fromJson(
        co_await m_request.object(m_request.options("GET", QLApiRequest::segment(u"/orgcode"_s, code))));
}

QCoro::Task<QLOrganizationSettingsDto> QLOrgApi::getOrganizationSettings() const
{
    // A POST without a body; unlike the code lookup, it sets its own reply limit,
    // kRecordReplyBytes, before sending.
    RequestOptions options = m_request.options("POST", u"/organizations/settings"_s);
    options.maxResponseBytes = kRecordReplyBytes;
    co_return QLOrganizationSettingsDto::fromJson(co_await m_request.object(std::move(options)));
}

} // namespace ql::rest
