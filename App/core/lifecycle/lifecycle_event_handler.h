#pragma once

#include "kernel/providers/provider.h"
#include "ql_local_storage/app_lifecycle_state.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace ql {

/// What a return to the foreground does. An empty step is left out.
struct ResumeSteps {
    /// Whether the session is signed in.
    std::function<bool()> isLoggedIn;
    /// The home page's notifier fetches its properties anew (started, not awaited).
    std::function<QCoro::Task<void>()> updateHomeProperties;
    /// The location tracker's `onAppResume`.
    std::function<QCoro::Task<void>()> onAppResume;
    /// The chat push handler's `checkLocalNotificationAppLaunchDetails`.
    std::function<QCoro::Task<void>()> checkLocalNotificationAppLaunchDetails;
};

/// The app's own lifecycle observer. Every change sets `lastLifecycleState` and writes the debug entry
/// "appstate=AppLifecycleState.<state>" under "BGL". On a return to the foreground, while signed in, it
/// starts refreshing the home page's properties and awaits the location tracker; signed in or not it then
/// lets the chat push handler look for a launch from a notification. A failure there is logged under
/// "RefreshError" and the app goes on.
class LifecycleEventHandler {
public:
    explicit LifecycleEventHandler(ResumeSteps steps);

    QCoro::Task<void> didChangeAppLifecycleState(AppLifecycleState state);

private:
    QCoro::Task<void> refreshOnResume();

    ResumeSteps m_steps;
};

/// The steps of a return to the foreground. By default only `isLoggedIn` (the session's); the app
/// installs the home page's, the location tracker's and the chat push handler's with an override.
extern const Provider<ResumeSteps> resumeStepsProvider;

/// The handler with the steps of `resumeStepsProvider`; the app shell adds it first to the application's
/// lifecycle observers.
extern const Provider<std::shared_ptr<LifecycleEventHandler>> lifecycleEventHandlerProvider;

} // namespace ql
