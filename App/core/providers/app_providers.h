#pragma once

// The app-wide services: each built on its first read and kept for the run.

#include "kernel/providers/provider.h"

#include <QString>

#include <memory>
#include <optional>

namespace ql {

class CrashReportService;
class DesktopLogFilter;
class LogFileService;

namespace ui {
class Toast;
}

/// The day file's level filter, with its default levels.
extern const Provider<std::shared_ptr<DesktopLogFilter>> desktopLogFilterProvider;
/// The support-file service of the day log files.
extern const Provider<std::shared_ptr<LogFileService>> desktopLogServiceProvider;
/// The crash-report service of this build: reports go to the day file, through its level filter.
extern const Provider<std::shared_ptr<CrashReportService>> dayFileCrashReportServiceProvider;
/// The bottom message bar of the application.
extern const Provider<ui::Toast*> toastProvider;

/// What the platform tells of the installed package.
struct PackageInfo {
    QString version;
    QString buildNumber;
    QString packageName;
};

/// The package information: the version, build number and package name the build was made with.
extern const FutureProvider<PackageInfo> packageInfoProvider;

/// The environment variable that marks a run under the test runner.
inline constexpr auto kWidgetTestVariable = "QUILLORANE_WIDGET_TEST";

/// True when the process runs under the test runner (the environment variable is set and not "0");
/// evaluated once, at the first call.
bool isWidgetTest();

} // namespace ql
