/*
 * Supplies app-wide services for logging, crash reports, toasts and package details. The crash
 * report service is assembled from the log file service, the clock and the log filter, each read
 * through its provider, so replacing one of those changes what it is built with.
 */
#include "core/providers/app_providers.h"

#include "kernel/clock_provider.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/desktop_log_filter.h"
#include "ql_logging/file_log_output.h"
#include "ql_logging/local_crash_report_service.h"
#include "ql_logging/log_file_service.h"
#include "ql_ui_toolkit/toast.h"

using namespace Qt::StringLiterals;

namespace ql {

const Provider<std::shared_ptr<DesktopLogFilter>> desktopLogFilterProvider("desktopLogFilterProvider", [](Ref&) {
    return std::make_shared<DesktopLogFilter>();
});

const Provider<std::shared_ptr<LogFileService>> desktopLogServiceProvider("desktopLogServiceProvider", [](Ref&) {
    return std::make_shared<LogFileService>();
});

const Provider<std::shared_ptr<CrashReportService>>
    dayFileCrashReportServiceProvider("dayFileCrashReportServiceProvider", [](Ref& ref) -> std::shared_ptr<CrashReportService> {
        auto output = FileLogOutput::create(*ref.read(desktopLogServiceProvider), *ref.read(clockProvider));
        return std::make_shared<LocalCrashReportService>(std::move(output), ref.read(desktopLogFilterProvider));
    });

// Hands out a pointer to the shared instance; listeners do not own it and must not delete it.
const Provider<ui::Toast*> toastProvider("toastProvider", [](Ref&) { return &ui::Toast::instance(); });

namespace {

QCoro::Task<PackageInfo> loadPackageInfo(Ref)
{
    co_return PackageInfo {QStringLiteral(QL_APP_VERSION), QStringLiteral(QL_BUILD_NUMBER), QStringLiteral(QL_PACKAGE_NAME)};
}

} // namespace

const FutureProvider<PackageInfo> packageInfoProvider("packageInfoProvider", &loadPackageInfo);

bool isWidgetTest()
{
    // The variable is read once, on the first call, and later changes are not noticed. Unset,
    // empty and "0" mean no; other text, even "false", means yes.
    static const bool underTest = [] {
        const QByteArray value = qgetenv(kWidgetTestVariable);
        return !value.isEmpty() && value != "0";
    }();
    return underTest;
}

} // namespace ql
