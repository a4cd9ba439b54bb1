#pragma once

// What the device services ask of the features, as hooks the app's wiring fills (start-up and shell):
// the services know no feature. A hook nobody filled fails with StateError when it is called.

#include "kernel/json/number.h"
#include "kernel/providers/provider.h"
#include "platform/push/push_client.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace ql::services {

/// How a notification or a push asks an alert to be opened.
struct AlertOpening {
    bool highPriority = false;
    bool imminentThreat = false;
    /// The incident the alert is opened from (the incident page's rows).
    std::optional<json::Number> incidentId;
};

/// Opens one alert by id, wherever the member is: the app's one alert opener. Features open alerts
/// through it, never through an opener of their own.
using OpenAlert = std::function<QCoro::Task<void>(Ref, QString, AlertOpening)>;
extern const Provider<OpenAlert> openAlertProvider;

/// Shows the inbox: the home page's communications tab.
using ShowInboxTab = std::function<QCoro::Task<void>(Ref)>;
extern const Provider<ShowInboxTab> showInboxTabProvider;

/// Adds one alert, by id, to the inbox's list.
using AddAlertToInbox = std::function<QCoro::Task<void>(Ref, QString)>;
extern const Provider<AddAlertToInbox> addAlertToInboxProvider;

/// What the push client does with a push delivered while the program is in the background.
extern const Provider<PushClient::BackgroundHandler> backgroundPushHandlerProvider;

/// Empties what the features keep of a member who signed out: the inbox and the home page's properties.
using ForgetSignedOutMember = std::function<void(Ref)>;
extern const Provider<ForgetSignedOutMember> forgetSignedOutMemberProvider;

/// Whether a page is shown on the app's root stack: the services' own texts (the digest) are localised
/// then, English before. The wiring answers from the root navigator; unfilled, no page is known.
using PageMounted = std::function<bool()>;
extern const Provider<PageMounted> pageMountedProvider;

/// Shows the window and brings it forward (a sign-in link while it is hidden): the desktop window's
/// step, which features reach only through this hook.
using ShowWindow = std::function<void(Ref)>;
extern const Provider<ShowWindow> showWindowProvider;

/// Takes the window out of the emergency full screen (off top, out of full screen, unmaximised).
using ResetWindowSize = std::function<QCoro::Task<void>(Ref)>;
extern const Provider<ResetWindowSize> resetWindowSizeProvider;

/// Whether an SOS or an Escortline journey runs now: the tray's Exit and the account page's sign-out are
/// refused while one does. The wiring answers from the safety feature's states.
struct SafetyActivity {
    std::function<bool()> sosRunning;
    std::function<bool()> escortlineRunning;
};
extern const Provider<SafetyActivity> safetyActivityProvider;

} // namespace ql::services

namespace ql::safety {

/// Shows the running journey's page (the safety feature's opener).
using OpenRunningEscortline = std::function<QCoro::Task<void>(Ref)>;
extern const Provider<OpenRunningEscortline> openRunningEscortlineProvider;

/// The wait of a push that asks for the running journey.
inline constexpr std::chrono::seconds kRunningEscortlineDelay {2};

/// Waits `kRunningEscortlineDelay` of the app's clock when `delayed`, then runs the function of
/// `openRunningEscortlineProvider`.
QCoro::Task<void> openRunningEscortline(Ref ref, bool delayed);

/// Shows the SOS page as the SOS stands (the tap on an SOS notification).
using OpenSosPage = std::function<QCoro::Task<void>(Ref)>;
extern const Provider<OpenSosPage> openSosPageProvider;

} // namespace ql::safety
