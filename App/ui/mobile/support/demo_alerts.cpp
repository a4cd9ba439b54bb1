/*
 * Takes an inbox alert and demonstrates it, either as a desktop notification or by opening it
 * through the app's own opener. Both demo coroutines reach the services through
 * demoAlertActionsProvider, so whatever that provider yields decides what they do. The container
 * comes in as a raw pointer, and demoOpen uses it again after its wait, so it must outlive that
 * coroutine.
 */
#include "ui/mobile/support/demo_alerts.h"

#include "core/services/local_notification_service.h"
#include "core/services/service_hooks.h"
#include "domain/repositories/message_repository.h"
#include "kernel/clock.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/provider_container.h"
#include "kernel/random_source.h"
#include "platform/window_manager/window_manager.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace ql::support {

namespace {

class AppDemoAlertActions final : public DemoAlertActions {
public:
    explicit AppDemoAlertActions(Ref ref) : m_ref(std::move(ref)) {}

    // The strings are taken by value, so they are still alive when the coroutine resumes with the
    // service.
    QCoro::Task<void> notify(int id, QString title, QString body) override
    {
        const auto service = co_await m_ref.future(localNotificationsServiceProvider);
        service->showLocalNotification(id, title, body);
    }

    QCoro::Task<void> open(QString messageId, bool highPriority, bool imminentThreat) override
    {
        services::AlertOpening opening;
        opening.highPriority = highPriority;
        opening.imminentThreat = imminentThreat;
        const services::OpenAlert openAlert = m_ref.read(services::openAlertProvider);
        co_await openAlert(m_ref, messageId, opening);
    }

private:
    Ref m_ref;
};

} // namespace

const FutureProvider<std::optional<data::MessageDetailEntityPtr>> getDemoMessageProvider(
    "getDemoMessageProvider",
    [](Ref ref) -> QCoro::Task<std::optional<data::MessageDetailEntityPtr>> {
        const auto repository = ref.read(data::messagesRepositoryProvider);
        const auto messages = co_await repository->getMessages(u"FIND_BY_DEFAULT"_s, 0);
        // first() needs a non-empty list, so an empty inbox ends here as nullopt.
        if (messages.isEmpty())
            co_return std::nullopt;
        co_return messages.first();
    },
    Lifetime::AutoDispose);

const Provider<std::shared_ptr<DemoAlertActions>> demoAlertActionsProvider("demoAlertActionsProvider",
                                                                           [](Ref& ref) -> std::shared_ptr<DemoAlertActions> {
                                                                               return std::make_shared<AppDemoAlertActions>(ref);
                                                                           });

// The message is dereferenced without a check, so callers must pass a non-null one.
QCoro::Task<void> demoNotification(ProviderContainer* container, data::MessageDetailEntityPtr message, RandomSource* random)
{
    // Scales the random number and rounds down: 0.12345 gives 1234. The cap matters only for a
    // result of exactly 1.0, which would otherwise give 10000.
    const int id = std::min(9999, int(std::floor(random->nextDouble() * 10000)));
    co_await container->read(demoAlertActionsProvider)
        ->notify(id, message->title.value_or(QString()), message->body.value_or(QString()));
}

QCoro::Task<void> demoOpen(ProviderContainer* container, QString messageId, bool imminentThreat)
{
    container->read(platform::windowManagerProvider)->hide();
    co_await container->read(clockProvider)->sleep(std::chrono::seconds(3));
    // Exactly one flag is set: imminentThreat true passes (false, true), and false passes (true,
    // false).
    co_await container->read(demoAlertActionsProvider)->open(messageId, !imminentThreat, imminentThreat);
}

} // namespace ql::support
