/*
 * Replaces the whole set of accepted levels at each switch, so nothing from the earlier choice
 * lingers.
 */
#include "ql_logging/desktop_log_filter.h"

namespace ql {

DesktopLogFilter::DesktopLogFilter()
{
    setLogLevel(false);
}

void DesktopLogFilter::setLogLevel(bool verbose)
{
    if (verbose)
        m_levels = {LogLevel::Error, LogLevel::Warning, LogLevel::Info, LogLevel::Debug, LogLevel::Trace};
    else
        m_levels = {LogLevel::Error, LogLevel::Warning, LogLevel::Fatal, LogLevel::Info};
}

} // namespace ql
