#pragma once

// The safety switches the organisation's settings turn on, as the home page, the settings page and the
// safety pages read them.

#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace ql::safety {

/// The first account safety setting of the settings, or null.
const rest::QLAccountSafetySettings* firstAccountSafetySettings(const std::optional<rest::QLOrganizationSettingsDto>& settings);
const rest::QLAccountSafetySettings* firstAccountSafetySettings(const rest::QLOrganizationSettingsDto& settings);

/// Whether a custom button's type, in lower case without blanks, is one of `types` (given so).
bool hasCustomButtonOfType(const rest::QLAccountSafetySettings& account, const QStringList& types);

/// Whether the member may pick an emergency country: the first account safety setting has
/// useEmergencyCall, or a custom button of type "PhoneCall" (types compared in lower case without
/// blanks). Auto-disposed.
extern const FutureProvider<bool> showCurrentCountryProvider;

/// Whether the member needs a duress code: the first account safety setting has useEscortline or
/// usePanicAndEscortline, or a custom button of type "Chaperone" or "SOS". Auto-disposed.
extern const FutureProvider<bool> showDuressCodeProvider;

} // namespace ql::safety
