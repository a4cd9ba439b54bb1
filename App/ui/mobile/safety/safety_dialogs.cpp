/*
 * Lets a coroutine await a dialog drawn in QML. Each `SafetyDialogs` call becomes a request on the
 * single `SafetyDialogHost`, which stores the completion callback under an id and signals QML. QML
 * calls `answer` with that id, and the waiting coroutine goes on with the button chosen. Detaching
 * the host or signing out answers what is still pending with false, so no waiter is left hanging.
 */
#include "ui/mobile/safety/safety_dialogs.h"

#include "kernel/qml_setup.h"
#include "platform_plugins/channel_calls.h"
#include "ql_localization/localization.h"
#include "ql_rest_api/http/ql_interceptor.h"

namespace ql::safety {

namespace {

QCoro::Task<bool> askSafetyDialogHost(QString title, QString message, QString cancelText, QString okText,
                                      QString detail = QString())
{
    // The parameters are taken by value and live in the coroutine frame, so capturing them by
    // reference stays valid while this awaits.
    co_return co_await platform_plugins::CallbackAwaiter<bool>([&](std::function<void(bool)> done) {
        SafetyDialogHost::instance().request(title, message, cancelText, okText, std::move(done), detail);
    });
}

class HostSafetyDialogs final : public SafetyDialogs {
public:
    QCoro::Task<bool> askRetry(QString message) override
    {
        const L10n& texts = Localization::current();
        co_return co_await askSafetyDialogHost(QString(), std::move(message), texts.cancel(), texts.retry());
    }

    QCoro::Task<void> inform(QString title, QString message) override
    {
        // An empty cancel text leaves one button. The answer is dropped, so a dismissal ends the
        // wait just as ok does.
        co_await askSafetyDialogHost(std::move(title), std::move(message), QString(), Localization::current().ok());
    }
};

} // namespace

QCoro::Task<bool> SafetyDialogs::confirm(QString title, QString message)
{
    const L10n& texts = Localization::current();
    co_return co_await askSafetyDialogHost(std::move(title), std::move(message), texts.cancel(), texts.ok());
}

QCoro::Task<void> SafetyDialogs::showNumber(QString title, QString message, QString number)
{
    co_await askSafetyDialogHost(std::move(title), std::move(message), QString(), Localization::current().ok(),
                                 std::move(number));
}

const Provider<std::shared_ptr<SafetyDialogs>> safetyDialogsProvider("safetyDialogsProvider",
                                                                     [](Ref&) -> std::shared_ptr<SafetyDialogs> {
                                                                         return std::make_shared<HostSafetyDialogs>();
                                                                     });

SafetyDialogHost& SafetyDialogHost::instance()
{
    static SafetyDialogHost* host = new SafetyDialogHost();
    return *host;
}

SafetyDialogHost* SafetyDialogHost::create(QQmlEngine*, QJSEngine*)
{
    SafetyDialogHost* host = &instance();
    // Without this the QML engine would own the object and delete it, while `instance()` went on
    // returning its address.
    QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
    return host;
}

void SafetyDialogHost::setAttached(bool attached)
{
    if (m_attached == attached)
        return;
    // Set before the waiters are answered, so a request made by a resumed waiter already finds the
    // host detached.
    m_attached = attached;
    if (!attached)
        m_pending.answerAllWithFallback();
    emit attachedChanged();
}

void SafetyDialogHost::request(QString title, QString message, QString cancelText, QString okText, std::function<void(bool)> done,
                               QString detail)
{
    // An id of 0 means there is no dialog to show, so the signal is left out.
    if (const int id = m_pending.add(this, m_attached, std::move(done)))
        emit dialogRequested(id, title, message, cancelText, okText, detail);
}

void SafetyDialogHost::answer(int id, bool accepted)
{
    m_pending.answer(id, accepted);
}

void SafetyDialogHost::dismissAll()
{
    m_pending.answerAllWithFallback();
    emit dismissed();
}

QMetaObject::Connection dismissSafetyDialogsOnSignOut(rest::QLInterceptor& interceptor)
{
    // Only a change to true dismisses; lowering the flag at the next sign-in leaves open dialogs
    // alone.
    return QObject::connect(&interceptor.loggedOutNotifier(), &rest::QLLoggedOutNotifier::valueChanged,
                            &SafetyDialogHost::instance(), [](bool loggedOut) {
                                if (loggedOut)
                                    SafetyDialogHost::instance().dismissAll();
                            });
}

} // namespace ql::safety
