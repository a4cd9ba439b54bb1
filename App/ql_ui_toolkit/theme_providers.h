#pragma once

#include "ql_ui_toolkit/theme_data_object.h"
#include "ql_ui_toolkit/theme_mode.h"
#include "ql_ui_toolkit/theme_mode_storage.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace ql::platform {
class ColorSchemeSource;
}

namespace ql::ui {

/// The member's theme mode as screens watch it. Starts with the stored mode (system when none);
/// setThemeMode() takes effect on a later turn of the event loop.
class ThemeModeProvider : public QObject {
    Q_OBJECT

public:
    explicit ThemeModeProvider(ThemeModeStorage& storage, QObject* parent = nullptr);

    ThemeMode mode() const { return m_mode; }
    /// Schedules the change and returns at once.
    void setThemeMode(ThemeMode mode);

Q_SIGNALS:
    void modeChanged();

private:
    ThemeMode m_mode;
};

/// The application's one theme, picked from the stored mode and the desktop's light or dark
/// preference, with the desktop adjustments applied. QML reads it as the singleton `QLTheme`
/// (`QLTheme.theme.colors.primary`, `QLTheme.theme.color("elevatedButton", "background", states)`).
/// It follows the desktop's changes while the mode is system or was never chosen.
class ThemeProvider : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(QLTheme)
    QML_SINGLETON
    Q_PROPERTY(ql::ui::QLThemeDataObject* theme READ theme NOTIFY themeChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY themeChanged)
    Q_PROPERTY(QString mode READ modeName NOTIFY modeChanged)
    /// The dark theme whatever the mode, for pages that are always dark (the sign-in pages).
    Q_PROPERTY(ql::ui::QLThemeDataObject* darkTheme READ darkThemeObject CONSTANT)
    /// The light theme whatever the mode, for pages that are always light (the emergency window).
    Q_PROPERTY(ql::ui::QLThemeDataObject* lightTheme READ lightThemeObject CONSTANT)

public:
    /// Tells the chat screens' theme the mode (nothing = never chosen); it resolves system itself.
    using ChatThemeHook = std::function<void(std::optional<ThemeMode>)>;

    ThemeProvider(ThemeModeStorage& storage, ThemeModeProvider& modeProvider, platform::ColorSchemeSource& colorScheme,
                  QObject* parent = nullptr);

    void setChatThemeHook(ChatThemeHook hook) { m_chatTheme = std::move(hook); }

    QLThemeDataObject* theme() const { return m_current; }
    bool dark() const { return m_current->dark(); }
    QString modeName() const { return themeModeName(m_modeProvider.mode()); }
    QLThemeDataObject* lightThemeObject() const { return m_light; }
    QLThemeDataObject* darkThemeObject() const { return m_dark; }

    /// The stored mode (system when none), also handed to the mode provider.
    ThemeMode getTheme();
    /// The member's choice: the theme changes at once, then the mode is stored and the chat theme
    /// follows. A full disk is told in a toast that says whether the choice was kept (only the chat cache's
    /// copy failed) or not; any other store failure reaches the caller (the new theme stays shown).
    QCoro::Task<void> setTheme(ThemeMode mode);
    /// The toast's first sentence when the mode could not be stored, and when only the chat's copy failed.
    static QString themeNotKeptText();
    static QString themeKeptChatNotText();
    /// For QML: setTheme("system" | "light" | "dark"); an unknown name is ignored.
    Q_INVOKABLE void setThemeMode(const QString& name);
    /// The desktop's preference changed: only a system (or never chosen) mode switches the theme.
    void handlePlatformBrightnessChanged();
    /// Takes the theme mode from `storage` from now on (the app shell hands over the session's) and
    /// publishes the theme it gives.
    void setStorage(ThemeModeStorage& storage);
    void updateChatTheme(std::optional<ThemeMode> mode);

    /// The instance QML's singleton hands out (owned by C++).
    static void setInstance(ThemeProvider* instance);
    static ThemeProvider* create(QQmlEngine* engine, QJSEngine* scriptEngine);

Q_SIGNALS:
    void themeChanged();
    void modeChanged();

private:
    QLThemeDataObject* themeFor(std::optional<ThemeMode> mode) const;
    void publish(QLThemeDataObject* theme);

    ThemeModeStorage* m_storage;
    ThemeModeProvider& m_modeProvider;
    platform::ColorSchemeSource& m_colorScheme;
    ChatThemeHook m_chatTheme;
    QLThemeDataObject* m_light;
    QLThemeDataObject* m_dark;
    QLThemeDataObject* m_current;
};

} // namespace ql::ui
