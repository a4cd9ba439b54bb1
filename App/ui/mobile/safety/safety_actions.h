#pragma once

// Running an organisation's safety button, and the check-in and emergency call behind the buttons.

#include "core/http_client/country_model.h"
#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace ql::session {
class SessionManager;
}

namespace ql::safety {

class SafetyActions {
public:
    virtual ~SafetyActions() = default;
    /// Runs an organisation button by its type and actions.
    virtual QCoro::Task<void> performAction(rest::QLCustomButton button)
    {
        Q_UNUSED(button);
        co_return;
    }
};

/// The dispatch of `performAction` over the screens' providers: "Location" checks in (after the button's
/// content), "Chaperone" leads into a journey, "PhoneCall" calls the emergency number, "SOS" opens the
/// SOS page, "CustomForm" opens the button's form when it has one, "Content" opens the hyperlink or the
/// content; anything else does nothing.
class SafetyActionsImpl final : public SafetyActions {
public:
    explicit SafetyActionsImpl(Ref ref) : m_ref(std::move(ref)) {}
    QCoro::Task<void> performAction(rest::QLCustomButton button) override;

private:
    Ref m_ref;
};

extern const Provider<std::shared_ptr<SafetyActions>> safetyActionsProvider;

/// What became of a check-in.
enum class CheckInOutcome {
    sent,       ///< the server took it
    notSent,    ///< nothing was sent (the location prompt, or the no-position dialog cancelled)
    refused,    ///< the server answered with a failure, or no request could be made (the member was told)
    unanswered, ///< no answer came (a time-out, no connection): the server may not know it (told, except on a journey)
};

/// A manual check-in. Outside a journey a missing location permission shows the location prompt and
/// nothing is sent, and no position shows the retry dialog; a journey's check-in is sent with 0, 0
/// instead ("fakeGis" true). Then the position goes to the location-batch service. A failed request
/// goes to the exception handler and `onSuccess` is not called; a journey's check-in that got no answer
/// is only logged (the journey tells it and sends it again).
QCoro::Task<CheckInOutcome> checkIn(Ref ref, rest::QLCustomButton button, std::optional<qint64> escortlineId,
                                    std::function<void()> onSuccess, bool isEscortline = false);

/// A check-in button: its content first when it has a "showContent" action, then the check-in, whose
/// success shows `checkInSuccess`.
QCoro::Task<void> handleLocation(Ref ref, rest::QLCustomButton button);

/// The dialable text of an emergency number: none is empty text; with "authority" or
/// "ignoreValidation" the number as stored, else "+", the country code and the number; trimmed.
QString formattedPhoneNumber(const std::optional<rest::QLEmergencyPhoneNumber>& number);

/// The number an emergency call button dials: the organisation's number for the emergency country (or
/// its default), replaced by the button's own ("dialPhoneNumber": its number for the country, else its
/// default). None when the button has no "dialPhoneNumber" action; "" when no number is found.
std::optional<QString> emergencyNumberFor(const rest::QLCustomButton& button,
                                          const std::optional<rest::QLOrganizationSettingsDto>& settings,
                                          const std::optional<CountryModel>& emergencyCountry);

/// The emergency call: without a "dialPhoneNumber" action nothing at all; without a number the toast
/// `noEmergencyNumber`; otherwise the call's report is started (not awaited) and one second later the
/// number is dialled.
QCoro::Task<void> handlePhoneCall(Ref ref, rest::QLCustomButton button, std::optional<rest::QLOrganizationSettingsDto> settings,
                                  std::shared_ptr<session::SessionManager> session);

/// The emergency call's report to the server (position only with a "reportLocation" action), then the
/// position to the location-batch service. Never fails: a failure goes to the exception handler.
QCoro::Task<void> sendLocationCallbackNumberForEmergencyCall(Ref ref, rest::QLCustomButton button, QString callNumber);

/// "tel:" and the number, percent-encoded except for "+".
QUrl telUrl(const QString& number);

/// Dials through the URL launcher; when the desktop has no application for it, the number is logged and
/// shown in a dialog titled `emergencyCall` with `dialEmergencyNumberByHand`, as text to select.
QCoro::Task<void> dial(Ref ref, QString number);

/// The wait between starting the call's report and dialling.
inline constexpr std::chrono::seconds kDialDelay {1};

/// Hands `address` to the system through the desktop URL opener (its allow-list decides).
void openHyperLink(const QString& address);

} // namespace ql::safety
