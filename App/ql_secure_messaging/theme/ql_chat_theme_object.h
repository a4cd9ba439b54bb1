#pragma once

// The chat theme as QML reads it: the singleton `QLChatTheme` (`QLChatTheme.backgroundColor`,
// `QLChatTheme.dark`, ...), following `qLChatThemeStateProvider`.

#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/theme/ql_chat_theme.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace ql::sm {

class QLChatThemeObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(QLChatTheme)
    QML_SINGLETON
    /// The resolved mode: true for dark.
    Q_PROPERTY(bool dark READ dark NOTIFY themeChanged)
    /// "light" or "dark".
    Q_PROPERTY(QString mode READ mode NOTIFY themeChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY themeChanged)
    Q_PROPERTY(QColor errorColor READ errorColor NOTIFY themeChanged)
    Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY themeChanged)
    Q_PROPERTY(QColor sentMessageBodyTextColor READ sentMessageBodyTextColor NOTIFY themeChanged)
    Q_PROPERTY(QColor secondaryColor READ secondaryColor NOTIFY themeChanged)
    Q_PROPERTY(QColor receivedMessageBodyTextColor READ receivedMessageBodyTextColor NOTIFY themeChanged)
    Q_PROPERTY(QColor userNameTextColor READ userNameTextColor NOTIFY themeChanged)
    Q_PROPERTY(QColor messageCaptionTextColor READ messageCaptionTextColor NOTIFY themeChanged)
    Q_PROPERTY(QColor inputBackgroundColor READ inputBackgroundColor NOTIFY themeChanged)
    Q_PROPERTY(QColor inputTextColor READ inputTextColor NOTIFY themeChanged)
    Q_PROPERTY(QColor inputHintColor READ inputHintColor NOTIFY themeChanged)
    Q_PROPERTY(QColor inputBorderColor READ inputBorderColor NOTIFY themeChanged)
    Q_PROPERTY(QColor typingIndicatorColor READ typingIndicatorColor NOTIFY themeChanged)
    Q_PROPERTY(QColor unreadHeaderColor READ unreadHeaderColor NOTIFY themeChanged)
    Q_PROPERTY(QColor unreadHeaderTextColor READ unreadHeaderTextColor NOTIFY themeChanged)
    Q_PROPERTY(QColor systemMessageTextColor READ systemMessageTextColor NOTIFY themeChanged)
    Q_PROPERTY(QColor dateDividerTextColor READ dateDividerTextColor NOTIFY themeChanged)
    /// The avatar text style: colour, size, weight (800) and line height (1.333, proportional).
    Q_PROPERTY(QColor avatarTextColor READ avatarTextColor NOTIFY themeChanged)
    Q_PROPERTY(qreal avatarFontSize READ avatarFontSize NOTIFY themeChanged)
    Q_PROPERTY(int avatarFontWeight READ avatarFontWeight NOTIFY themeChanged)
    Q_PROPERTY(qreal avatarLineHeight READ avatarLineHeight NOTIFY themeChanged)

public:
    /// Follows the chat theme state of `container`, which must outlive the listening (the object copies
    /// each theme and never reads the container afterwards).
    explicit QLChatThemeObject(ProviderContainer& container, QObject* parent = nullptr);

    const QLChatTheme& theme() const { return m_theme; }
    bool dark() const { return m_theme.dark; }
    QString mode() const;
    QColor backgroundColor() const { return m_theme.backgroundColor; }
    QColor errorColor() const { return m_theme.errorColor; }
    QColor primaryColor() const { return m_theme.primaryColor; }
    QColor sentMessageBodyTextColor() const { return m_theme.sentMessageBodyTextColor; }
    QColor secondaryColor() const { return m_theme.secondaryColor; }
    QColor receivedMessageBodyTextColor() const { return m_theme.receivedMessageBodyTextColor; }
    QColor userNameTextColor() const { return m_theme.userNameTextColor; }
    QColor messageCaptionTextColor() const { return m_theme.messageCaptionTextColor; }
    QColor inputBackgroundColor() const { return m_theme.inputBackgroundColor; }
    QColor inputTextColor() const { return m_theme.inputTextColor; }
    QColor inputHintColor() const { return m_theme.inputHintColor; }
    QColor inputBorderColor() const { return m_theme.inputBorderColor; }
    QColor typingIndicatorColor() const { return m_theme.typingIndicatorColor; }
    QColor unreadHeaderColor() const { return m_theme.unreadHeaderColor; }
    QColor unreadHeaderTextColor() const { return m_theme.unreadHeaderTextColor; }
    QColor systemMessageTextColor() const { return m_theme.systemMessageTextColor; }
    QColor dateDividerTextColor() const { return m_theme.dateDividerTextColor; }
    QColor avatarTextColor() const { return m_theme.avatarTextColor; }
    qreal avatarFontSize() const { return m_theme.avatarFontSize; }
    int avatarFontWeight() const { return m_theme.avatarFontWeight; }
    qreal avatarLineHeight() const { return m_theme.avatarLineHeight; }

    /// The instance QML's singleton hands out (owned by C++); the app shell sets it.
    static void setInstance(QLChatThemeObject* instance);
    /// The set instance; without one, a new object (owned by the engine) following the container of
    /// the screens (`qmlProviderContainer`), so screen tests need not make one.
    static QLChatThemeObject* create(QQmlEngine* engine, QJSEngine* scriptEngine);

Q_SIGNALS:
    void themeChanged();

private:
    void show(const QLChatTheme& theme);

    QLChatTheme m_theme;
    Subscription m_subscription;
};

} // namespace ql::sm
