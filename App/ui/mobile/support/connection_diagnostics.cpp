/*
 * Tests two paths separately, a plain web address and the organisation API, and logs the details
 * of each. start() records the connection type and launches both probes without waiting for
 * either. A probe catches its own failures and turns them into false, so one failing path does not
 * disturb the other. The setters store each answer and emit the shared signal, so results can
 * appear in either order.
 */
#include "ui/mobile/support/connection_diagnostics.h"

#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "kernel/hosts_config.h"
#include "kernel/net/first_connection.h"
#include "kernel/qml_setup.h"
#include "platform/connectivity/connectivity.h"
#include "ql_logging/log.h"
#include "ql_rest_api/api/ql_org_api.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ui/mobile/support/support_actions.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>

#include <QCoroNetworkReply>

using namespace Qt::StringLiterals;

namespace ql::support {

namespace {

const QString kCompanyCode = u"Quillorane"_s;

// The shared pointer is held by value so that the manager lives as long as the request, even if
// the state object lets go of its own copy.
QCoro::Task<bool> probeWeb(std::shared_ptr<QNetworkAccessManager> manager, QUrl address)
{
    Log::i(kDiagnosticsTag, u"Testing the connection to "_s + address.toString());
    try {
        // Thrown inside the try so that an unusable address takes the same way out as a network
        // failure: one logged error, then false.
        if (!address.isValid() || address.isEmpty())
            throw Exception("No connection probe address is configured");
        QNetworkRequest request(address);
        // A cached answer would report a reachable network while the device is offline, so the
        // request neither reads the cache nor writes to it.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        // Deletion is deferred because the coroutine may be resumed from one of the reply's own
        // signals, and a direct delete would destroy the object while it is still emitting.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(manager->get(request),
                                                                       [](QNetworkReply* r) { r->deleteLater(); });
        // The errors are not ignored: an untrusted certificate ends the request after this warning.
        QObject::connect(reply.get(), &QNetworkReply::sslErrors, reply.get(), [](const QList<QSslError>& errors) {
            // One certificate can bring several errors. An expired one that is also self-signed
            // gives two errors but a single warning; errors that carry no certificate are skipped.
            QList<QSslCertificate> seen;
            for (const QSslError& error : errors) {
                const QSslCertificate certificate = error.certificate();
                if (certificate.isNull() || seen.contains(certificate))
                    continue;
                seen.append(certificate);
                Log::w(u"badCertificateCallback"_s, certificateWarning(certificate));
            }
        });
        co_await qCoro(reply.get()).waitForFinished();

        // A status exists only if an HTTP answer arrived. Without one, the network error text is
        // thrown and logged; a 404 does have a status, so it is logged with its body and gives
        // false below.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            throw Exception(reply->errorString().toStdString());
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        const QString body = QString::fromUtf8(reply->readAll());
        // All texts go into one arg() call, which fills the places in a single pass. In chained
        // calls, a "%1" inside the body could be taken for a place to fill.
        Log::i(kDiagnosticsTag, u"%1 returned %2 %3 %4"_s.arg(address.toString(), status.toString(), reason, body));
        // Only 200 passes; another success status such as 204 gives false.
        co_return status.toInt() == 200;
    } catch (...) {
        Log::e(kDiagnosticsTag, address.toString() + u" returned an error"_s, std::current_exception());
        co_return false;
    }
}

QCoro::Task<bool> probeApi(ProviderContainer* container)
{
    try {
        const auto api = container->read(rest::qlOrgApiProvider);
        const rest::QLCompanyCodeDto info = co_await api->getCompanyInfoByCode(kCompanyCode);
        // An answer alone is not enough: it must name an organisation, so a reply with an empty id
        // counts as not reachable.
        co_return !info.organizationId.isEmpty();
    } catch (const rest::HttpFailure& failure) {
        // A failure may come with or without a server answer. Status and body can be logged only
        // when there is one, so that case is tested before they are read.
        const auto& response = failure.response();
        if (response) {
            Log::e(kDiagnosticsTag,
                   u"getCompanyInfoByCode returned error Status:%1,  Message:%2"_s.arg(response->statusCode)
                       .arg(QString::fromUtf8(response->body)),
                   std::current_exception());
        } else {
            Log::e(kDiagnosticsTag, u"getCompanyInfoByCode returned error"_s, std::current_exception());
        }
    } catch (...) {
        Log::e(kDiagnosticsTag, u"getCompanyInfoByCode returned error"_s, std::current_exception());
    }
    co_return false;
}

} // namespace

QString certificateWarning(const QSslCertificate& certificate)
{
    // The 20 bytes become 40 upper-case hex digits with 19 colons between them, 59 characters in
    // all, the form in which fingerprints are usually compared.
    const QString sha1 = QString::fromLatin1(certificate.digest(QCryptographicHash::Sha1).toHex(':').toUpper());
    return u"Certificate not trusted. Issuer: %1, Subject: %2, Valid from: %3, Valid until: %4, SHA-1: %5"_s.arg(
        certificate.issuerDisplayName(), certificate.subjectDisplayName(),
        certificate.effectiveDate().toUTC().toString(Qt::ISODate), certificate.expiryDate().toUTC().toString(Qt::ISODate), sha1);
}

// The configured text is not checked here; probeWeb() rejects an invalid or empty address.
QUrl webProbeAddress()
{
    return QUrl(HostsConfig::instance().text({u"connectionProbe"_s}));
}

ConnectionDiagnosticsState::ConnectionDiagnosticsState(QObject* parent)
    : ConnectionDiagnosticsState(qmlProviderContainer(), parent)
{
}

// Construction only stores the pointer. Nothing is tested until start() is called.
ConnectionDiagnosticsState::ConnectionDiagnosticsState(ProviderContainer* container, QObject* parent)
    : QObject(parent), m_container(container)
{
}

ConnectionDiagnosticsState::~ConnectionDiagnosticsState() = default;

void ConnectionDiagnosticsState::start()
{
    // One object runs the probes once, so a further test needs a new object. A null container
    // returns before the flag is set.
    if (!m_container || m_started)
        return;
    m_started = true;

    const QStringList kinds = m_container->read(platform::connectivityProvider)->connectivityKinds();
    Log::i(kDiagnosticsTag, u"CheckConnectivity: ["_s + kinds.join(u", "_s) + u']');
    // With several kinds the last one is shown: a list of "vpn" and "wifi" gives "wifi". An empty
    // list leaves the type as it was.
    if (!kinds.isEmpty())
        m_connectionType = kinds.last();

    // Its own client: none of the member API's interceptors, no cookies, the system's trust store.
    m_manager = std::shared_ptr<QNetworkAccessManager>(net::newNetworkAccessManager());
    spawn(this, probeWeb(m_manager, webProbeAddress()), [this](bool reachable) { setInternet(reachable); });
    spawn(this, probeApi(m_container), [this](bool reachable) { setApi(reachable); });
    // Announces the connection type; the probes announce their own answers through the setters.
    emit changed();
}

void ConnectionDiagnosticsState::setInternet(bool reachable)
{
    m_internet = reachable;
    emit changed();
}

void ConnectionDiagnosticsState::setApi(bool reachable)
{
    m_api = reachable;
    emit changed();
}

} // namespace ql::support
