#include "ui/desktop/pages/alert_pages_context.h"

#include "kernel/providers/provider_container.h"
#include "router/app_router.h"
#include "router/router_providers.h"
#include "ui/mobile/alert/components/audio_clips.h"
#include "ui/mobile/alert/components/clip_player.h"

#include <memory>

namespace ql::pages {
namespace {

struct Context {
    ProviderContainer* container = nullptr;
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

void AlertPagesContext::set(ProviderContainer* container, alerts::ClipPlayer* attachmentsPlayer,
                            alerts::ClipPlayer* clipsPlayer)
{
    context().container = container;
    context().attachmentsPlayer = attachmentsPlayer;
    context().clips = container ? std::make_unique<alerts::AudioClips>(clipsPlayer) : nullptr;
    context().followsRouter = false;
}

ProviderContainer* AlertPagesContext::container()
{
    return context().container;
}

alerts::ClipPlayer* AlertPagesContext::attachmentsPlayer()
{
    return context().attachmentsPlayer;
}

alerts::AudioClips* AlertPagesContext::clips()
{
    Context& current = context();
    if (current.clips && !current.followsRouter && current.container) {
        current.followsRouter = true;
        try {
            const auto router = current.container->read(router::appRouterProvider);
            QObject::connect(router.get(), &router::AppRouter::stackChanged, current.clips.get(),
                             [clips = current.clips.get()] { clips->navigated(); });
        } catch (...) {
            // No router (screen tests): nothing to follow.
        }
    }
    return current.clips.get();
}

} // namespace ql::pages
