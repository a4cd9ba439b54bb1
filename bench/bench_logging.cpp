// Appends lines through Log with verbose logging on: one open-append-close per line.
#include "bench_timer.h"

#include "kernel/clock.h"
#include "platform/preferences/preferences.h"
#include "ql_logging/desktop_log_filter.h"
#include "ql_logging/log.h"
#include "ql_logging/log_environment.h"
#include "ql_logging/log_file_service.h"
#include "ql_logging/ql_logger.h"
#include "ql_logging/ql_pretty_printer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    ql::Preferences preferences(dir.path() + u"/preferences.json"_s);
    ql::Preferences::setShared(&preferences);

    auto filter = std::make_shared<ql::DesktopLogFilter>();
    filter->setLogLevel(true);
    ql::QLLogger::initialize({ql::Log::getLocalLogger(ql::LogFileService(dir.path()), filter, ql::Clock::system())});
    ql::Log::registerSecret(u"secret-token-value"_s);

    constexpr int kLines = 10000;
    ql::setCurrentEnvironment(u"Environment.prod"_s);
    ql::bench::measure("Log.d, day file only (production)", kLines,
                       [](int i) { ql::Log::d(u"Bench"_s, u"line %1 of the benchmark"_s.arg(i)); });

    // Outside production each entry is also copied to the preferences; the copies of one event-loop
    // turn are written together. A turn is let run every 50 lines, as a busy UI would.
    ql::setCurrentEnvironment(u"Environment.qa1"_s);
    ql::bench::measure("Log.d, day file + preferences copies", kLines, [](int i) {
        ql::Log::d(u"Bench"_s, u"line %1 of the benchmark"_s.arg(i));
        if (i % 50 == 49)
            QCoreApplication::processEvents();
    });
    ql::Log::flushPreferencesCopies();
    return 0;
}
