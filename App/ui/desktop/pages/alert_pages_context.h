#pragma once

#include <QPointer>

namespace ql {
class ProviderContainer;
}

namespace ql::alerts {
class AudioClips;
class ClipPlayer;
} // namespace ql::alerts

namespace ql::pages {

/// What the inbox's screens reach outside QML: the screens' provider container (`qmlProviderContainer`)
/// and the two audio players (attachments, clips). The program sets the players once; screen tests set
/// their own.
class AlertPagesContext {
public:
    static void set(alerts::ClipPlayer* attachmentsPlayer, alerts::ClipPlayer* clipsPlayer);
    static ProviderContainer* container();
    static alerts::ClipPlayer* attachmentsPlayer();
    /// The clips' shared state over the clips' player (made with the context). Once a screen first
    /// asks for it, every navigation of the app's router stops the clip half a second later.
    static alerts::AudioClips* clips();
};

} // namespace ql::pages
