/*
 * Looks up one organisation by id; the id "a/b" is requested as "/organizations/information/a%2Fb"
 * and the reply is read as an OrganizationModel.
 */
#include "data/datasources/remote/user/user_api.h"

using namespace Qt::StringLiterals;

namespace ql::data {

const Provider<std::shared_ptr<UserApi>> userApiProvider = remoteDataSourceProvider<UserApi>("userApiProvider", ClientUse::watch);

QCoro::Task<OrganizationModel> UserApi::getOrganization(QString organizationId) const
{
    co_return co_await fetch<OrganizationModel>(
        options("GET", rest::QLApiRequest::segment(u"/organizations/information"_s, organizationId)));
}

} // namespace ql::data
