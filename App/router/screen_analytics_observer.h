#pragma once

#include "kernel/providers/provider.h"
#include "router/app_router.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ql::router {

/// Reports every page shown to the analytics facade as a screen view: a pushed page, the new page of a
/// replacement, and the page below a popped one. Pages whose route has no name are not reported.
class QLScreenAnalyticsObserver final : public RouterObserver {
public:
    /// The screen name of a page, or none for a page that is not reported.
    using ScreenNameExtractor = std::function<std::optional<QString>(const StackEntry&)>;

    /// The route's name; none for a route without one.
    static std::optional<QString> defaultNameExtractor(const StackEntry& entry);

    explicit QLScreenAnalyticsObserver(ScreenNameExtractor extractor = defaultNameExtractor);

    void didPush(const StackEntry& entry, const StackEntry* previous) override;
    void didPop(const StackEntry& entry, const StackEntry* previous) override;
    void didReplace(const StackEntry* newEntry, const StackEntry* oldEntry) override;
    void didRemove(const StackEntry& entry, const StackEntry* previous) override;

private:
    void report(const StackEntry& entry) const;

    ScreenNameExtractor m_extractor;
};

/// The router's screen observer with the default extractor; the router takes it first among its observers.
extern const Provider<std::shared_ptr<QLScreenAnalyticsObserver>> qlScreenAnalyticsObserverProvider;

} // namespace ql::router
