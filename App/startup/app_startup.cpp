#include "startup/app_startup.h"

#include "kernel/errors.h"
#include "kernel/private_files.h"
#include "kernel/providers/provider_container.h"
#include "platform/secure_store/keychain_trouble.h"
#include "ql_logging/log.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace ql::app {

namespace {

// What one start-up task said last: an attempt that fails as the one before it is not said again.
struct AttemptLog {
    QString lastLine;
};

QCoro::Task<void> runAttempt(std::shared_ptr<const StartupConfig> config, std::shared_ptr<bool> disposed,
                             std::shared_ptr<AttemptLog> log, Ref ref)
{
    // A discarded instance's pending attempt does nothing.
    if (*disposed)
        co_return;
    std::exception_ptr failure;
    try {
        co_await config->attempt(ref);
        if (!*disposed)
            ref.notifier(startupTroubleProvider)->setState(QString());
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString cause = startupTroubleText(failure);
    if (!*disposed)
        ref.notifier(startupTroubleProvider)->setState(cause);
    // Said where the member's support finds it (the day file, once the loggers exist) and on standard
    // error, which exists from the start: the start-up screen itself says only that it has trouble, and
    // the cause under it.
    QString line = QString::fromStdString(describe(failure));
    if (!cause.isEmpty())
        line += u" Cause: "_s + cause;
    if (line != log->lastLine) {
        log->lastLine = line;
        Log::w(u"Startup"_s, u"Start-up attempt failed: "_s + line, failure);
        std::fprintf(stderr, "Start-up attempt failed: %s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> appStartup(Ref ref)
{
    const auto config = ref.read(startupConfigProvider);
    if (!config || !config->attempt)
        throw StateError("No start-up steps are installed");
    auto disposed = std::make_shared<bool>(false);
    ref.onDispose([disposed, config] {
        *disposed = true;
        if (config->discard)
            config->discard();
    });
    auto log = std::make_shared<AttemptLog>();
    std::function<QCoro::Task<void>()> attempt = [config, disposed, log, ref] { return runAttempt(config, disposed, log, ref); };
    co_await retry<void>(std::move(attempt), startupRetryOptions(*config));
}

} // namespace

QString startupTroubleText(const std::exception_ptr& failure)
{
    if (const std::optional<KeychainTrouble> trouble = keychainTroubleOf(failure))
        return keychainTroubleText(*trouble);
    if (const std::optional<QString> folder = storageFullFolderOf(failure))
        return storageFullText(*folder);
    return {};
}

RetryOptions startupRetryOptions(const StartupConfig& config)
{
    RetryOptions options;
    options.maxAttempts = 8;
    options.delayFactor = std::chrono::milliseconds(200);
    options.randomizationFactor = 0.25;
    options.maxDelay = std::chrono::seconds(30);
    // Every recoverable failure is tried again; programming errors end the task at once.
    options.retryIf = [](const std::exception_ptr&) { return true; };
    options.clock = config.clock;
    options.random = config.random;
    return options;
}

const Provider<std::shared_ptr<const StartupConfig>> startupConfigProvider("startupConfigProvider", [](Ref&) {
    return std::shared_ptr<const StartupConfig>();
});

const FutureProvider<void> appStartupProvider("appStartupProvider", appStartup);

const StateProvider<QString> startupTroubleProvider("startupTroubleProvider", [](Ref&) { return QString(); });

} // namespace ql::app
