#pragma once

#include "ql_logging/log_level.h"

#include <QSet>

namespace ql {

/// The level filter of the day file. Starts with {error, fatal, warning, info}; verbose logging makes it
/// {error, warning, info, debug, trace} (without fatal).
class DesktopLogFilter {
public:
    DesktopLogFilter();

    bool shouldLog(LogLevel level) const { return m_levels.contains(level); }
    void setLogLevel(bool verbose);
    QSet<LogLevel> levels() const { return m_levels; }

private:
    QSet<LogLevel> m_levels;
};

} // namespace ql
