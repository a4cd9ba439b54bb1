#pragma once

// Checks on the organisation's safety settings.

#include "ql_rest_api/models/responses/ql_safety_settings.h"

namespace ql::data {

/// The action is an automatic check-in: its name is exactly "autoCheckIn".
bool isAutoCheckIn(const rest::QLAction& action);
/// Any of the button's actions is an automatic check-in.
bool allowsAutoCheckIn(const rest::QLCustomButton& button);
/// Any of the custom buttons allows automatic check-in (false without buttons): whether the
/// organisation enables automatic check-in.
bool hasAutoCheckInButton(const rest::QLAccountSafetySettings& settings);

} // namespace ql::data
