/*
 * Does the support page's work on logging and session settings, and builds the log bundle. The
 * session manager is obtained asynchronously, so the functions that need it are coroutines, while
 * the folder and account-line helpers are synchronous. writeLogBundle ties them together: it finds
 * the folder, raises the log level if needed, logs the account lines, restores the level and then
 * writes the archive.
 */
#include "ui/mobile/support/support_actions.h"

#include "core/http_client/session_manager.h"
#include "core/http_client/session_providers.h"
#include "core/http_client/session_support_files.h"
#include "core/providers/app_providers.h"
#include "kernel/clock_provider.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/desktop_log_filter.h"
#include "ql_logging/log.h"
#include "ql_logging/log_file_service.h"
#include "ql_rest_api/ql_interceptor_cache.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace ql::support {

QCoro::Task<void> enableVerboseLogging(ProviderContainer* container, bool enabled)
{
    // The filter changes before the session is awaited, so lines logged during that wait already
    // meet the new level.
    container->read(desktopLogFilterProvider)->setLogLevel(enabled);
    const auto session = co_await container->future(session::sessionManagerProvider);
    co_await session->setVerboseLoggingEnabled(enabled);
}

QCoro::Task<void> toggleAdvancedSettings(ProviderContainer* container)
{
    const auto session = co_await container->future(session::sessionManagerProvider);
    // The whole settings object is read, changed in one field and written back, which is how the
    // other fields keep their values.
    session::AdvancedSettings settings = session->getAdvancedSettings();
    settings.enabled = !settings.enabled;
    co_await session->setAdvancedSettings(settings);
}

QString documentsFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        throw Exception("No documents folder");
    // A fresh account may have no documents folder yet: every bundle would fail without it.
    if (!QDir().mkpath(folder))
        throw Exception(u"Cannot create the documents folder %1"_s.arg(folder).toStdString());
    return folder;
}

QStringList accountLines(const session::SessionManager& session, const rest::QLAccount* storedAccount)
{
    const auto& account = session.currentAccount();
    if (!account)
        return {u"No active account."_s};
    const auto settings = session.getOrgSettings();
    std::optional<QString> deviceId = account->deviceId;
    // The stored device id wins only when both accounts have the same id and the stored one has a
    // device id. If the session has none and the store has "d1", "d1" is written; for a different
    // account the session's own value stays.
    if (storedAccount && storedAccount->id() == account->id() && storedAccount->deviceId)
        deviceId = storedAccount->deviceId;
    // Missing values leave the text after the colon empty, so the number and order of lines stay
    // the same for any active account.
    return {
        u"account.id:"_s + account->id().value_or(QString()),
        u"account.deviceId:"_s + deviceId.value_or(QString()),
        u"account.contactId:"_s + (account->me ? account->me->contactId : QString()),
        u"account.organizationId:"_s + account->organizationId,
        u"account.organizationName:"_s + (settings ? settings->organizationName : QString()),
    };
}

QCoro::Task<QString> writeLogBundle(ProviderContainer* container)
{
    // Resolved first because it can throw: a missing folder then ends the bundle before the
    // logging level is touched.
    const QString folder = documentsFolder();
    const auto session = co_await container->future(session::sessionManagerProvider);
    // Remembered so that a member who already had verbose logging on keeps it on afterwards.
    const bool verbose = session->getVerboseLoggingEnabled();
    if (!verbose)
        co_await enableVerboseLogging(container, true);
    const auto store = container->read(rest::qlInterceptorCacheProvider);
    for (const QString& line : accountLines(*session, &store->currentAccount()))
        Log::i(kDiagnosticsTag, line);
    if (!verbose)
        co_await enableVerboseLogging(container, false);
    const auto service = container->read(desktopLogServiceProvider);
    // Runs after the account lines are logged, since the archive is meant to contain them.
    session::zipSupportFiles(*service, *session, folder, *container->read(clockProvider));
    co_return folder;
}

} // namespace ql::support
