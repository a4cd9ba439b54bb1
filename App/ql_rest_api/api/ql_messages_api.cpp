/*
 * Fetches an incident's detail: the id is encoded into the path, the reply has to be a JSON
 * object, and the DTO is read from it. A TypeError from the object check reaches the caller
 * through the task.
 */
#include "ql_rest_api/api/ql_messages_api.h"

#include "kernel/providers/provider_container.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"

using namespace Qt::StringLiterals;

namespace ql::rest {

const Provider<std::shared_ptr<QLMessagesApi>> qlMessagesApiProvider("qlMessagesApiProvider", [](Ref& ref) {
    return std::make_shared<QLMessagesApi>(ref.watch(qlHttpClientProvider), ref.watch(qLDovrennaApiConfigProvider).baseUrl);
});

QCoro::Task<QLIncidentDetailDto> QLMessagesApi::getIncidentDetail(QString id) const
{
    co_return QLIncidentDetailDto::fromJson(
        co_await m_request.object(m_request.options("GET", QLApiRequest::segment(u"/incidents"_s, id))));
}

} // namespace ql::rest
