#include "ui/desktop/pages/alert_pages_context.h"

#include "ui/mobile/alert/components/audio_clips.h"
#include "ui/mobile/alert/components/clip_player.h"

#include <memory>

namespace ql::pages {
namespace {

struct Context {
    ProviderContainer* container = nullptr;
    QPointer<alerts::ClipPlayer> attachmentsPlayer;
    std::unique_ptr<alerts::AudioClips> clips;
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
    return context().clips.get();
}

} // namespace ql::pages
