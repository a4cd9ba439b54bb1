/*
 * Checks the two fields of the password form, signs in through the login provider and acts on the
 * result. attachFields comes first, because it hands over the fields that submit reads and fills
 * them with the managed values. submit then runs from the page or from the single automatic timer
 * and spawns signIn, which may outlast the form and so holds it by QPointer. The busy flag follows
 * the login provider, not the call, so a login started elsewhere shows too.
 */
#include "ui/mobile/login/login_form_state.h"

#include "core/device_management/device_management_providers.h"
#include "core/error_handling/exception_handler.h"
#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "kernel/qml_setup.h"
#include "ql_localization/l10n_generated.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"
#include "router/app_router.h"
#include "router/navigation_state.h"
#include "router/router_providers.h"
#include "ui/mobile/login/login_provider.h"
#include "ui/mobile/login/login_rules.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace ql::login {

namespace {

/// The automatic sign-in dialog's text: no reply gives the network text, else the code's text, else the
/// failure's own message.
QString automaticFailureText(const AutomaticLoginException& failure)
{
    const L10n& l10n = Localization::current();
    if (failure.noReply())
        return l10n.networkUnavailable();
    const QString text = ExceptionHandler::getErrorMessage(l10n, failure.code());
    return text.isEmpty() ? failure.message().value_or(QString()) : text;
}

} // namespace

LoginFormState::LoginFormState(QObject* parent) : LoginFormState(requireQmlProviderContainer(), parent) {}

LoginFormState::LoginFormState(ProviderContainer& container, QObject* parent) : QObject(parent), m_container(&container)
{
    // Until a field is validated, its flag only says whether a managed value exists, so managed
    // credentials enable the button without typing.
    m_usernameOk = !container.read(device_management::deviceManagementUsernameProvider).isEmpty();
    m_passwordOk = !container.read(device_management::deviceManagementPasswordProvider).isEmpty();
    // The current state is read besides listening, so a form built during a login starts out busy;
    // the listener then signals only real changes.
    m_busy = container.read(loginProvider).isLoading();
    m_loginState = container.listen(loginProvider, [this](const auto&, const AuthorizationState& next) {
        if (m_busy == next.isLoading())
            return;
        m_busy = next.isLoading();
        Q_EMIT busyChanged();
    });
}

LoginFormState::~LoginFormState() = default;

void LoginFormState::setOrganizationId(const QString& id)
{
    if (m_organizationId == id)
        return;
    m_organizationId = id;
    Q_EMIT organizationIdChanged();
}

void LoginFormState::attachFields(QObject* usernameField, QObject* passwordField)
{
    m_usernameField = usernameField;
    m_passwordField = passwordField;
    const QString username = m_container->read(device_management::deviceManagementUsernameProvider);
    const QString password = m_container->read(device_management::deviceManagementPasswordProvider);
    if (!username.isEmpty())
        Log::d(u"mdm"_s, u"building with username: ****"_s); // the member's address stays out of the log
    // The managed state is restored after the fields' own change handlers ran on these texts.
    const bool usernameOk = m_usernameOk;
    const bool passwordOk = m_passwordOk;
    if (m_usernameField)
        m_usernameField->setProperty("text", username);
    if (m_passwordField)
        m_passwordField->setProperty("text", password);
    // The handlers can leave a required-field error on an empty text. Clearing it here keeps a new
    // form without managed values from opening with errors.
    m_usernameOk = usernameOk;
    m_passwordOk = passwordOk;
    m_usernameError.clear();
    m_passwordError.clear();
    Q_EMIT validationChanged();

    if (username.isEmpty() || password.isEmpty() || !m_automaticAttemptPending
        || !m_container->read(device_management::isAutoLoginInProcessProvider))
        return;
    // Cleared before the timer is set, so a second attachFields call cannot queue another attempt.
    m_automaticAttemptPending = false;
    // With this object as context the timer is dropped if the form is destroyed first.
    QTimer::singleShot(0, this, &LoginFormState::submit);
}

void LoginFormState::validateUsername(const QString& text)
{
    // The login:: prefix is needed: inside the class the plain name finds the getter, which takes
    // no argument. The flag and the error come from separate rules, so a name can keep the button
    // disabled without showing an error.
    m_usernameOk = login::usernameOk(text);
    m_usernameError = usernameShowsError(text) ? Localization::current().usernameRequiredErrorMessage() : QString();
    Q_EMIT validationChanged();
}

void LoginFormState::validatePassword(const QString& text)
{
    m_passwordOk = login::passwordOk(text);
    m_passwordError = m_passwordOk ? QString() : Localization::current().passwordRequiredErrorMessage();
    Q_EMIT validationChanged();
}

QString LoginFormState::fieldText(const QPointer<QObject>& field) const
{
    // A destroyed field gives an empty text, because the QPointer has become null.
    return field ? field->property("text").toString() : QString();
}

void LoginFormState::submit()
{
    const QString username = fieldText(m_usernameField);
    const QString password = fieldText(m_passwordField);
    // Validated again here, since the timer calls submit without asking loginEnabled.
    validateUsername(username);
    validatePassword(password);
    // The form's rule: a matching, non-empty name (its length only gates the button) and a password.
    if (!m_usernameError.isEmpty() || !m_passwordError.isEmpty()) {
        // No login follows, so the automatic attempt is ended; attachFields reads this same
        // provider before it submits by itself.
        m_container->notifier(device_management::isAutoLoginInProcessProvider)->finish();
        return;
    }
    // The rules saw the texts as typed, while the request gets them without outer spaces: " anna "
    // is sent as "anna".
    spawn(signIn(this, m_container, username.trimmed(), password.trimmed(), m_organizationId));
}

QCoro::Task<void> LoginFormState::signIn(QPointer<LoginFormState> self, ProviderContainer* container, QString username,
                                         QString password, QString organizationId)
{
    const auto notifier = container->notifier(loginProvider);
    const AuthorizationState state = co_await notifier->login(username, password, organizationId);
    if (state.isSuccess()) {
        // The tab is set before the navigation, so the home page opens on tab 0 and not on one
        // chosen earlier.
        container->notifier(navigation::homeTabProvider)->setState(0);
        co_await container->read(router::appRouterProvider)->go(u"/home"_s);
        co_return;
    }
    if (!state.isError())
        co_return;
    try {
        // Rethrowing tells the failure types apart: an automatic sign-in gets the dialog and ends
        // here, even when the form is gone and nothing can be shown.
        std::rethrow_exception(state.failure().error);
    } catch (const AutomaticLoginException& failure) {
        if (self) {
            const L10n& l10n = Localization::current();
            Q_EMIT self->automaticLoginFailed(l10n.mdmAutomaticLoginFailureErrorTitle(),
                                              l10n.mdmAutomaticLoginFailureBody(automaticFailureText(failure)));
        }
        co_return;
    } catch (...) {
    }
    // Other failures fall through the empty handler to this point, because co_await is not allowed
    // inside a catch.
    co_await container->read(exceptionHandlerProvider)->tell(state.failure().error, u"Login"_s);
}

} // namespace ql::login
