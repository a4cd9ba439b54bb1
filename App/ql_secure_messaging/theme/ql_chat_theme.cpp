/*
 * Supplies the two fixed chat palettes and the state that publishes one of them. A mode comes in
 * from the chat cache when the state is first built and through `updateChatThemeMode` afterwards;
 * both ways end in `setMode`, which settles "system" to light or dark before choosing.
 */
#include "ql_secure_messaging/theme/ql_chat_theme.h"

#include "kernel/providers/provider_container.h"
#include "platform/color_scheme/color_scheme_provider.h"
#include "ql_logging/log.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"

namespace ql::sm {

namespace {

// The value reads as alpha, red, green, blue, and `fromRgba` keeps the alpha byte: 0xFF1D64E8
// becomes opaque with red 29, green 100 and blue 232. A value written without the leading FF would
// be fully transparent.
QColor chatThemeRgb(QRgb value)
{
    return QColor::fromRgba(value);
}

} // namespace

// Avatar weight and line height are not set here or in the dark set, so both take the struct's
// defaults. A colour added to the struct needs a value in both functions, as an unset `QColor` is
// invalid.
QLChatTheme QLLightChatTheme()
{
    QLChatTheme theme;
    theme.dark = false;
    theme.backgroundColor = chatThemeRgb(0xFFFFFFFF);
    theme.errorColor = chatThemeRgb(0xFFFF6767);
    theme.primaryColor = chatThemeRgb(0xFF1D64E8);
    theme.sentMessageBodyTextColor = chatThemeRgb(0xFFFFFFFF);
    theme.secondaryColor = chatThemeRgb(0xFFF2F3F7);
    theme.receivedMessageBodyTextColor = chatThemeRgb(0xFF0A0D14);
    theme.userNameTextColor = chatThemeRgb(0xFF2D3648);
    theme.messageCaptionTextColor = chatThemeRgb(0xFF717D96);
    theme.inputBackgroundColor = chatThemeRgb(0xFFF2F3F7);
    theme.inputTextColor = chatThemeRgb(0xFF0A0D14);
    theme.inputHintColor = chatThemeRgb(0xFF717D96);
    theme.inputBorderColor = chatThemeRgb(0xFFCBD2E0);
    theme.typingIndicatorColor = chatThemeRgb(0xFF637599);
    theme.unreadHeaderColor = chatThemeRgb(0xFFDFE9FC);
    theme.unreadHeaderTextColor = chatThemeRgb(0xFF1D64E8);
    theme.systemMessageTextColor = chatThemeRgb(0xFF717D96);
    theme.dateDividerTextColor = chatThemeRgb(0xFF717D96);
    theme.avatarTextColor = chatThemeRgb(0xFFFFFFFF);
    theme.avatarFontSize = 12;
    return theme;
}

QLChatTheme QLDarkChatTheme()
{
    QLChatTheme theme;
    theme.dark = true;
    theme.backgroundColor = chatThemeRgb(0xFF1F1C38);
    theme.errorColor = chatThemeRgb(0xFFFF6767);
    theme.primaryColor = chatThemeRgb(0xFF5E90EF);
    theme.sentMessageBodyTextColor = chatThemeRgb(0xFFFFFFFF);
    theme.secondaryColor = chatThemeRgb(0xFF2E2A4F);
    theme.receivedMessageBodyTextColor = chatThemeRgb(0xFFE5E8EF);
    theme.userNameTextColor = chatThemeRgb(0xFFC0C6D3);
    theme.messageCaptionTextColor = chatThemeRgb(0xFFA0ABC0);
    theme.inputBackgroundColor = chatThemeRgb(0xFF2E2A4F);
    theme.inputTextColor = chatThemeRgb(0xFFE5E8EF);
    theme.inputHintColor = chatThemeRgb(0xFFA0ABC0);
    theme.inputBorderColor = chatThemeRgb(0xFF4A4670);
    theme.typingIndicatorColor = chatThemeRgb(0xFFC0C6D3);
    theme.unreadHeaderColor = chatThemeRgb(0xFF113985);
    theme.unreadHeaderTextColor = chatThemeRgb(0xFFE5E8EF);
    theme.systemMessageTextColor = chatThemeRgb(0xFFA0ABC0);
    theme.dateDividerTextColor = chatThemeRgb(0xFFA0ABC0);
    theme.avatarTextColor = chatThemeRgb(0xFF0A0D14);
    theme.avatarFontSize = 21;
    return theme;
}

// Starts with the light theme, which agrees with the initial `m_resolved` until `setMode` runs.
QLChatThemeState::QLChatThemeState(Ref ref) : Notifier(QLLightChatTheme()), m_ref(std::move(ref)) {}

void QLChatThemeState::setMode(std::optional<ui::ThemeMode> mode)
{
    ui::ThemeMode resolved = mode.value_or(ui::ThemeMode::System);
    if (resolved == ui::ThemeMode::System) {
        const auto colorScheme = m_ref.read(platform::colorSchemeSourceProvider);
        // Without a colour scheme source the result is light.
        resolved = colorScheme && colorScheme->prefersDark() ? ui::ThemeMode::Dark : ui::ThemeMode::Light;
    }
    // Set before publishing, so a watcher that asks for `resolvedMode` while being notified gets
    // the mode that belongs to the new theme.
    m_resolved = resolved;
    setState(resolved == ui::ThemeMode::Dark ? QLDarkChatTheme() : QLLightChatTheme());
}

const NotifierProvider<QLChatThemeState> qLChatThemeStateProvider("qLChatThemeStateProvider", [](Ref& ref) {
    auto state = std::make_shared<QLChatThemeState>(ref);
    // Applied before the state is handed out, so the first reader already sees the stored mode's
    // theme.
    state->setMode(ref.read(qlSecureMessagingCacheProvider)->getTheme());
    return state;
});

void updateChatThemeMode(ProviderContainer& container, std::optional<ui::ThemeMode> mode)
{
    try {
        // The lookup stands inside the try too, so its failure is logged just like one of
        // `setMode`.
        container.notifier(qLChatThemeStateProvider)->setMode(mode);
    } catch (...) {
        Log::e(QStringLiteral("QLChatThemeState"), QStringLiteral("setMode"), std::current_exception());
    }
}

} // namespace ql::sm
