#include "ui/mobile/safety/sos_active.h"

#include "data/repositories/safety_repository_impl.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"

namespace ql::safety {

QCoro::Task<void> SosActive::startSOS(std::optional<qint64> escortlineId, std::optional<rest::QLCustomButton> button)
{
    m_running = true;
    m_escortlineId = escortlineId;
    m_button = std::move(button);
    co_return;
}

void SosActive::stopSOS()
{
    m_running = false;
    m_escortlineId.reset();
    m_button.reset();
    setCount(kIdle);
}

const NotifierProvider<SosActive> sosActiveProvider("sosActiveProvider",
                                                    [](Ref&) { return std::make_shared<SosActive>(); });

QCoro::Task<void> ChangePanicStateNotifier::changePanic(std::optional<qint64> panicId, QString operation,
                                                        std::optional<QString> sessionId,
                                                        std::optional<QString> archiveId)
{
    using data::safety::ChangePanicStateResponseModel;
    try {
        if (!panicId)
            throw StateError("No panic to change");
        data::safety::ChangePanicStateRequestModel request;
        request.archiveId = std::move(archiveId);
        request.sessionId = std::move(sessionId);
        request.operation = std::move(operation);
        const auto repository = m_ref.read(data::safety::safetyRepositoryProvider);
        ChangePanicStateResponseModel reply = co_await repository->changePanicState(*panicId, std::move(request));
        if (mounted())
            setState(AsyncValue<ChangePanicStateResponseModel>::data(std::move(reply)));
    } catch (...) {
        if (mounted())
            setState(AsyncValue<ChangePanicStateResponseModel>::error(std::current_exception()));
    }
}

const NotifierProvider<ChangePanicStateNotifier> changePanicStateProvider(
    "changePanicStateProvider", [](Ref& ref) { return std::make_shared<ChangePanicStateNotifier>(ref); });

} // namespace ql::safety
