#include "ql_platform_channels/binary_messenger.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace ql::channels {
namespace {

// The one answer a handler owes; answers empty if every copy of the reply is dropped unanswered.
class PendingReply {
public:
    PendingReply(QPointer<QObject> context, QString channel, BinaryReply callback)
        : m_context(std::move(context)), m_channel(std::move(channel)), m_callback(std::move(callback))
    {
    }
    ~PendingReply()
    {
        if (!m_answered)
            post(QByteArray());
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    void answer(const QByteArray& reply)
    {
        if (m_answered) {
            qWarning("Reply on channel %s sent more than once; ignored", qPrintable(m_channel));
            return;
        }
        m_answered = true;
        post(reply);
    }

private:
    void post(const QByteArray& reply)
    {
        if (!m_callback || !m_context)
            return;
        QMetaObject::invokeMethod(
            m_context.data(), [callback = std::move(m_callback), reply] { callback(reply); }, Qt::QueuedConnection);
    }

    QPointer<QObject> m_context;
    QString m_channel;
    BinaryReply m_callback;
    bool m_answered = false;
};

} // namespace

BinaryMessenger::BinaryMessenger() : m_context(std::make_unique<QObject>()) {}

BinaryMessenger::~BinaryMessenger()
{
    // Handlers may hold pending replies: drop them while the context still exists.
    m_handlers.clear();
}

void BinaryMessenger::send(const QString& channel, const QByteArray& message, BinaryReply reply)
{
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, channel, message, reply = std::move(reply)]() mutable { deliver(channel, message, std::move(reply)); },
        Qt::QueuedConnection);
}

void BinaryMessenger::deliver(const QString& channel, const QByteArray& message, BinaryReply reply)
{
    auto pending = std::make_shared<PendingReply>(QPointer<QObject>(m_context.get()), channel, std::move(reply));
    const auto it = m_handlers.constFind(channel);
    if (it == m_handlers.constEnd())
        return; // `pending` answers empty as it goes
    // Copy: the handler may replace itself while it runs.
    const BinaryMessageHandler handler = it.value();
    handler(message, [pending](const QByteArray& bytes) { pending->answer(bytes); });
}

void BinaryMessenger::setMessageHandler(const QString& channel, BinaryMessageHandler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

} // namespace ql::channels
