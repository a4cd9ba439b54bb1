/*
 * Carries out what a segment sheet asks for: opening a country's security brief, a map search for
 * an address, or a phone call. The brief is fetched by a coroutine and handed to the router's URL
 * opener, while the map and phone links go straight to the URL launcher. The brief needs the
 * provider container; the two links do not use it. A link that cannot be launched is logged and
 * reported to the user.
 */
#include "ui/mobile/travel/segment_actions.h"

#include "domain/repositories/safety_repository.h"
#include "kernel/async/spawn.h"
#include "kernel/qml_setup.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/action_notice.h"
#include "ql_ui_toolkit/busy_action.h"
#include "ql_ui_toolkit/open_uri_handler.h"
#include "ql_ui_toolkit/url_launcher.h"
#include "router/router_providers.h"
#include "ui/mobile/safety/country_report_provider.h"
#include "ui/mobile/travel/travel_rules.h"

#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace ql::travel {

namespace {

const QString kSegmentDetailsTag = u"SegmentDetails"_s;

} // namespace

SegmentActions::SegmentActions(QObject* parent) : QObject(parent), m_container(qmlProviderContainer()) {}

SegmentActions::SegmentActions(ProviderContainer& container, QObject* parent) : QObject(parent), m_container(&container) {}

// The strings are taken by value because the coroutine still reads them after it resumes, when a
// caller's references may be gone.
QCoro::Task<void> SegmentActions::securityBrief(QString countryCode, QString countryName, bool hotel)
{
    // A local copy of the pointer, so that the steps after the request do not reach through this
    // object.
    ProviderContainer* container = m_container;
    std::optional<QString> address;
    if (hotel) {
        const auto reports = container->notifier(safety::loadAllReportCountryProvider);
        address = co_await reports->getCountryReportPreviewUrl(countryCode);
    } else {
        const auto repository = container->read(data::safety::safetyRepositoryProvider);
        address = (co_await repository->getCountryReportPreview(countryCode)).data;
    }
    // Server data: only an address with a host goes on to the opener, which checks its scheme.
    const QString text = address.value_or(QString());
    // Strict parsing makes a malformed address invalid instead of having it repaired. An address
    // such as "tel:123" parses but has no host, so it ends at the log line as well.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty()) {
        Log::w(kSegmentDetailsTag, u"No security brief to open for "_s + countryCode);
        co_return;
    }
    container->read(router::openUriProvider)->open(countryName, text);
}

void SegmentActions::openSecurityBrief(const QString& countryCode, const QString& countryName, bool hotel, const QJSValue& done)
{
    // Without a container nothing can be fetched, but `done` is still called so that the caller is
    // not left waiting.
    if (!m_container) {
        if (done.isCallable())
            QJSValue(done).call();
        return;
    }
    spawn(ui::runThenCallDone(QPointer<QObject>(this), securityBrief(countryCode, countryName, hotel), done));
}

void SegmentActions::openAddress(const QString& address)
{
    const QUrl url = mapSearchAddress(address);
    if (url.isEmpty()) {
        Log::w(kSegmentDetailsTag, u"No map search address is configured"_s);
        return;
    }
    if (!ui::UrlLauncher::instance().launch(url)) {
        Log::e(kSegmentDetailsTag, u"Open hotel address failed"_s);
        ui::tellLinkNotOpened(url);
    }
}

void SegmentActions::callPhone(const QString& number)
{
    const QUrl url = telAddress(number);
    // A number that gives no "tel:" address is dropped without a log line or a notice.
    if (url.isEmpty())
        return;
    if (!ui::UrlLauncher::instance().launch(url)) {
        Log::e(kSegmentDetailsTag, u"Call hotel phone number failed "_s + number);
        ui::tellLinkNotOpened(url);
    }
}

} // namespace ql::travel
