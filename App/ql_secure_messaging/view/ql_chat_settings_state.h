#pragma once

// The chat details page: leaving the chat, and the per-chat mute switch.

#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/models/ql_conversation.h"

#include <QJSValue>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <qcoro/qcorotask.h>

namespace ql::sm {

/// The details page's state (`QLChatSettingsView`) for the chat of `contextString`.
class QLChatSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString contextString READ contextString WRITE setContextString NOTIFY contextStringChanged)

public:
    explicit QLChatSettingsState(QObject* parent = nullptr);
    QLChatSettingsState(ProviderContainer* container, QObject* parent);

    QString contextString() const { return m_contextString; }
    void setContextString(const QString& contextString);

    /// The leave button: leaves on the server (unsubscribed, push channel removed, chat deleted from the
    /// cache), takes the chat out of the chat list and pops down to the chat list of the current
    /// account's organisation. `done` is called when the action ended; a failure of the leave stops
    /// there and goes on to the handler of uncaught failures.
    Q_INVOKABLE void leave(const QJSValue& done = {});
    QCoro::Task<void> runLeave();

signals:
    void contextStringChanged();

private:
    ProviderContainer* m_container = nullptr;
    QString m_contextString;
};

/// The mute switch (`QLMuteChatNotificationsSwitch`) of the chat of `contextString`. A change while the
/// last one still runs is ignored; a failure is logged and the switch keeps the new value.
class QLChatMuteState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString contextString READ contextString WRITE setContextString NOTIFY contextStringChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY mutedChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    static QString logTag() { return QStringLiteral("QLChatMute"); }

    explicit QLChatMuteState(QObject* parent = nullptr);
    QLChatMuteState(ProviderContainer* container, QObject* parent);

    QString contextString() const { return m_contextString; }
    void setContextString(const QString& contextString);
    bool muted() const { return m_muted; }
    bool busy() const { return m_busy; }

    /// The member flipped the switch; false when the change was ignored (one still runs).
    Q_INVOKABLE bool setMuted(bool muted);
    /// The change itself (what `setMuted` starts): stored with the chat, then the push channel removed
    /// (muted) or added (unmuted).
    QCoro::Task<void> runChange(bool muted);

signals:
    void contextStringChanged();
    void mutedChanged();
    void busyChanged();

private:
    void setBusy(bool busy);

    ProviderContainer* m_container = nullptr;
    QString m_contextString;
    bool m_muted = false;
    bool m_busy = false;
};

} // namespace ql::sm
