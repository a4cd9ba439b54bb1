/*
 * Starts the logging coroutine for a text and returns without waiting for it.
 */
#include "ql_ui_toolkit/analytics_events.h"

#include "kernel/async/spawn.h"
#include "ql_analytics/analytics_string_extensions.h"

namespace ql::ui {

void QLAnalyticsEvents::logEvent(const QString& text)
{
    spawn(AnalyticsStringExtensions::logEvent(text));
}

} // namespace ql::ui
