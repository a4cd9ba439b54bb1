/*
 * Mirrors the session into plain fields that QML can bind to, and starts the two account actions.
 * Both constructors subscribe to the session and the loading flag; a change in either rereads all
 * fields and emits one signal. Signing out runs as a coroutine that can outlast the page, so it
 * gets copies and a guarded callback instead of the page itself.
 */
#include "ui/mobile/settings/account_page_state.h"

#include "core/http_client/api_manager.h"
#include "core/http_client/session_providers.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/screen_ref.h"
#include "kernel/qml_setup.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/open_uri_handler.h"
#include "router/router_providers.h"
#include "ui/mobile/settings/account_sign_out.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace ql::settings {

namespace {
const QString kAccountTag = u"AccountPage"_s;
}

AccountPageState::AccountPageState(QObject* parent) : QObject(parent), m_container(qmlProviderContainer())
{
    follow();
}

AccountPageState::AccountPageState(ProviderContainer& container, QObject* parent) : QObject(parent), m_container(&container)
{
    follow();
}

void AccountPageState::follow()
{
    if (!m_container) {
        Log::w(kAccountTag, u"No provider container: the account page stays empty"_s);
        return;
    }
    // The callback ignores the old and new values: recompute() reads both providers afresh, so one
    // handler serves both subscriptions.
    const auto changed = [this](const auto&, const auto&) { recompute(); };
    try {
        m_subscriptions.push_back(m_container->listen(session::sessionManagerChangeNotifierProvider, changed));
        m_subscriptions.push_back(m_container->listen(isLoadingProvider, changed));
    } catch (...) {
        Log::e(kAccountTag, u"Cannot follow the session"_s, std::current_exception());
    }
    // Fills the fields for the first time; it runs even if a subscription failed above.
    recompute();
}

void AccountPageState::recompute()
{
    try {
        m_loading = m_container->read(isLoadingProvider);
        const auto session = m_container->read(session::sessionManagerChangeNotifierProvider);
        const std::optional<rest::QLAccount>& account = session->currentAccount();
        // Nobody signed in and an account without an id both give an empty id here.
        m_accountId = account ? account->id().value_or(QString()) : QString();
        m_fullName = account ? account->fullName() : QString();
        m_showsProfile = account && account->me && !account->me->isDeviceRegistration();
        const auto settings = session->getOrgSettings();
        m_organizationName = settings ? settings->organizationName : QString();
    } catch (...) {
        Log::e(kAccountTag, u"Cannot read the account page's state"_s, std::current_exception());
    }
    // Emitted after a failed read too; fields not reached before the exception keep their earlier
    // values.
    Q_EMIT changed();
}

void AccountPageState::openProfile()
{
    if (!m_container)
        return;
    try {
        m_container->read(router::openUriProvider)
            ->open(Localization::current().manageProfileTitle(), m_container->read(apiManagerProvider)->getHalvecortUri());
    } catch (...) {
        // The address is not part of the failure's text.
        Log::e(kAccountTag, u"Cannot open the profile page"_s, std::current_exception());
    }
}

void AccountPageState::signOut()
{
    if (!m_container)
        return;
    // Copied to a local so that the lambda captures no `this`, which may be gone when the request
    // ends.
    ProviderContainer* container = m_container;
    const QPointer<AccountPageState> self(this);
    // The flag lives with the page: once the page is gone there is nothing to set.
    auto setLoading = [container, self](bool loading) {
        if (self)
            container->notifier(isLoadingProvider)->setState(loading);
    };
    // The id is passed by value, so a recompute() that switches to another account during the
    // request does not change which account is signed out.
    spawn(signOutFromAccountPage(container->read(screenRefProvider), m_accountId, std::move(setLoading)));
}

} // namespace ql::settings
