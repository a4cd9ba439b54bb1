#pragma once

class QObject;

namespace ql {
class ProviderContainer;
}

namespace ql::pages {

/// The alert page of an alert opened as high priority: reads the member's alert sounds and, while
/// `context` still exists, plays the priority sound ("default": "Bulletin.wav"; "None": nothing) on
/// the attachments' player.
void playPriorityToneFor(ProviderContainer& container, QObject* context);

} // namespace ql::pages
