/*
 * Follows the detail member of one alert for the answer controls. setMessageId() swaps the
 * subscription, lets the subclass drop what it kept and reads the new alert; later changes of the
 * member arrive through readAlert(). The free function at the end judges from the router's top
 * page and the inbox selection what the member sees.
 */
#include "ui/mobile/alert/forms/watched_alert.h"

#include "kernel/async/spawn.h"
#include "kernel/qml_setup.h"
#include "router/navigation_state.h"
#include "router/router_providers.h"
#include "ui/mobile/alert/components/message_details.h"

using namespace Qt::StringLiterals;

namespace ql::alerts {

WatchedAlert::WatchedAlert(QObject* parent) : QObject(parent), m_container(qmlProviderContainer()) {}

WatchedAlert::~WatchedAlert() = default;

void WatchedAlert::setMessageId(const QString& messageId)
{
    if (m_messageId == messageId)
        return;
    m_messageId = messageId;
    m_member = {};
    // m_messageId is new here, but m_alert is still the previous alert until readAlert() runs.
    alertReplaced();
    if (m_container && !m_messageId.isEmpty())
        m_member = m_container->listen(messageDetailsProvider(m_messageId), [this](const auto&, const auto&) { readAlert(); });
    emit messageIdChanged();
    // Reads the first value; with an empty id it sets the alert to null.
    readAlert();
}

std::shared_ptr<MessageDetails> WatchedAlert::details() const
{
    if (!m_container || m_messageId.isEmpty())
        return nullptr;
    return m_container->notifier(messageDetailsProvider(m_messageId));
}

void WatchedAlert::reloadAlert()
{
    if (const auto member = details())
        spawn(member->getMessageDetail(m_messageId));
}

void WatchedAlert::readAlert()
{
    m_alert = m_container && !m_messageId.isEmpty() ? m_container->read(messageDetailsProvider(m_messageId)).alert : nullptr;
    alertUpdated();
    emit alertChanged();
}

bool anotherAlertInFront(const Ref& ref, const QString& messageId)
{
    if (!ref.mounted())
        return false;
    const router::StackEntry* top = nullptr;
    try {
        top = ref.read(router::appRouterProvider)->top();
    } catch (...) {
        return false; // no router: no alert shown
    }
    if (!top)
        return false;
    if (top->state.location.startsWith(u"/emergency"_s))
        return top->page.properties.value(u"messageId"_s).toString() != messageId;
    // With another page or tab in front, the selected alert is not on view, so it does not count.
    if (top->state.location != u"/home"_s || ref.read(navigation::homeTabProvider) != 1)
        return false;
    const std::optional<navigation::MessageId> selected = ref.read(navigation::messageIdProvider);
    return selected && selected->messageId != messageId;
}

} // namespace ql::alerts
