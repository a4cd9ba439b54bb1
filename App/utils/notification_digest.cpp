/*
 * Counts calls in a member and leaves it to a Debouncer on the given clock to decide when that
 * count becomes a single or a digest action.
 */
#include "utils/notification_digest.h"

#include "kernel/async/debouncer.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/provider_container.h"

namespace ql {

DesktopNotificationDigestProvider::DesktopNotificationDigestProvider(Clock& clock)
    : m_timer(std::make_unique<Debouncer>(clock, kWindow))
{
}

// Defaulted here because the header only forward-declares Debouncer, and unique_ptr needs the
// complete type to delete it.
DesktopNotificationDigestProvider::~DesktopNotificationDigestProvider() = default;

void DesktopNotificationDigestProvider::tryConsolidateNotifications(std::function<void()> showSingle,
                                                                    std::function<void(int)> showDigest)
{
    ++m_count;
    // The count is taken and zeroed before either action runs, so a call made from inside an
    // action counts as 1 of a new burst.
    m_timer->run([this, single = std::move(showSingle), digest = std::move(showDigest)] {
        const int count = m_count;
        m_count = 0;
        if (count < 2)
            single();
        else
            digest(count);
    });
}

const Provider<std::shared_ptr<DesktopNotificationDigestProvider>>
    desktopNotificationDigestProvider("desktopNotificationDigestProvider", [](Ref& ref) {
        return std::make_shared<DesktopNotificationDigestProvider>(*ref.read(clockProvider));
    });

} // namespace ql
