/*
 * Mirrors the chat theme state into a QML singleton: the constructor copies the current theme and
 * subscribes, and each differing theme replaces the copy and raises one signal that all properties
 * share.
 */
#include "ql_secure_messaging/theme/ql_chat_theme_object.h"

#include "kernel/qml_setup.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace ql::sm {

QLChatThemeObject::QLChatThemeObject(ProviderContainer& container, QObject* parent) : QObject(parent)
{
    m_theme = container.read(qLChatThemeStateProvider);
    m_subscription = container.listen(qLChatThemeStateProvider,
                                      [this](const std::optional<QLChatTheme>&, const QLChatTheme& next) { show(next); });
}

QString QLChatThemeObject::mode() const
{
    return m_theme.dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// The copy is replaced before the signal, because bindings read the getters again as soon as it is
// emitted. An equal theme raises nothing and so spares every binding a new evaluation.
void QLChatThemeObject::show(const QLChatTheme& theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    Q_EMIT themeChanged();
}

void QLChatThemeObject::setInstance(QLChatThemeObject* instance)
{
    QmlSingletonInstance<QLChatThemeObject>::set(instance);
}

QLChatThemeObject* QLChatThemeObject::create(QQmlEngine* engine, QJSEngine* scriptEngine)
{
    if (QLChatThemeObject* instance = QmlSingletonInstance<QLChatThemeObject>::forQml())
        return instance;
    ProviderContainer* container = qmlProviderContainer();
    if (!container) {
        scriptEngine->throwError(QStringLiteral("QLChatTheme has no provider container"));
        return nullptr;
    }
    auto* made = new QLChatThemeObject(*container);
    // The new object has no parent, so the engine is made its owner and deletes it. An instance
    // set by the shell returns earlier and is not touched by this.
    QJSEngine::setObjectOwnership(made, QJSEngine::JavaScriptOwnership);
    Q_UNUSED(engine);
    return made;
}

} // namespace ql::sm
