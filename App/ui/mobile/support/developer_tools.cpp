/*
 * Runs the developer buttons: an index from QML selects a member function, which either acts at
 * once or spawns a coroutine for work that has to wait. The coroutines receive the provider
 * container and not the DeveloperTools object, so they do not depend on the dialog that started
 * them. Results are reported as toasts or clipboard text. Exceptions thrown directly by an action
 * are moved into a spawned task, so they take the same route as failures inside the coroutines.
 */
#include "ui/mobile/support/developer_tools.h"

#include "core/http_client/session_providers.h"
#include "core/location/ql_location.h"
#include "core/providers/app_providers.h"
#include "core/services/firebase_messaging_service.h"
#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "kernel/qml_setup.h"
#include "platform/geolocation/geolocation.h"
#include "platform/secure_store/secure_store.h"
#include "ql_analytics/analytics_string_extensions.h"
#include "ql_logging/crash_report_service.h"
#include "ql_logging/log.h"
#include "ql_logging/log_file_service.h"
#include "ql_ui_toolkit/toast.h"
#include "router/app_router.h"
#include "router/router_providers.h"
#include "ui/mobile/support/support_actions.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace ql::support {

namespace {

const QString kDebugTag = u"Debug"_s;

void toast(ProviderContainer* container, const QString& text, ui::ToastType::Value type = ui::ToastType::Normal)
{
    container->read(toastProvider)->show(text, type);
}

void copyToClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Throwing, instead of returning quietly, keeps callers from going on to their "Copied" toast.
    if (!clipboard)
        throw StateError("No clipboard");
    clipboard->setText(text);
}

// The token goes to the clipboard only: never to a log line.
QCoro::Task<void> copyFcmTokenTask(ProviderContainer* container)
{
    const auto service = co_await container->future(firebaseMessagingServiceProvider);
    const QString token = co_await service->getToken();
    // An empty token stops here, so the clipboard keeps what it held.
    if (token.isEmpty()) {
        toast(container, u"No FCM token"_s);
        co_return;
    }
    copyToClipboard(token);
    toast(container, u"Copied FCM token to clipboard"_s);
}

QCoro::Task<void> unsubscribePushTask(ProviderContainer* container)
{
    const auto store = container->read(session::secureStorageProvider);
    // Both entries are written before the messaging service is requested, so a failure to obtain
    // or call that service does not prevent the writes.
    co_await store->write(u"pushConfiguration"_s, std::nullopt);
    co_await store->write(u"deviceToken"_s, std::nullopt);
    const auto service = co_await container->future(firebaseMessagingServiceProvider);
    co_await service->unregisterNotifications();
}

// Numbers use the default formatting of QString::arg, which keeps six significant digits:
// 52.370216 is shown as 52.3702.
QString positionText(const platform::GeoPosition& position)
{
    return u"Latitude: %1, Longitude: %2"_s.arg(position.latitude).arg(position.longitude);
}

QCoro::Task<void> deviceLocationTask(ProviderContainer* container)
{
    const auto service = container->read(platform::geolocationPlatformProvider);
    const bool enabled = co_await service->isLocationServiceEnabled();
    // Read before any position is requested, so the toast reports the permission as it stood at
    // that moment.
    const platform::LocationPermission permission = co_await service->checkPermission();
    const auto geolocation = container->read(location::geolocationProvider);
    std::optional<platform::GeoPosition> current;
    try {
        current = co_await geolocation->getCurrentPosition();
    } catch (...) {
        // One more attempt; its failure reaches the handler of unhandled errors.
    }
    // C++ does not allow co_await inside a catch handler, so the retry has to come after it, with
    // an empty `current` marking the first failure. A second exception leaves the coroutine before
    // the toast.
    if (!current)
        current = co_await geolocation->getCurrentPosition();
    const auto last = co_await geolocation->getLastPosition();
    // Keeps the part after the last dot: "a.b" becomes "b", and a name without a dot stays whole.
    const QString permissionName = platform::locationPermissionName(permission).section(u'.', -1);
    // The four values go into one arg() call, which replaces all the markers in a single pass, so
    // a percent sign inside a value is not taken for a marker.
    toast(container, u"LocationServiceEnabled: %1, Permissions: %2, Got location %3, %4"_s.arg(
                         enabled ? u"true"_s : u"false"_s, permissionName, positionText(*current),
                         last ? u"Got last location "_s + positionText(*last) : u"Failed to get last location"_s));
}

// Turns a caught exception into a task that fails with it. The pointer is passed by value, so the
// coroutine keeps the exception alive after the caller's catch block ends.
QCoro::Task<void> failing(std::exception_ptr failure)
{
    std::rethrow_exception(failure);
    // Never reached, but it is what makes this function a coroutine. Without it the rethrow would
    // leave the call itself and escape from the catch block in run().
    co_return;
}

} // namespace

DeveloperTools::DeveloperTools(QObject* parent) : DeveloperTools(qmlProviderContainer(), parent) {}

DeveloperTools::DeveloperTools(ProviderContainer* container, QObject* parent) : QObject(parent), m_container(container) {}

QStringList DeveloperTools::buttons()
{
    // The order is a contract with the table in run(): the label at position n must describe the
    // action at position n.
    return {u"Copy FCM token"_s,
            u"Copy APNS token"_s,
            u"Unsubscribe push"_s,
            u"Copy support directory location"_s,
            u"Force crash"_s,
            u"Send analytics event"_s,
            u"Get device location"_s,
            u"Enable Verbose Logging"_s,
            u"Write log entry levels"_s,
            u"Test toast message"_s,
            u"Test error toast message"_s,
            u"Update Permissions"_s,
            u"Change Language"_s};
}

void DeveloperTools::run(int index)
{
    if (!m_container)
        return;
    using Action = void (DeveloperTools::*)();
    // Index 0 is copyFcmToken and index 12 is changeLanguage. Adding, removing or moving an entry
    // needs the same change in buttons().
    static const Action actions[] = {
        &DeveloperTools::copyFcmToken,        &DeveloperTools::copyApnsToken,
        &DeveloperTools::unsubscribePush,     &DeveloperTools::copySupportDirectory,
        &DeveloperTools::forceCrash,          &DeveloperTools::sendAnalyticsEvent,
        &DeveloperTools::getDeviceLocation,   &DeveloperTools::enableVerboseLogging,
        &DeveloperTools::writeLogEntryLevels, &DeveloperTools::testToast,
        &DeveloperTools::testErrorToast,      &DeveloperTools::updatePermissions,
        &DeveloperTools::changeLanguage,
    };
    // Checks the size of this table only; neither the order nor the length of buttons() is
    // compared.
    static_assert(std::size(actions) == 13);
    // The index comes from QML, so values outside the table, such as -1 or 13, are ignored. The
    // cast keeps the comparison signed.
    if (index < 0 || index >= qsizetype(std::size(actions)))
        return;
    try {
        (this->*actions[index])();
    } catch (...) {
        // Only exceptions thrown before an action returns arrive here, such as a missing clipboard
        // in copySupportDirectory().
        spawn(failing(std::current_exception()));
    }
}

void DeveloperTools::copyFcmToken()
{
    spawn(copyFcmTokenTask(m_container));
}

void DeveloperTools::copyApnsToken()
{
    toast(m_container, u"No APNS token"_s);
}

void DeveloperTools::unsubscribePush()
{
    spawn(unsubscribePushTask(m_container));
}

void DeveloperTools::copySupportDirectory()
{
    // Copying comes first, so the toast appears only when the clipboard took the text.
    copyToClipboard(m_container->read(desktopLogServiceProvider)->getSupportDirectory());
    toast(m_container, u"Copied directory to clipboard"_s);
}

void DeveloperTools::forceCrash()
{
    // A real crash would end a running SOS and, on this platform, reach no report: a recorded error
    // shows the report path works.
    m_container->read(dayFileCrashReportServiceProvider)
        ->recordError(u"Test crash from the developer tools"_s, u"Force crash"_s, LogLevel::Error);
}

void DeveloperTools::sendAnalyticsEvent()
{
    spawn(AnalyticsStringExtensions::logEvent(u"Developer Event"_s));
}

void DeveloperTools::getDeviceLocation()
{
    spawn(deviceLocationTask(m_container));
}

void DeveloperTools::enableVerboseLogging()
{
    // The namespace is needed because the member of the same name hides the free function. This
    // button only switches verbose logging on.
    spawn(support::enableVerboseLogging(m_container, true));
}

void DeveloperTools::writeLogEntryLevels()
{
    Log::t(kDebugTag, u"Test trace log entry"_s);
    Log::d(kDebugTag, u"Test debug log entry"_s);
    Log::i(kDebugTag, u"Test info log entry"_s);
    Log::w(kDebugTag, u"Test warn log entry"_s);
    Log::e(kDebugTag, u"Test error log entry"_s);
    Log::f();
}

void DeveloperTools::testToast()
{
    toast(m_container, u"Test toast message"_s);
}

void DeveloperTools::testErrorToast()
{
    toast(m_container, u"Test error toast message"_s, ui::ToastType::Error);
}

void DeveloperTools::changeLanguage()
{
    m_container->read(router::appRouterProvider)->pushTo(u"/language"_s);
}

} // namespace ql::support
