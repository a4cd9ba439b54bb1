/*
 * Decides which of two prebuilt theme objects QML sees, from the stored mode and the platform's
 * colour preference. A choice goes through setTheme, which applies it at once, then stores it and
 * passes it to the chat screens. A platform change or a new storage runs the same selection again
 * through themeFor and publish. The mode itself is announced separately by ThemeModeProvider, one
 * turn of the event loop later.
 */
#include "ql_ui_toolkit/theme_providers.h"

#include "kernel/async/spawn.h"
#include "kernel/private_files.h"
#include "platform/color_scheme/color_scheme_source.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/current_platform.h"
#include "ql_ui_toolkit/font_fallbacks.h"
#include "ql_ui_toolkit/toast.h"

#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace ql::ui {

namespace {
// Becomes null when the provider is destroyed, so create reports an error instead of returning a
// dangling pointer.
QPointer<ThemeProvider> s_instance;
} // namespace

ThemeModeProvider::ThemeModeProvider(ThemeModeStorage& storage, QObject* parent)
    : QObject(parent), m_mode(storage.getTheme().value_or(ThemeMode::System))
{
}

// The change waits for the event loop, so the old mode is still in place when this returns. The
// comparison is made when the timer fires, against the mode of that moment, and a timer still
// pending when this object is destroyed does not run.
void ThemeModeProvider::setThemeMode(ThemeMode mode)
{
    QTimer::singleShot(0, this, [this, mode] {
        if (m_mode == mode)
            return;
        m_mode = mode;
        Q_EMIT modeChanged();
    });
}

// themeFor reads both theme objects and the colour scheme, so m_current must be initialised after
// them.
ThemeProvider::ThemeProvider(ThemeModeStorage& storage, ThemeModeProvider& modeProvider, platform::ColorSchemeSource& colorScheme,
                             QObject* parent)
    : QObject(parent)
    , m_storage(&storage)
    , m_modeProvider(modeProvider)
    , m_colorScheme(colorScheme)
    , m_light(new QLThemeDataObject(overrideTheme(lightTheme(), CurrentPlatform::desktop()), this))
    , m_dark(new QLThemeDataObject(overrideTheme(darkTheme(), CurrentPlatform::desktop()), this))
    , m_current(themeFor(m_storage->getTheme()))
{
    installFontFallbacks();
    connect(&m_modeProvider, &ThemeModeProvider::modeChanged, this, &ThemeProvider::modeChanged);
    connect(&m_colorScheme, &platform::ColorSchemeSource::changed, this, &ThemeProvider::handlePlatformBrightnessChanged);
}

// No mode counts as System, which follows the platform: dark when it prefers dark, otherwise
// light.
QLThemeDataObject* ThemeProvider::themeFor(std::optional<ThemeMode> mode) const
{
    const ThemeMode effective = mode.value_or(ThemeMode::System);
    if (effective == ThemeMode::Light)
        return m_light;
    if (effective == ThemeMode::System && !m_colorScheme.prefersDark())
        return m_light;
    return m_dark;
}

// Comparing pointers is enough, since the two theme objects are created once. A switch from System
// to Dark on a dark platform therefore emits nothing.
void ThemeProvider::publish(QLThemeDataObject* theme)
{
    if (theme == m_current)
        return;
    m_current = theme;
    Q_EMIT themeChanged();
}

// Besides returning the mode, this passes it on to the mode provider.
ThemeMode ThemeProvider::getTheme()
{
    const ThemeMode mode = m_storage->getTheme().value_or(ThemeMode::System);
    m_modeProvider.setThemeMode(mode);
    return mode;
}

// The mode and theme are applied before the write is awaited, so the screen changes without
// waiting for storage and keeps the choice if the write fails.
QCoro::Task<void> ThemeProvider::setTheme(ThemeMode mode)
{
    m_modeProvider.setThemeMode(mode);
    publish(themeFor(mode));
    std::exception_ptr notKept;
    try {
        co_await m_storage->setTheme(mode);
    } catch (...) {
        notKept = std::current_exception();
    }
    if (!notKept) {
        updateChatTheme(mode);
        co_return;
    }
    bool kept = false;
    // An exception_ptr reveals its type only by being rethrown. The empty handler leaves kept
    // false for any other failure.
    try {
        std::rethrow_exception(notKept);
    } catch (const ChatThemeNotCopied&) {
        kept = true;
    } catch (...) {
    }
    // Kept, but the chat cache's copy failed: the chat screens take it for this run and show their earlier
    // theme at the next start.
    if (kept)
        updateChatTheme(mode);
    // Otherwise applied for this run all the same (the chat screens keep theirs). A full disk is named as the
    // start-up screen names it, after what became of the choice.
    if (const std::optional<QString> folder = storageFullFolderOf(notKept)) {
        Log::w(u"Theme"_s, kept ? u"The theme is kept, but not the chat screens' copy"_s : u"The theme is applied but not kept"_s,
               notKept);
        Toast::instance().show((kept ? themeKeptChatNotText() : themeNotKeptText()) + u' ' + storageFullText(*folder),
                               ToastType::Error);
        // A full disk has been reported to the user by now, so the task completes normally; other
        // failures are rethrown to the caller.
        co_return;
    }
    std::rethrow_exception(notKept);
}

QString ThemeProvider::themeNotKeptText()
{
    return u"The theme applies until Quillorane ends: it could not be kept."_s;
}

QString ThemeProvider::themeKeptChatNotText()
{
    return u"The theme is kept, but the chat screens show it only until Quillorane ends."_s;
}

// An unknown name is ignored. The task is started without waiting for it, so the call returns
// before the choice is stored.
void ThemeProvider::setThemeMode(const QString& name)
{
    if (const auto mode = themeModeFromName(name))
        spawn(setTheme(*mode));
}

void ThemeProvider::handlePlatformBrightnessChanged()
{
    const std::optional<ThemeMode> mode = m_storage->getTheme();
    m_modeProvider.setThemeMode(mode.value_or(ThemeMode::System));
    // An explicit Light or Dark is not affected by the platform; only System or no mode goes on.
    if (mode && *mode != ThemeMode::System)
        return;
    publish(themeFor(mode));
    updateChatTheme(mode);
}

// Only the address is kept, so the storage must live until it is replaced or the provider is gone.
void ThemeProvider::setStorage(ThemeModeStorage& storage)
{
    m_storage = &storage;
    const std::optional<ThemeMode> mode = m_storage->getTheme();
    m_modeProvider.setThemeMode(mode.value_or(ThemeMode::System));
    publish(themeFor(mode));
}

// The hook is optional and gets the mode unresolved, so it can tell no stored mode from System.
void ThemeProvider::updateChatTheme(std::optional<ThemeMode> mode)
{
    m_modeProvider.setThemeMode(mode.value_or(ThemeMode::System));
    if (m_chatTheme)
        m_chatTheme(mode);
}

void ThemeProvider::setInstance(ThemeProvider* instance)
{
    s_instance = instance;
}

// The factory through which the QML engine gets the singleton; setInstance must have been called
// before QML first uses it.
ThemeProvider* ThemeProvider::create(QQmlEngine* engine, QJSEngine* scriptEngine)
{
    Q_UNUSED(engine);
    if (!s_instance) {
        scriptEngine->throwError(QStringLiteral("QLTheme has no instance"));
        return nullptr;
    }
    // Without this the engine could take ownership of the provider and delete an object that C++
    // code still holds.
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

} // namespace ql::ui
