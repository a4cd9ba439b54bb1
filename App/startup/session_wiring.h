#pragma once

// The session's ports that the app's wiring fills with secure messaging and the toolkit's theme keeping.

#include "kernel/providers/provider.h"

#include <memory>
#include <vector>

namespace ql::session {
class SessionChat;
class SessionManager;
} // namespace ql::session

namespace ql::ui {
class ThemeModeStorage;
}

namespace ql::app {

/// The session's secure messaging: the chat engine and its cache.
std::shared_ptr<session::SessionChat> buildSessionChat(Ref& ref);

/// The overrides that give the session secure messaging (`session::sessionChatProvider`) and the theme's
/// keeping (`session::sessionThemeProvider`). Part of `serviceWiringOverrides`.
std::vector<Override> sessionWiringOverrides();

/// The toolkit's theme keeping of `session`, for the theme providers. Fails with `StateError` when the
/// session's theme port was not filled by `sessionWiringOverrides`.
ui::ThemeModeStorage& themeModeStorage(session::SessionManager& session);

} // namespace ql::app
