/*
 * Resolves an organisation code to an organisation and opens that organisation's login screen. A
 * code can be given by the page, typed by the member or brought by an app link, and each of these
 * ends in startSubmission, which spawns the submission coroutine; a stored code is only put into
 * the field. componentComplete has to fill the field before pageShown runs, because pageShown
 * chooses between sending, validating and listening by what it finds there. Timers and coroutines
 * can outlive the object, so they share the m_alive flag and test it before they touch a member
 * again.
 */
#include "ui/mobile/login/company_code_state.h"

#include "core/device_management/device_management_providers.h"
#include "core/error_handling/exception_handler.h"
#include "core/http_client/session_providers.h"
#include "core/services/service_hooks.h"
#include "domain/repositories/org_code_repository.h"
#include "domain/repositories/user_repository.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "kernel/providers/screen_ref.h"
#include "kernel/qml_setup.h"
#include "platform/app_links/app_links.h"
#include "ql_analytics/ql_analytics.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_ui_toolkit/toast.h"
#include "router/app_router.h"
#include "router/router_providers.h"
#include "ui/mobile/login/login_rules.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace ql::login {

namespace {

const QString kTag = u"CompanyCodePage"_s;
const QString kSsoLogin = u"/ssoLogin"_s;

/// The last code that resolved, or the empty text (also before the session exists).
QString storedOrgCode(ProviderContainer& container)
{
    const auto session = container.read(session::sessionManagerProvider);
    // The second test covers a session value that is present but null.
    if (!session.hasValue() || !session.value())
        return {};
    return session.value()->keyValueStorage().getString(data::OrgCodeRepository::orgCodeKey());
}

/// Runs `action` after the current frame (the next turn of the event loop), unless `alive` went false.
void afterFrame(const std::shared_ptr<bool>& alive, std::function<void()> action)
{
    // The timer has no context object to cancel it, so the lambda holds its own reference to the
    // flag, which stays readable after the state is destroyed.
    QTimer::singleShot(0, [alive, action = std::move(action)] {
        if (*alive)
            action();
    });
}

/// The single-sign-on screen's route value.
QVariantMap ssoLoginExtra(const data::OrganizationModel& organization, const rest::QLCompanyCodeDto& info)
{
    return {{u"organizationModel"_s, QVariant::fromValue(organization)}, {u"companyCodeInfoModel"_s, QVariant::fromValue(info)}};
}

/// The route of the login screen for an organisation, and whether it is logged as forced.
QString loginRoute(const data::OrganizationModel& organization, bool forced)
{
    // A missing ssoSetting reaches isSsoEnabled as nullopt, so that rule decides this case too.
    // Forcing wins over single sign-on: with it enabled and an organisation id of 42, forced gives
    // /quilloraneLogin/42 and not forced gives /ssoLogin.
    const bool sso = isSsoEnabled(organization.ssoSetting ? organization.ssoSetting->enabledSSO : std::nullopt);
    if (sso && !forced)
        return kSsoLogin;
    return u"/quilloraneLogin/"_s + organization.organizationId.value_or(QString());
}

void logForcedPasswordLogin()
{
    spawn(QLAnalytics::logEvent(u"MDMForcingUserPassAutoLogin_SSOOrg"_s));
}

QString lookupFailureText(const std::exception_ptr& failure)
{
    // Only a reply body that reports 404 blames the code itself; every other failure gets the
    // connection text.
    const L10n& texts = Localization::current();
    return isUnknownCompanyCode(failure) ? texts.companyCodeInvalidErrMsg() : texts.companyCodeInvalidConnectionErrMsg();
}

void showRequiredToast()
{
    ui::Toast::instance().show(Localization::current().companyCodeRequiredErrMsg(), ui::ToastType::Normal);
}

} // namespace

bool isUnknownCompanyCode(const std::exception_ptr& failure)
{
    // An exception_ptr can be inspected only by rethrowing it. It must not be null, as rethrowing
    // a null one is undefined; the catch-all turns every other exception type into false.
    try {
        std::rethrow_exception(failure);
    } catch (const rest::HttpFailure& http) {
        const auto& response = http.response();
        if (!response || !response->data || !response->data->is_object())
            return false;
        const auto status = response->data->find("status");
        // The type is tested before the value is taken, so a text "404" gives false, while the
        // numbers 404 and 404.0 both match.
        return status != response->data->end() && status->is_number() && status->get<double>() == 404.0;
    } catch (...) {
        return false;
    }
}

// The QML container may be null, so the methods test m_container before they use it.
CompanyCodeState::CompanyCodeState(QObject* parent) : CompanyCodeState(qmlProviderContainer(), parent) {}

CompanyCodeState::CompanyCodeState(ProviderContainer* container, QObject* parent) : QObject(parent), m_container(container) {}

CompanyCodeState::~CompanyCodeState()
{
    *m_alive = false;
}

// Before the page is shown this only stores the code, and componentComplete picks it up.
// Afterwards a new code leaves the field's text alone and submits nothing.
void CompanyCodeState::setCompanycode(const QString& code)
{
    if (code == m_companycode)
        return;
    m_companycode = code;
    emit companycodeChanged();
    // A later change of the given code validates a prefilled field again.
    if (m_shown && !m_text.isEmpty())
        validate();
}

// QML calls this once the initial property values are set, so the choice sees the page's
// companycode. A given code wins over the stored one and raises givenCodePending, which makes
// pageShown send it.
void CompanyCodeState::componentComplete()
{
    if (!m_companycode.isEmpty()) {
        setText(m_companycode);
        m_givenCodePending = true;
        emit givenCodePendingChanged();
    } else if (m_container) {
        setText(storedOrgCode(*m_container));
    }
}

void CompanyCodeState::pageShown()
{
    // Later calls do nothing, so a given code is sent once and the links are connected once.
    if (m_shown)
        return;
    m_shown = true;
    tellOfLostSignIn();
    if (!m_givenCodePending) {
        fullPageShown();
        return;
    }
    m_givenCodePending = false;
    emit givenCodePendingChanged();
    // The given code is sent without validation but with the busy state. The coroutine runs up to
    // its first suspension inside this call, so m_running is already raised on return.
    startSubmission(m_companycode, false, true);
    // Queued work is counted apart from running work, so running() does not fall to 0 while a step
    // still waits for its timer.
    ++m_scheduled;
    afterFrame(m_alive, [this] {
        --m_scheduled;
        fullPageShown();
    });
}

void CompanyCodeState::tellOfLostSignIn()
{
    if (!m_container)
        return;
    // The account store could not be read at start: the member did not sign out, so say why they must
    // sign in again (once: the store is readable from now on).
    const auto accounts = m_container->read(rest::qlInterceptorCacheProvider);
    if (accounts && accounts->takeSavedSignInLost())
        ui::Toast::instance().show(Localization::current().savedSignInUnreadable(), ui::ToastType::Error);
}

void CompanyCodeState::fullPageShown()
{
    // A prefilled field is validated and does not subscribe to links; since pageShown runs once,
    // that holds even if the member clears the field later.
    if (!m_text.isEmpty()) {
        validate();
        return;
    }
    if (!m_container)
        return;
    // An empty field listens to organisation-code links for as long as the page exists.
    const std::shared_ptr<platform::AppLinks> links = m_container->read(platform::appLinksProvider);
    // Both connections have this object as their context, so Qt removes them when it is destroyed.
    connect(links.get(), &platform::AppLinks::linkReceived, this, &CompanyCodeState::linkReceived);
    connect(links.get(), &platform::AppLinks::linkError, this,
            [](const QString& error) { Log::e(kTag, u"_handleDeepLink got error: "_s + error); });
    m_listening = true;
    emit listeningChanged();
}

void CompanyCodeState::edit(const QString& text)
{
    setText(text);
    validate();
}

void CompanyCodeState::clear()
{
    setText(QString());
    validate();
}

void CompanyCodeState::submit()
{
    startSubmission(m_text, true, true);
}

// Sets both flags before the one signal, so canContinue is not announced half updated. m_validated
// lets formatError turn true, which keeps an untouched field free of an error.
void CompanyCodeState::validate()
{
    m_validated = true;
    m_formatValid = companyCodeFormatValid(m_text);
    m_longEnough = companyCodeLongEnough(m_text);
    emit validationChanged();
}

// Stores the text without validating it; edit and clear call validate themselves.
void CompanyCodeState::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

void CompanyCodeState::setSubmitting(bool submitting)
{
    if (submitting == m_submitting)
        return;
    m_submitting = submitting;
    emit submittingChanged();
}

void CompanyCodeState::linkReceived(const platform::AppLink& link)
{
    Log::d(kTag, u"_handleDeepLink got uri: "_s + link.toString());
    if (!isCompanyCodeDeepLink(link) || !m_container)
        return;
    const auto router = m_container->read(router::appRouterProvider);
    const QString location = router->location();
    // A login screen opened for an earlier code is popped first. The pop is not awaited, but it
    // starts now, while the new submission waits for the next turn of the event loop.
    if (location.startsWith(u"/ssoLogin"_s) || location.startsWith(u"/quilloraneLogin"_s))
        spawn(router->pop());
    const QString code = link.queryText(u"companycode"_s);
    setText(code);
    emit fieldTextReplaced(code);
    ++m_scheduled;
    // The code is captured by value, so typing before the timer fires does not change what is
    // sent. This submission skips validation and leaves the submitting flag alone.
    afterFrame(m_alive, [this, code] {
        --m_scheduled;
        startSubmission(code, false, false);
    });
    m_container->read(services::showWindowProvider)(m_container->read(screenRefProvider));
}

void CompanyCodeState::startSubmission(QString code, bool withValidation, bool busy)
{
    spawn(submission(std::move(code), withValidation, busy));
}

// The code is taken by value because it must live in the coroutine's frame; a reference to m_text
// could change or dangle while a request is pending.
QCoro::Task<void> CompanyCodeState::submission(QString code, bool withValidation, bool busy)
{
    // The page may go while the requests run: only `alive` tells whether `this` is still there.
    const std::shared_ptr<bool> alive = m_alive;
    ++m_running;
    if (busy)
        setSubmitting(true);
    if (withValidation) {
        emit focusAwayRequested();
        validate();
        // A failed format only shows the toast. What skips the requests below is an empty code or
        // a null container.
        if (!m_formatValid)
            showRequiredToast();
    }
    if (!code.isEmpty() && m_container) {
        ProviderContainer& container = *m_container;
        // The services are read before the first co_await, so the steps after it work on locals
        // and not on members of an object that may be gone.
        const auto codes = container.read(data::orgCodeRepositoryProvider);
        const auto users = container.read(data::userRepositoryProvider);
        const auto router = container.read(router::appRouterProvider);
        const auto handler = container.read(exceptionHandlerProvider);
        // Read once, so the logged event and the chosen route agree even if the managed setting
        // changes during the requests.
        const bool forced = container.read(device_management::deviceManagementProvider)->shouldForceMdmUserPassLogin();
        // C++ does not allow co_await inside a catch handler, so the exception is kept here and
        // handled after the block.
        std::exception_ptr failure;
        try {
            // The code yields only an organisation id, so the lookups run one after the other. The
            // try also covers the push, so a failed navigation reaches the same handler.
            const rest::QLCompanyCodeDto info = co_await codes->getCompanyInfo(code);
            const data::OrganizationModel organization = co_await users->getOrganizationById(info.organizationId);
            if (forced)
                logForcedPasswordLogin();
            const QString route = loginRoute(organization, forced);
            // A plain local: GCC miscompiles temporaries of a conditional inside co_await.
            QVariant extra;
            // Only the single-sign-on screen gets a route value; the password screen finds its
            // organisation id in the path.
            if (route == kSsoLogin)
                extra = ssoLoginExtra(organization, info);
            co_await router->push(route, extra);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            co_await handler->handle(failure, lookupFailureText(failure));
    }
    // The code below touches members, so it must not run once the destructor has cleared the flag.
    if (!*alive)
        co_return;
    if (busy)
        setSubmitting(false);
    --m_running;
}

} // namespace ql::login
