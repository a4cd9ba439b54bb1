#pragma once

#include "ql_platform_channels/export.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace ql::channels {

/// Called with the reply to a message; an empty reply means nobody answered.
using BinaryReply = std::function<void(const QByteArray& reply)>;
/// Handles one message of a channel and answers it through `reply`, now or later, exactly once.
using BinaryMessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

/// Carries byte messages between the program and App over named channels, on the UI thread. Messages
/// and replies are delivered from the event loop, never inside the call that sent them. A handler that
/// drops its reply without answering is taken to answer empty, so no caller waits forever; a second
/// answer is ignored.
class QL_CHANNELS_EXPORT BinaryMessenger {
public:
    BinaryMessenger();
    ~BinaryMessenger();
    BinaryMessenger(const BinaryMessenger&) = delete;
    BinaryMessenger& operator=(const BinaryMessenger&) = delete;

    /// Sends `message` on `channel`; `reply` (optional) gets the answer, empty when no handler answers.
    void send(const QString& channel, const QByteArray& message, BinaryReply reply = {});
    /// Installs the channel's handler; an empty handler removes it.
    void setMessageHandler(const QString& channel, BinaryMessageHandler handler);
    bool hasMessageHandler(const QString& channel) const { return m_handlers.contains(channel); }

private:
    void deliver(const QString& channel, const QByteArray& message, BinaryReply reply);

    std::unique_ptr<QObject> m_context;
    QHash<QString, BinaryMessageHandler> m_handlers;
};

} // namespace ql::channels
