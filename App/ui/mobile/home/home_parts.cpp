#include "ui/mobile/home/home_parts.h"

#include "core/location/location_services.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"
#include "router/app_router.h"
#include "router/router_providers.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace ql::home {

namespace {
const QString kAutoCheckInTag = u"HomePageAutoCheckIn"_s;
}

AutoCheckInBadge autoCheckInBadge(bool enabled, bool settingsError)
{
    if (enabled && settingsError)
        return {QColor::fromRgba(0xFFE8A81C), QString(), QColor(Qt::black)};
    if (enabled)
        return {QColor::fromRgba(0xFFE5E8EF), u"autoCheckInBadgeEnabled"_s, QColor::fromRgba(0xFF1D2330)};
    return {QColor::fromRgba(0xFF1D2330), u"autoCheckInBadgeDisabled"_s, QColor::fromRgba(0xFFE5E8EF)};
}

QCoro::Task<void> autoCheckInTap(ProviderContainer* container)
{
    const auto autoCheckIn = container->notifier(location::autoCheckinEnabledProvider);
    const bool enabled = autoCheckIn->state();
    const bool settingsError = container->read(location::locationSettingsHasErrorProvider);
    if (enabled && settingsError) {
        Log::d(kAutoCheckInTag, u"device location is not always allowed, so redirect to app location settings"_s);
        const auto router = container->read(router::appRouterProvider);
        co_await router->push(u"/location"_s);
    } else if (!settingsError) {
        const bool next = !enabled;
        Log::d(kAutoCheckInTag, u"Switching auto check in to "_s + (next ? u"true"_s : u"false"_s));
        co_await autoCheckIn->setEnabled(next);
        // Restarted, as the settings page does: a polling tracker keeps the report mode it loaded.
        const auto manager = container->read(location::backgroundLocationManagerProvider);
        co_await manager->configure(true);
    } else {
        Log::d(kAutoCheckInTag, u"Switching auto check in to true, but device location setting is not ALWAYS"_s);
        co_await autoCheckIn->setEnabled(true);
    }
}

bool isUnread(const data::MessageDetailEntity& message)
{
    return !(message.state && message.state->read.value_or(false));
}

QList<data::MessageDetailEntityPtr> recentUnread(const QList<data::MessageDetailEntityPtr>& messages)
{
    QList<data::MessageDetailEntityPtr> unread;
    for (const data::MessageDetailEntityPtr& message : messages) {
        if (message && isUnread(*message))
            unread.append(message);
    }
    return unread;
}

int wideCardCount(double width)
{
    return width > 0 ? static_cast<int>(std::floor(width / 400)) : 0;
}

const StateProvider<int> currentSliderIndexProvider("currentSliderIndexProvider", [](Ref&) { return 0; });

} // namespace ql::home
