/*
 * Searches settings, then buttons, then actions, stopping at the first match. The name comparison
 * is case-sensitive, so "autocheckin" does not count, and an empty list at either level gives
 * false.
 */
#include "domain/entities/safety_settings_checks.h"

#include <algorithm>

namespace ql::data {

bool isAutoCheckIn(const rest::QLAction& action)
{
    return action.name == QStringLiteral("autoCheckIn");
}

bool allowsAutoCheckIn(const rest::QLCustomButton& button)
{
    return std::ranges::any_of(button.actions, [](const rest::QLAction& action) { return isAutoCheckIn(action); });
}

bool hasAutoCheckInButton(const rest::QLAccountSafetySettings& settings)
{
    return std::ranges::any_of(settings.customButtons,
                               [](const rest::QLCustomButton& button) { return allowsAutoCheckIn(button); });
}

} // namespace ql::data
