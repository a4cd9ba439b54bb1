#include "core/http_client/api_manager.h"

#include "core/http_client/session_providers.h"
#include "kernel/errors.h"
#include "kernel/hosts_config.h"
#include "kernel/net/percent_encoding.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace ql {
namespace {

const auto kProdEnvironment = u"Environment.prod"_s;

// The environment name a US address is built for: dev3, qa1 (also for an empty text) or prod.
std::optional<QString> usEnvironmentName(const QString& environment)
{
    if (environment.isEmpty() || environment == u"Environment.qa1"_s)
        return u"qa1"_s;
    if (environment == u"Environment.dev3"_s)
        return u"dev3"_s;
    if (environment == kProdEnvironment)
        return u"prod"_s;
    return std::nullopt;
}

QString origin(const QStringList& path)
{
    QString host = HostsConfig::instance().text(path);
    while (host.endsWith(u'/'))
        host.chop(1);
    return host;
}

QString locationKey(const QString& name)
{
    const QString key = HostsConfig::instance().text({u"locationBatchKeys"_s, name});
    Log::registerSecret(key);
    return key;
}

} // namespace

// The session of the start-up task: while it is being made this is a StateError, after a failed start
// the start's failure; a new session (a retried start) builds a new address builder.
const Provider<std::shared_ptr<ApiSession>> apiSessionProvider("apiSessionProvider", [](Ref& ref) -> std::shared_ptr<ApiSession> {
    return ref.watch(session::sessionManagerProvider).value();
});

const Provider<std::shared_ptr<ApiManager>> apiManagerProvider("apiManagerProvider", [](Ref& ref) {
    return std::make_shared<ApiManager>(ref.watch(apiSessionProvider));
});

ApiManager::ApiManager(std::shared_ptr<ApiSession> session) : m_session(std::move(session))
{
    if (!m_session)
        throw NullError("ApiManager needs a session");
    // Masked from now on, before any address or request could be logged with them.
    locationKey(u"prod"_s);
    locationKey(u"nonProd"_s);
}

rest::QLRegion ApiManager::region() const
{
    if (const auto& account = m_session->currentAccount())
        return account->region;
    return m_session->deviceRegion();
}

QString ApiManager::getMobileApiUrl() const
{
    QString host;
    if (region() == rest::QLRegion::eu) {
        host = origin({u"memberApiEu"_s});
    } else if (const auto environment = usEnvironmentName(m_session->getEnv())) {
        host = origin({u"memberApi"_s, *environment, u"us"_s});
    }
    return host.isEmpty() ? QString() : host + u"/api/v2"_s;
}

QString ApiManager::serviceHost(const char* service) const
{
    const QString name = QString::fromLatin1(service);
    if (region() == rest::QLRegion::eu)
        return origin({name, u"eu"_s});
    const auto environment = usEnvironmentName(m_session->getEnv());
    return environment ? origin({name, *environment}) : QString();
}

QString ApiManager::getMobileGeocodingApiUrl() const
{
    return serviceHost("locationBatch");
}

QString ApiManager::getMobileGeocodingApiKey() const
{
    return locationKey(m_session->getEnv() == kProdEnvironment ? u"prod"_s : u"nonProd"_s);
}

QString ApiManager::getHalvecortBaseUrl() const
{
    return serviceHost("portal");
}

QString ApiManager::getSsoUrl() const
{
    return getHalvecortBaseUrl() + u"/mobile-app-sso-login.html"_s;
}

QString ApiManager::getHalvecortUri() const
{
    const auto settings = m_session->getOrgSettings();
    const auto token = m_session->getToken();
    const QString organization = settings ? QString::number(settings->organizationId) : QString();
    // The token is one query value: encoded so that "+", "/" or "&" in it reach the portal unchanged.
    const QString tokenText = token ? QString::fromLatin1(net::percentEncode(*token)) : QString();
    return getHalvecortBaseUrl() + u'/' + organization + u"/home?Authorization="_s + tokenText + u"&from=member"_s;
}

QString ApiManager::getImageResourceUrl(const QString& imageId) const
{
    return getMobileApiUrl() + u"/resources/images/"_s + QString::fromLatin1(net::encodePathSegment(imageId));
}

} // namespace ql
