#include "startup/app_startup.h"

#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace ql::app {

namespace {

QCoro::Task<void> runAttempt(std::shared_ptr<const StartupConfig> config, std::shared_ptr<bool> disposed, Ref ref)
{
    // A discarded instance's pending attempt does nothing.
    if (*disposed)
        co_return;
    std::exception_ptr failure;
    try {
        co_await config->attempt(ref);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Said where the member's support finds it (the day file, once the loggers exist) and on standard
    // error, which exists from the start: the start-up screen itself only says it has trouble.
    const QString text = QString::fromStdString(describe(failure));
    Log::w(u"Startup"_s, u"Start-up attempt failed: "_s + text, failure);
    std::fprintf(stderr, "Start-up attempt failed: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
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
    std::function<QCoro::Task<void>()> attempt = [config, disposed, ref] { return runAttempt(config, disposed, ref); };
    co_await retry<void>(std::move(attempt), startupRetryOptions(*config));
}

} // namespace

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

const Provider<std::shared_ptr<const StartupConfig>> startupConfigProvider(
    "startupConfigProvider", [](Ref&) { return std::shared_ptr<const StartupConfig>(); });

const FutureProvider<void> appStartupProvider("appStartupProvider", appStartup);

} // namespace ql::app
