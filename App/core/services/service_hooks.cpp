/*
 * Gives the hook providers their starting values, so that a provider can be read before the wiring
 * fills it. Apart from the page check, which answers false, these values are functions that throw
 * StateError with the provider's name, so a gap in the wiring shows when a hook is called and not
 * when its provider is read. openRunningEscortline goes through the same hooks: it waits if asked,
 * reads its provider and awaits the function found there.
 */
#include "core/services/service_hooks.h"

#include "kernel/clock_provider.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"

namespace ql {

namespace {

// Being [[noreturn]] lets a caller that owes a result, such as unwiredSafetyActivity, end without
// a return statement.
[[noreturn]] void unwiredServiceHook(const char* name)
{
    throw StateError(std::string(name) + " was called but the app's wiring did not fill it");
}

QCoro::Task<void> unwiredOpenAlert(Ref, QString, services::AlertOpening)
{
    unwiredServiceHook("openAlertProvider");
    // Not reached, but it makes this function a coroutine: the StateError is kept in the task and
    // thrown where the task is awaited, not at the call itself. The other unwired functions that
    // return a task rely on the same line.
    co_return;
}

QCoro::Task<void> unwiredShowInboxTab(Ref)
{
    unwiredServiceHook("showInboxTabProvider");
    co_return;
}

QCoro::Task<void> unwiredAddAlertToInbox(Ref, QString)
{
    unwiredServiceHook("addAlertToInboxProvider");
    co_return;
}

QCoro::Task<void> unwiredOpenRunningEscortline(Ref)
{
    unwiredServiceHook("openRunningEscortlineProvider");
    co_return;
}

QCoro::Task<void> unwiredOpenSosPage(Ref)
{
    unwiredServiceHook("openSosPageProvider");
    co_return;
}

QCoro::Task<void> unwiredBackgroundPushHandler(RemoteMessage)
{
    unwiredServiceHook("backgroundPushHandlerProvider");
    co_return;
}

// No coroutine, so the StateError leaves the call directly.
void unwiredForgetSignedOutMember(Ref)
{
    unwiredServiceHook("forgetSignedOutMemberProvider");
}

void unwiredShowWindow(Ref)
{
    unwiredServiceHook("showWindowProvider");
}

QCoro::Task<void> unwiredResetWindowSize(Ref)
{
    unwiredServiceHook("resetWindowSizeProvider");
    co_return;
}

bool unwiredSafetyActivity()
{
    unwiredServiceHook("safetyActivityProvider");
}

} // namespace

namespace services {

const Provider<OpenAlert> openAlertProvider("openAlertProvider", [](Ref&) -> OpenAlert { return &unwiredOpenAlert; });
const Provider<ShowInboxTab> showInboxTabProvider("showInboxTabProvider",
                                                  [](Ref&) -> ShowInboxTab { return &unwiredShowInboxTab; });
const Provider<AddAlertToInbox> addAlertToInboxProvider("addAlertToInboxProvider",
                                                        [](Ref&) -> AddAlertToInbox { return &unwiredAddAlertToInbox; });
const Provider<PushClient::BackgroundHandler> backgroundPushHandlerProvider("backgroundPushHandlerProvider",
                                                                            [](Ref&) -> PushClient::BackgroundHandler {
                                                                                return &unwiredBackgroundPushHandler;
                                                                            });
const Provider<ForgetSignedOutMember> forgetSignedOutMemberProvider("forgetSignedOutMemberProvider",
                                                                    [](Ref&) -> ForgetSignedOutMember {
                                                                        return &unwiredForgetSignedOutMember;
                                                                    });
// Does not throw when unfilled: false is a usable answer before any page exists.
const Provider<PageMounted> pageMountedProvider("pageMountedProvider", [](Ref&) -> PageMounted { return [] { return false; }; });
// Both questions share one function, so the error names the provider and not which of the two was
// asked.
const Provider<SafetyActivity> safetyActivityProvider("safetyActivityProvider", [](Ref&) {
    return SafetyActivity {&unwiredSafetyActivity, &unwiredSafetyActivity};
});
const Provider<ShowWindow> showWindowProvider("showWindowProvider", [](Ref&) -> ShowWindow { return &unwiredShowWindow; });
const Provider<ResetWindowSize> resetWindowSizeProvider("resetWindowSizeProvider",
                                                        [](Ref&) -> ResetWindowSize { return &unwiredResetWindowSize; });

} // namespace services

namespace safety {

const Provider<OpenRunningEscortline> openRunningEscortlineProvider("openRunningEscortlineProvider",
                                                                    [](Ref&) -> OpenRunningEscortline {
                                                                        return &unwiredOpenRunningEscortline;
                                                                    });

const Provider<OpenSosPage> openSosPageProvider("openSosPageProvider", [](Ref&) -> OpenSosPage { return &unwiredOpenSosPage; });

QCoro::Task<void> openRunningEscortline(Ref ref, bool delayed)
{
    // The wait comes before the provider is read, so the function used is the one in place after
    // the 2 seconds.
    if (delayed)
        co_await ref.read(clockProvider)->sleep(kRunningEscortlineDelay);
    // A copy in the coroutine's frame keeps the function and its captures alive until the awaited
    // task ends.
    const OpenRunningEscortline open = ref.read(openRunningEscortlineProvider);
    co_await open(ref);
}

} // namespace safety

} // namespace ql
