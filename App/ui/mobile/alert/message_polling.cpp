#include "ui/mobile/alert/message_polling.h"

#include "ql_logging/log.h"

using namespace Qt::StringLiterals;

namespace ql::alerts {

PollingProviderBase::PollingProviderBase(QString name, std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_interval(interval)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        poll();
        if (m_polling)
            m_timer.start(m_interval);
    });
}

void PollingProviderBase::startPolling(std::optional<std::chrono::milliseconds> interval)
{
    const std::chrono::milliseconds next = interval.value_or(m_interval);
    if (m_polling && next == m_interval)
        return;
    stopPolling();
    m_interval = next;
    m_polling = true;
    Log::i(u"Polling"_s, u"["_s + m_name + u"] Stating Polling at interval "_s + QString::number(next.count()) + u" ms"_s);
    m_timer.start(m_interval);
}

void PollingProviderBase::stopPolling()
{
    if (!m_polling)
        return;
    Log::i(u"Polling"_s, u"["_s + m_name + u"] Stopping Polling"_s);
    m_polling = false;
    m_timer.stop();
}

const Provider<std::shared_ptr<MessagePollingProvider>> messagePollingProvider(
    "messagePollingProvider", [](Ref&) { return std::make_shared<MessagePollingProvider>(); });

const Provider<std::shared_ptr<OpenMessageHandler>> openMessageProvider(
    "openMessageProvider", [](Ref&) { return std::make_shared<OpenMessageHandler>(); });

} // namespace ql::alerts
