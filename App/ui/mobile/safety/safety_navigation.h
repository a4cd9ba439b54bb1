#pragma once

// The SOS road and the safety pages the home page and its navigation open.

#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"
#include "ui/mobile/safety/sos_active.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace ql::safety {

/// The organisation's system SOS button: the first custom button of the first account safety setting
/// that is classic and of type "SOS"; none without one.
std::optional<rest::QLCustomButton> systemSosButton(const std::optional<rest::QLOrganizationSettingsDto>& settings);

/// Opens the SOS page: while an SOS runs, that SOS's page (unless the journey's silent-SOS flag is set);
/// otherwise the page for `button` and `escortlineId`, which raises an SOS of `origin` ("unattended" in
/// its extra when nothing the member did raised it). When "/safety/sos" is already shown nothing more,
/// unless it shows a failed panic: then a new SOS for `button` and `escortlineId` starts at once.
QCoro::Task<void> clickSOS(Ref ref, std::optional<rest::QLCustomButton> button, std::optional<qint64> escortlineId = std::nullopt,
                           SosOrigin origin = SosOrigin::byHand);

/// The last SOS raised came from a journey's duress code: nothing of it may show.
bool isSilentSos(Ref ref);

/// The last SOS failed or could not be confirmed and the member has not acted on it since (no new SOS or
/// pre-SOS count); nothing for a silent SOS.
bool sosFailureToTell(Ref ref);

/// Shows the last SOS raised as it stands (running, ended or failed) on "/safety/sos" with "showOnly",
/// unless that page is shown already; nothing for a silent SOS or before any SOS.
QCoro::Task<void> showSosState(Ref ref);

/// Raises the organisation's system SOS; without a system SOS button nothing happens. A running journey
/// is ended on the server and then (whatever the answer) locally, with a toast; the SOS does not wait.
QCoro::Task<void> clickSystemSOS(Ref ref);

/// The button's action named "showContent", or none.
std::optional<rest::QLAction> getShowContentAction(const rest::QLCustomButton& button);

/// Pushes "/safetyCustomContent" with {title, rtfContent, isCountryReport}.
QCoro::Task<void> openCustomContent(Ref ref, QString title, QString text, bool isCountryReport);

/// A "Chaperone" button: the duress-code dialog when the member has none; the running SOS's page (none
/// for a silent one); the running journey's page; otherwise the explanation (first time) or the PIN
/// page, and the position is fetched for the coming journey.
QCoro::Task<void> clickEscortline(Ref ref, rest::QLCustomButton button);

/// While a journey runs, pushes "/safety/escortline_active" with {pin, interval, button, escortlineId}.
QCoro::Task<void> gotoRunningEscortline(Ref ref);

} // namespace ql::safety
