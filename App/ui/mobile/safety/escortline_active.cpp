#include "ui/mobile/safety/escortline_active.h"

#include "kernel/providers/provider_container.h"

namespace ql::safety {

QCoro::Task<void> EscortlineActiveNotifier::initFromLocalInfo(Ref)
{
    co_return;
}

void EscortlineActiveNotifier::stopEscortline(Ref)
{
    m_running = false;
    m_escortlineId.reset();
    m_pin.clear();
    m_interval = 0;
    m_button.reset();
    setCount(kIdle);
}

const NotifierProvider<EscortlineActiveNotifier> escortlineActiveProvider(
    "escortlineActiveProvider", [](Ref&) { return std::make_shared<EscortlineActiveNotifier>(); });

} // namespace ql::safety
