#include "ui/mobile/home/home_tab_state.h"

#include <algorithm>

#include "core/location/location_services.h"
#include "core/services/service_hooks.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/screen_ref.h"
#include "kernel/qml_setup.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/busy_action.h"
#include "router/app_router.h"
#include "router/navigation_state.h"
#include "router/router_providers.h"
#include "ui/desktop/pages/alert_card_data.h"
#include "ui/mobile/alert/message_list.h"
#include "ui/mobile/home/home_logo.h"
#include "ui/mobile/home/home_parts.h"
#include "ui/mobile/home/home_state.h"
#include "ui/mobile/safety/custom_form_input.h"
#include "ui/mobile/safety/safety_actions.h"
#include "ui/mobile/travel/travel_gate.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace ql::home {

namespace {

const QString kHomeTabTag = u"HomeContainer"_s;

QCoro::Task<void> push(std::shared_ptr<router::AppRouter> router, QString location)
{
    co_await router->push(std::move(location));
}

QVariantList colorList(const QList<QColor>& colors)
{
    QVariantList list;
    for (const QColor& color : colors)
        list.append(color);
    return list;
}

} // namespace

HomeTabState::HomeTabState(QObject* parent) : QObject(parent), m_container(qmlProviderContainer())
{
    follow();
}

HomeTabState::HomeTabState(ProviderContainer& container, QObject* parent) : QObject(parent), m_container(&container)
{
    follow();
}

template<typename P>
void HomeTabState::listen(const P& provider)
{
    try {
        m_subscriptions.push_back(m_container->listen(provider, [this](const auto&, const auto&) { recompute(); }));
    } catch (...) {
        Log::e(kHomeTabTag, QString::fromStdString("Cannot follow " + provider.name()), std::current_exception());
    }
}

void HomeTabState::follow()
{
    if (!m_container) {
        Log::w(kHomeTabTag, u"No provider container: the home tab stays empty"_s);
        return;
    }
    listen(homeNotifierProvider);
    listen(sessionOrgSettingsProvider);
    listen(location::organizationEnabledAutoCheckInProvider);
    // Kept alive and current for the tiles; the travel tile follows the properties' flag.
    listen(travel::organizationEnabledWayfendaProvider);
    listen(location::autoCheckinEnabledProvider);
    listen(location::locationSettingsHasErrorProvider);
    listen(alerts::messageListProvider);
    listen(currentSliderIndexProvider);
    listen(safety::keptCustomFormsProvider);
    // Background location follows the switches on every build of the tab, not waited for.
    try {
        spawn(m_container->read(location::backgroundLocationManagerProvider)->configure());
    } catch (...) {
        Log::e(kHomeTabTag, u"Cannot configure background location"_s, std::current_exception());
    }
    recompute();
}

void HomeTabState::recompute()
{
    bool recentChanged = false;
    try {
        const HomeState home = m_container->read(homeNotifierProvider);
        m_properties = home.valueOrNull() ? *home.valueOrNull() : std::nullopt;
        m_loading = home.isLoading() || (m_properties && m_properties->refreshing);
        const auto sessionSettings = m_container->read(sessionOrgSettingsProvider);
        const bool autoCheckInByOrganization = m_container->read(location::organizationEnabledAutoCheckInProvider);
        m_tiles = m_properties ? homeTiles(*m_properties, sessionSettings, autoCheckInByOrganization) : QList<HomeTile> {};
        m_autoCheckInOn = m_container->read(location::autoCheckinEnabledProvider);
        m_settingsError = m_container->read(location::locationSettingsHasErrorProvider);

        const alerts::MessageListValue inbox = m_container->read(alerts::messageListProvider);
        const alerts::MessageListState* held = inbox.latest() ? &*inbox.latest() : nullptr;
        const bool inboxLoading = inbox.isLoading();
        if (held && !held->messages.isEmpty())
            m_lastMessages = held->messages;
        else if (held && !inboxLoading)
            m_lastMessages.clear();
        m_placeholder = inboxLoading && m_lastMessages.isEmpty();
        m_unread = recentUnread(m_lastMessages);
        QVariantList cards;
        for (qsizetype i = 0; i < m_unread.size() && i < kMostRecentCards; ++i)
            cards.append(pages::alertCardData(*m_unread.at(i)));
        if (cards != m_recentCards) {
            m_recentCards = cards;
            recentChanged = true;
        }
        m_sliderIndex = m_container->read(currentSliderIndexProvider);
        const QHash<qint64, safety::KeptCustomForm> kept = m_container->read(safety::keptCustomFormsProvider);
        m_formsNotSent = QSet<qint64>(kept.keyBegin(), kept.keyEnd());
    } catch (...) {
        Log::e(kHomeTabTag, u"Cannot read the home tab's state"_s, std::current_exception());
    }
    Q_EMIT changed();
    if (recentChanged)
        Q_EMIT recentMessagesChanged();
}

bool HomeTabState::loading() const
{
    return m_container && m_loading;
}

QString HomeTabState::organizationName() const
{
    return m_properties ? m_properties->orgSettings.organizationName : QString();
}

QVariantList HomeTabState::tiles() const
{
    QVariantList list;
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        const HomeTile& tile = m_tiles[i];
        list.append(QVariantMap {
            {u"index"_s, int(i)},
            {u"kind"_s, int(tile.kind)},
            {u"labelKey"_s, tile.labelKey},
            {u"label"_s, tile.label},
            {u"icon"_s, tile.icon},
            {u"iconWidth"_s, tile.iconWidth},
            {u"colors"_s, colorList(tile.colors)},
            {u"image"_s, tile.image},
            {u"imageTile"_s, tile.isImageTile()},
            {u"autoCheckIn"_s, tile.kind == TileKind::AutoCheckIn},
            // A form taken off the screen half-filled (an alert opened over it) waits at its button.
            {u"formNotSent"_s,
             tile.button && tile.button->type == u"CustomForm"_s && tile.button->id && m_formsNotSent.contains(*tile.button->id)},
        });
    }
    return list;
}

QVariantMap HomeTabState::autoCheckInBadgeMap() const
{
    const AutoCheckInBadge badge = autoCheckInBadge(m_autoCheckInOn, m_settingsError);
    return {{u"color"_s, badge.color},
            {u"textKey"_s, badge.textKey},
            {u"textColor"_s, badge.textColor},
            {u"icon"_s, badge.showsIcon()}};
}

void HomeTabState::setSliderIndex(int index)
{
    if (!m_container || index == m_sliderIndex)
        return;
    m_container->notifier(currentSliderIndexProvider)->setState(index);
}

double HomeTabState::tileWidth(double available) const
{
    return home::tileWidth(available);
}

int HomeTabState::wideCardCount(double width) const
{
    return home::wideCardCount(width);
}

void HomeTabState::tapTile(int index, const QJSValue& done)
{
    if (!m_container || index < 0 || index >= m_tiles.size()) {
        if (done.isCallable())
            QJSValue(done).call();
        return;
    }
    spawn(ui::runThenCallDone(QPointer<QObject>(this), tileAction(m_tiles[index]), done));
}

QCoro::Task<void> HomeTabState::tileAction(HomeTile tile)
{
    ProviderContainer* container = m_container;
    switch (tile.kind) {
    case TileKind::Comms:
        container->notifier(navigation::homeTabProvider)->setState(1);
        break;
    case TileKind::Travel:
        co_await push(container->read(router::appRouterProvider), u"/travel"_s);
        break;
    case TileKind::Scheduling:
        co_await push(container->read(router::appRouterProvider), u"/calendar"_s);
        break;
    case TileKind::Report:
        container->read(alerts::messageFormOpenerProvider)->showCreateMessageForm();
        break;
    case TileKind::OrganizationButton:
        if (tile.button)
            co_await container->read(safety::safetyActionsProvider)->performAction(*tile.button);
        break;
    case TileKind::AutoCheckIn:
        co_await autoCheckInTap(container);
        break;
    }
}

void HomeTabState::openMessage(const QString& messageId)
{
    if (!m_container)
        return;
    for (const data::MessageDetailEntityPtr& message : m_unread) {
        if (message->id == messageId) {
            services::AlertOpening opening;
            opening.highPriority = message->priority.value_or(false);
            opening.imminentThreat = message->ittl.value_or(false);
            const Ref ref = m_container->read(screenRefProvider);
            spawn(m_container->read(services::openAlertProvider)(ref, messageId, opening));
            return;
        }
    }
}

LogoState::LogoState(QObject* parent) : QObject(parent), m_container(qmlProviderContainer())
{
    if (!m_container)
        return;
    try {
        m_subscription = m_container->listen(organizationLogoFileProvider, [this](const auto&, const auto&) { update(); });
    } catch (...) {
        Log::e(u"Logo"_s, u"Cannot follow the organisation logo"_s, std::current_exception());
    }
    update();
}

void LogoState::update()
{
    QUrl next;
    try {
        const auto value = m_container->read(organizationLogoFileProvider);
        if (value.valueOrNull() && *value.valueOrNull())
            next = QUrl::fromLocalFile(**value.valueOrNull());
    } catch (...) {
        // A failed download leaves the placeholder.
    }
    if (next != m_file) {
        m_file = next;
        Q_EMIT changed();
    }
}

} // namespace ql::home
