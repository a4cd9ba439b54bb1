/*
 * Turns the router's page-stack callbacks into screen views. Push, replacement and pop pass the
 * page now shown to report(), which sends the name the extractor gives, if any; a removal sends
 * nothing. Sending is spawned, so navigation does not wait for it.
 */
#include "router/screen_analytics_observer.h"

#include "kernel/async/spawn.h"
#include "ql_analytics/ql_analytics.h"

namespace ql::router {

std::optional<QString> QLScreenAnalyticsObserver::defaultNameExtractor(const StackEntry& entry)
{
    if (entry.state.name.isEmpty())
        return std::nullopt;
    return entry.state.name;
}

// The extractor must hold a callable: report() calls it unchecked, and an empty std::function
// throws.
QLScreenAnalyticsObserver::QLScreenAnalyticsObserver(ScreenNameExtractor extractor) : m_extractor(std::move(extractor)) {}

void QLScreenAnalyticsObserver::didPush(const StackEntry& entry, const StackEntry*)
{
    report(entry);
}

// Popping "/account" off "/home" reports "/home"; with no page below, nothing is reported.
void QLScreenAnalyticsObserver::didPop(const StackEntry&, const StackEntry* previous)
{
    if (previous)
        report(*previous);
}

void QLScreenAnalyticsObserver::didReplace(const StackEntry* newEntry, const StackEntry*)
{
    if (newEntry)
        report(*newEntry);
}

void QLScreenAnalyticsObserver::didRemove(const StackEntry&, const StackEntry*) {}

void QLScreenAnalyticsObserver::report(const StackEntry& entry) const
{
    if (const std::optional<QString> name = m_extractor(entry))
        spawn(QLAnalytics::trackScreen(*name));
}

const Provider<std::shared_ptr<QLScreenAnalyticsObserver>>
    qlScreenAnalyticsObserverProvider("qlScreenAnalyticsObserverProvider",
                                      [](Ref&) { return std::make_shared<QLScreenAnalyticsObserver>(); });

} // namespace ql::router
