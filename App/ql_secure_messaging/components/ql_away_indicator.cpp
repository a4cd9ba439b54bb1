/*
 * Turns the away status of one contact at a time into a boolean that QML can bind to. A new
 * contact id makes `watch` subscribe again; the first read and later updates both pass through
 * `setAway`, which signals only real changes.
 */
#include "ql_secure_messaging/components/ql_away_indicator.h"

#include "kernel/qml_setup.h"
#include "ql_logging/log.h"
#include "ql_secure_messaging/state/ql_participants_state.h"

namespace ql::sm {

namespace {

bool awayShown(const AsyncValue<QLAwayStatus>& status)
{
    const QLAwayStatus* value = status.valueOrNull();
    return value && value->enabled;
}

} // namespace

QLAwayCircleState::QLAwayCircleState(QObject* parent) : QLAwayCircleState(qmlProviderContainer(), parent) {}

QLAwayCircleState::QLAwayCircleState(ProviderContainer* container, QObject* parent) : QObject(parent), m_container(container) {}

void QLAwayCircleState::setContactId(const QString& contactId)
{
    if (contactId == m_contactId)
        return;
    m_contactId = contactId;
    Q_EMIT contactIdChanged();
    watch();
}

void QLAwayCircleState::watch()
{
    // Closed first, so that updates for the previous contact can no longer change the dot.
    m_subscription.close();
    if (m_contactId.isEmpty() || !m_container) {
        setAway(false);
        return;
    }
    const auto family = QLSMUserAwayStateFamily(m_contactId);
    try {
        m_subscription =
            m_container->listen(family, [this](const auto&, const AsyncValue<QLAwayStatus>& next) { setAway(awayShown(next)); });
        // The listener brings later changes; this read takes over the status as it stands now.
        setAway(awayShown(m_container->read(family)));
    } catch (...) {
        // A failure is logged and shown as not away, so it does not reach the QML binding.
        Log::w(QStringLiteral("QLAwayCircleIndicator"), QStringLiteral("away status of ") + m_contactId,
               std::current_exception());
        setAway(false);
    }
}

void QLAwayCircleState::setAway(bool away)
{
    if (away == m_away)
        return;
    m_away = away;
    Q_EMIT awayChanged();
}

} // namespace ql::sm
