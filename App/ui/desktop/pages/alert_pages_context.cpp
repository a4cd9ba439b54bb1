/*
 * Keeps one process-wide context, built at first use, through which the alert screens reach the
 * two audio players and the shared clip state. Until set() has run, both audio accessors return
 * null. clips() also ties the clip state to the router, at the first call that finds a container.
 */
#include "ui/desktop/pages/alert_pages_context.h"

#include "kernel/providers/provider_container.h"
#include "kernel/qml_setup.h"
#include "router/app_router.h"
#include "router/router_providers.h"
#include "ui/mobile/alert/components/audio_clips.h"
#include "ui/mobile/alert/components/clip_player.h"

#include <memory>

namespace ql::pages {
namespace {

struct Context {
    QPointer<alerts::ClipPlayer> attachmentsPlayer;
    std::unique_ptr<alerts::AudioClips> clips;
    bool followsRouter = false;
};

Context& context()
{
    static Context current;
    return current;
}

} // namespace

void AlertPagesContext::set(alerts::ClipPlayer* attachmentsPlayer, alerts::ClipPlayer* clipsPlayer)
{
    context().attachmentsPlayer = attachmentsPlayer;
    // Replacing the clips destroys the former ones together with their router connection, so the
    // flag below goes back to false and the new clips get a connection of their own.
    context().clips = std::make_unique<alerts::AudioClips>(clipsPlayer);
    context().followsRouter = false;
}

ProviderContainer* AlertPagesContext::container()
{
    return qmlProviderContainer();
}

alerts::ClipPlayer* AlertPagesContext::attachmentsPlayer()
{
    return context().attachmentsPlayer;
}

alerts::AudioClips* AlertPagesContext::clips()
{
    Context& current = context();
    if (current.clips && !current.followsRouter && container()) {
        // Raised before the read: a router that cannot be read is tried once, not at every call.
        current.followsRouter = true;
        try {
            const auto router = container()->read(router::appRouterProvider);
            QObject::connect(router.get(), &router::AppRouter::stackChanged, current.clips.get(),
                             [clips = current.clips.get()] { clips->navigated(); });
        } catch (...) {
            // No router (screen tests): nothing to follow.
        }
    }
    return current.clips.get();
}

} // namespace ql::pages
