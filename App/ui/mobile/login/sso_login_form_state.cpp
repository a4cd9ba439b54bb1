/*
 * Drives the single sign-on round trip between the form, the system browser and the returning app
 * link. start() connects the link listener and opens the portal page; a link carrying a credential
 * then launches signIn, which goes through ssoLoginProvider and ends in navigation or an error
 * message. The busy flag follows that provider's state and not the form's own actions, so it also
 * reflects a sign-in begun elsewhere.
 */
#include "ui/mobile/login/sso_login_form_state.h"

#include "core/device_management/device_management_providers.h"
#include "core/error_handling/exception_handler.h"
#include "core/http_client/api_manager.h"
#include "data/models/device_models.h"
#include "kernel/async/spawn.h"
#include "kernel/net/percent_encoding.h"
#include "kernel/qml_setup.h"
#include "platform/app_links/app_links.h"
#include "ql_analytics/analytics_string_extensions.h"
#include "ql_rest_api/models/responses/ql_authorization_dto.h"
#include "ql_ui_toolkit/url_launcher.h"
#include "router/app_router.h"
#include "router/router_providers.h"
#include "ui/mobile/login/login_provider.h"
#include "ui/mobile/login/login_rules.h"

using namespace Qt::StringLiterals;

namespace ql::login {

SsoLoginFormState::SsoLoginFormState(QObject* parent) : SsoLoginFormState(requireQmlProviderContainer(), parent) {}

SsoLoginFormState::SsoLoginFormState(ProviderContainer& container, QObject* parent) : QObject(parent), m_container(&container)
{
    // Seeded from the current state, so a form created while a sign-in is running begins as busy.
    m_busy = container.read(ssoLoginProvider).isLoading();
    m_loginState = container.listen(ssoLoginProvider, [this](const auto&, const AuthorizationState& next) {
        // Only a change of loading is announced: a move from idle to success emits nothing, and
        // one from loading to error emits once.
        if (m_busy == next.isLoading())
            return;
        m_busy = next.isLoading();
        Q_EMIT busyChanged();
    });
}

SsoLoginFormState::~SsoLoginFormState()
{
    // Breaks the connection before the members are destroyed. If start() never ran, the handle is
    // empty and this does nothing.
    QObject::disconnect(m_links);
}

void SsoLoginFormState::setOrganizationModel(const QVariant& model)
{
    m_organizationModel = model;
    Q_EMIT modelsChanged();
}

void SsoLoginFormState::setCompanyCodeInfoModel(const QVariant& model)
{
    m_companyCodeInfoModel = model;
    Q_EMIT modelsChanged();
}

QString SsoLoginFormState::organizationCode() const
{
    if (!m_companyCodeInfoModel.canConvert<rest::QLCompanyCodeDto>())
        return {};
    return m_companyCodeInfoModel.value<rest::QLCompanyCodeDto>().organizationCode;
}

QString SsoLoginFormState::ssoAddress() const
{
    // Stays empty without an organisation or its single sign-on setting; the result is then still
    // the portal page, with nothing after "url=".
    std::optional<QString> returnUrl;
    if (m_organizationModel.canConvert<data::OrganizationModel>()) {
        const auto organization = m_organizationModel.value<data::OrganizationModel>();
        if (organization.ssoSetting)
            returnUrl = organization.ssoSetting->idpDiscoReturnURL;
    }
    return login::ssoAddress(m_container->read(apiManagerProvider)->getSsoUrl(), returnUrl);
}

void SsoLoginFormState::start()
{
    if (m_started)
        return;
    // Set before the work below, so showing the form again neither connects a second listener nor
    // opens the page by itself. Later presses call launchSso directly.
    m_started = true;
    const std::shared_ptr<platform::AppLinks> links = m_container->read(platform::appLinksProvider);
    m_links = connect(links.get(), &platform::AppLinks::linkReceived, this,
                      [this](const platform::AppLink& link) { handleSsoReturnUrl(link); });
    if (m_container->read(device_management::deviceManagementIsSSOProvider))
        spawn(AnalyticsStringExtensions::logEvent(u"MDMSSOLaunch"_s));
    // Comes last so that the listener is already connected when the browser opens and a return
    // link can arrive.
    launchSso();
}

void SsoLoginFormState::launchSso()
{
    // The portal reads its "url" value as it is, so the address is taken as written.
    ui::UrlLauncher::instance().launch(QUrl(ssoAddress(), QUrl::TolerantMode));
}

void SsoLoginFormState::goPasswordLogin()
{
    QString organizationId;
    if (m_companyCodeInfoModel.canConvert<rest::QLCompanyCodeDto>())
        organizationId = m_companyCodeInfoModel.value<rest::QLCompanyCodeDto>().organizationId;
    // The organisation code reply takes precedence; the organisation model is consulted only when
    // that reply is missing or has an empty id.
    if (organizationId.isEmpty() && m_organizationModel.canConvert<data::OrganizationModel>())
        organizationId = m_organizationModel.value<data::OrganizationModel>().organizationId.value_or(QString());
    const QString location = u"/quilloraneLogin/"_s + QString::fromLatin1(net::encodePathSegment(organizationId));
    spawn(m_container->read(router::appRouterProvider)->push(location));
}

bool SsoLoginFormState::handleSsoReturnUrl(const std::optional<platform::AppLink>& link)
{
    if (!link)
        return false;
    const std::optional<QString> credential = link->queryValue(u"ssoCredential"_s);
    if (!credential)
        return false;
    spawn(signIn(m_container, encodeSsoCredential(*credential)));
    return true;
}

// Static and given the container instead of the form, because the form may be destroyed while the
// request runs. The container must outlive the task. A result that is neither success nor error
// causes no navigation and no message.
QCoro::Task<void> SsoLoginFormState::signIn(ProviderContainer* container, QString credential)
{
    const auto notifier = container->notifier(ssoLoginProvider);
    const AuthorizationState state = co_await notifier->ssoLogin(credential);
    if (state.isSuccess()) {
        co_await container->read(router::appRouterProvider)->go(u"/home"_s);
        co_return;
    }
    if (state.isError())
        co_await container->read(exceptionHandlerProvider)->tell(state.failure().error, u"Login"_s);
}

} // namespace ql::login
