#include "ui/desktop/pages/priority_tone.h"

namespace ql::pages {

void playPriorityToneFor(ProviderContainer&, QObject*)
{
    // The alert sounds and their player come with the inbox's audio; until then the page is silent.
}

} // namespace ql::pages
