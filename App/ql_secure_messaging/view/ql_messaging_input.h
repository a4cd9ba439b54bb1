#pragma once

// The conversation's input: when the send button may be pressed, the send itself (the field is
// cleared, then the send awaited), and the typing signal (true on the first change, false three
// seconds after the last; on leaving, false under the retry policy while the screen goes at once).

#include "kernel/async/debouncer.h"
#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace ql::sm {

class QLConversationViewState;

/// How long after the last change the typing signal turns false.
inline constexpr std::chrono::milliseconds kTypingIdle {3000};

/// Publishes typing false on `channel` when the last flag sent was true, under the retry policy
/// (8 attempts, every failure retried); a last failure is logged.
QCoro::Task<void> sendTypingStoppedWithRetry(Ref ref, QString channel);

/// The state of one `QLMessagingTextField`.
class QLMessagingInputState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString channel READ channel WRITE setChannel NOTIFY channelChanged)
    /// The conversation whose send runs the field's sends.
    Q_PROPERTY(ql::sm::QLConversationViewState* conversation READ conversation WRITE setConversation NOTIFY conversationChanged)
    /// False once the chat was closed (an incident chat whose incident closed).
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool typing READ typing NOTIFY typingChanged)

public:
    using OnSend = std::function<QCoro::Task<void>(QString)>;

    explicit QLMessagingInputState(QObject* parent = nullptr);
    /// A state on `container`, started at once (tests and C++ callers).
    QLMessagingInputState(ProviderContainer* container, QString channel, OnSend onSend, QObject* parent = nullptr);
    ~QLMessagingInputState() override;

    void classBegin() override {}
    void componentComplete() override;

    QString channel() const { return m_channel; }
    void setChannel(const QString& channel);
    QLConversationViewState* conversation() const { return m_conversation; }
    void setConversation(QLConversationViewState* conversation);
    bool enabled() const { return m_enabled; }
    bool sending() const { return m_sending; }
    bool typing() const { return m_typing; }

    /// Whether the send button may be pressed for `text`: any text that is not empty (blanks count)
    /// while no send runs and the chat is open.
    Q_INVOKABLE bool canSend(const QString& text) const;
    /// Every change of the field's text.
    Q_INVOKABLE void textEdited();
    /// The send button: `clearRequested` empties the field, then the text is sent.
    Q_INVOKABLE void send(const QString& text);
    /// The same, awaitable; nothing when `canSend` is false.
    QCoro::Task<void> sendText(QString text);
    /// A back request of the screen: typing false when it was sent true (not awaited), then the pop.
    Q_INVOKABLE void back();
    /// Installs the typing stop as the top route's leave hook (the route's every back goes through it).
    Q_INVOKABLE void guardRoute();

    void start();

Q_SIGNALS:
    void channelChanged();
    void conversationChanged();
    void enabledChanged();
    void sendingChanged();
    void typingChanged();
    void clearRequested();

private:
    void refreshEnabled();
    void setTyping(bool typing);
    Ref ref() const;

    ProviderContainer* m_container = nullptr;
    QString m_channel;
    QPointer<QLConversationViewState> m_conversation;
    OnSend m_onSend;
    bool m_started = false;
    bool m_enabled = true;
    bool m_sending = false;
    bool m_typing = false;
    std::unique_ptr<Debouncer> m_idle;
    std::optional<std::uint64_t> m_guardedEntry;
    Subscription m_closedSubscription;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ql::sm
