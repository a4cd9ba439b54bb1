#pragma once

#include "core/http_client/api_session.h"

#include <QString>

#include <memory>

namespace ql {

/// The address builder: the member API, location-batch and portal addresses for the session's
/// environment and region. It keeps no state besides the session: every getter computes its answer anew.
///
/// Region: the current account's, else the session's device region. Environment: the session's text;
/// the US addresses read an empty text as "Environment.qa1" and give an empty address for any text that
/// is not dev3, qa1 or prod. The EU addresses do not depend on the environment. Hosts and keys come from
/// the hosts configuration; base addresses carry no trailing "/".
class ApiManager {
public:
    explicit ApiManager(std::shared_ptr<ApiSession> session);

    /// The member REST API base: the EU member host or the environment's US host, then "/api/v2".
    QString getMobileApiUrl() const;
    /// The location-batch service base, without path.
    QString getMobileGeocodingApiUrl() const;
    /// The location-batch key: the production key for exactly "Environment.prod", else the
    /// non-production key (also for an empty text). Both keys are registered with the log redactor.
    QString getMobileGeocodingApiKey() const;
    /// The portal base, without path.
    QString getHalvecortBaseUrl() const;
    /// The portal's single-sign-on page.
    QString getSsoUrl() const;
    /// The portal's home page of the current organisation for the signed-in member: it carries the
    /// access token, so it is built on demand and must never be kept or logged. Without settings or
    /// token the organisation and token parts are empty.
    QString getHalvecortUri() const;
    /// An image resource under the member API base; the id is one percent-encoded path segment.
    QString getImageResourceUrl(const QString& imageId) const;

    const std::shared_ptr<ApiSession>& session() const { return m_session; }

private:
    rest::QLRegion region() const;
    /// The host of a service ("locationBatch", "portal") for the region and environment.
    QString serviceHost(const char* service) const;

    std::shared_ptr<ApiSession> m_session;
};

/// The address builder over the session; rebuilt when the session is.
extern const Provider<std::shared_ptr<ApiManager>> apiManagerProvider;

} // namespace ql
