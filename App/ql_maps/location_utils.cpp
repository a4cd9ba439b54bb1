/*
 * Turns coordinates into a place with one HTTP GET to the configured geocoding service. A lookup
 * reports an event and a warning, builds the address with the key, awaits the reply on the shared
 * client and then sorts the outcome. A missing HTTP status or a malformed body throws, another
 * status than 200 or an empty result list gives nullopt, and otherwise the first result is parsed
 * and the time taken is reported.
 */
#include "ql_maps/location_utils.h"

#include "kernel/errors.h"
#include "kernel/hosts_config.h"
#include "kernel/json/codec.h"
#include "kernel/net/first_connection.h"
#include "kernel/net/no_cookie_jar.h"
#include "kernel/net/percent_encoding.h"
#include "ql_analytics/ql_analytics.h"
#include "ql_logging/log.h"
#include "ql_logging/ql_logger.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoroNetworkReply>

#include <nlohmann/json.hpp>

#include <memory>

using namespace Qt::StringLiterals;

namespace ql::maps {

namespace {

std::unique_ptr<QNetworkAccessManager>& sharedClient()
{
    static std::unique_ptr<QNetworkAccessManager> client;
    return client;
}

// Creates the client on first use. Qt ties a network manager to the thread it was made in, so
// later lookups must run on the thread of the first one.
QNetworkAccessManager& client()
{
    auto& shared = sharedClient();
    if (!shared) {
        shared.reset(net::newNetworkAccessManager());
        shared->setCookieJar(new net::NoCookieJar(shared.get()));
        // The key is in the address: it must never follow a redirect to another host.
        shared->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        // Limits silence, not the whole lookup: Qt aborts a transfer when no bytes move for 20000
        // ms, which is 20 seconds.
        shared->setTransferTimeout(LocationUtils::kTimeoutMs);
    }
    return *shared;
}

/// The key of the hosts file, registered with the log redactor.
QString apiKey()
{
    const QString key = HostsConfig::instance().text({u"geocoding"_s, u"key"_s});
    if (!key.isEmpty())
        Log::registerSecret(key);
    return key;
}

} // namespace

void LocationUtils::initialize()
{
    // Called only for its side effect, so that the key is masked in lines logged before the first
    // lookup too.
    apiKey();
}

QCoro::Task<std::optional<QLLocation>> LocationUtils::reverseGeocodePosition(double latitude, double longitude)
{
    co_await QLAnalytics::logEvent(u"ReverseGeocodingNoPlacemark"_s);
    QLLogger::w(u"Reverse geocoding does not match placemark to maps api, placemarks are empty"_s);
    // Started after the first event was awaited, so the reported duration covers the request and
    // the parsing but not that event.
    QElapsedTimer elapsed;
    elapsed.start();

    const QString position = json::realText(latitude) + u',' + json::realText(longitude);
    const QString origin = HostsConfig::instance().text({u"geocoding"_s, u"origin"_s});
    const QString key = apiKey();
    if (origin.isEmpty() || key.isEmpty())
        throw StateError("The hosts file names no geocoding service");
    // Drops one trailing slash, so that an origin written with or without it gives the same
    // address once the path is appended.
    QByteArray target = origin.toUtf8();
    if (target.endsWith('/'))
        target.chop(1);
    target += "/maps/api/geocode/json?" + net::encodeQuery({{u"latlng"_s, position}, {u"key"_s, key}});
    QNetworkRequest request(QUrl::fromEncoded(target, QUrl::StrictMode));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);

    // The coroutine can resume from within the reply's own finished signal, where deleting the
    // sender directly could crash; deleteLater waits for the event loop.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(client().get(request),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    co_await qCoro(reply.get()).waitForFinished();

    // An HTTP status is an answer (QNetworkReply reports 403 as an error too); only a missing status is
    // a transport failure. Its text is not used: it would hold the address with the key.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw Exception("The geocoding request failed (network error " + std::to_string(int(reply->error())) + ")");
    if (status.toInt() != 200) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        QLLogger::e(u"Geocoding status is not OK; Status "_s + QString::number(status.toInt()) + u"; Error: "_s + reason);
        co_return std::nullopt;
    }
    const std::optional<json::Json> body = json::tryParse(reply->readAll());
    if (!body || !body->is_object())
        throw FormatException("The geocoding answer is not a JSON object");
    const auto results = body->find("results");
    if (results == body->end() || !results->is_array() || results->empty()) {
        QLLogger::e(u"Geocoding returned no results; LatLng: "_s + position);
        co_return std::nullopt;
    }
    // The list is known to be non-empty here, so front() is valid. Further results only count
    // towards the event's number, and a TypeError from the parser reaches the caller.
    QLLocation location = QLLocation::fromGoogleResultsJson(results->front());
    QVariantMap parameters {{u"duration"_s, qint64(elapsed.elapsed())}, {u"Number of results"_s, qint64(results->size())}};
    co_await QLAnalytics::logEvent(u"TimeForReverseGeocodingResponse"_s, parameters);
    co_return location;
}

} // namespace ql::maps
