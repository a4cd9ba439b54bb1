#pragma once

// The chat screens' theme: a light and a dark set of colours and the avatar text style, and the one
// state that picks between them from the application's theme mode.

#include "kernel/providers/provider.h"
#include "ql_ui_toolkit/theme_mode.h"

#include <QColor>

#include <optional>

namespace ql {
class ProviderContainer;
}

namespace ql::sm {

/// Colours and text styles of the chat screens in one brightness.
struct QLChatTheme {
    bool dark = false;
    QColor backgroundColor;
    QColor errorColor;
    /// The member's own message bubbles and their text.
    QColor primaryColor;
    QColor sentMessageBodyTextColor;
    /// Other people's message bubbles and their text.
    QColor secondaryColor;
    QColor receivedMessageBodyTextColor;
    /// Sender names over received messages, times and receipt lines under the bubbles.
    QColor userNameTextColor;
    QColor messageCaptionTextColor;
    QColor inputBackgroundColor;
    QColor inputTextColor;
    QColor inputHintColor;
    QColor inputBorderColor;
    QColor typingIndicatorColor;
    QColor unreadHeaderColor;
    QColor unreadHeaderTextColor;
    QColor systemMessageTextColor;
    QColor dateDividerTextColor;
    /// The initials of an avatar and the "+n" circle of the chat list.
    QColor avatarTextColor;
    qreal avatarFontSize = 12;
    int avatarFontWeight = 800;
    qreal avatarLineHeight = 1.333;

    friend bool operator==(const QLChatTheme&, const QLChatTheme&) = default;
};

/// White background; white avatar text at 12.
QLChatTheme QLLightChatTheme();
/// Background 0xFF1F1C38; near-black avatar text at 21.
QLChatTheme QLDarkChatTheme();

/// The chat screens' theme, following the application's theme mode. The resolved mode (light or dark)
/// is kept for the screens that choose colours by it.
class QLChatThemeState : public Notifier<QLChatTheme> {
public:
    explicit QLChatThemeState(Ref ref);

    /// None or system take the platform's brightness (light when it is light, else dark); light and
    /// dark are taken as they are. Publishes the dark theme for dark and the light one otherwise.
    void setMode(std::optional<ui::ThemeMode> mode);
    /// Light or dark, never system.
    ui::ThemeMode resolvedMode() const { return m_resolved; }

private:
    Ref m_ref;
    ui::ThemeMode m_resolved = ui::ThemeMode::Light;
};

/// The one chat theme state: built from the chat cache's stored theme (`getTheme`).
extern const NotifierProvider<QLChatThemeState> qLChatThemeStateProvider;

/// What the toolkit's theme calls whenever the application's theme mode is set, or the desktop's
/// brightness changes while it follows the system: `setMode` on the chat theme state of `container`.
/// A failure is logged, never passed on to the theme.
void updateChatThemeMode(ProviderContainer& container, std::optional<ui::ThemeMode> mode);

} // namespace ql::sm
