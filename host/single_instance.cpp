/*
 * Lets one process per user own a lock file and a local socket, and lets later starts pass it one
 * line of text. A start calls becomePrimary first; when that fails it calls a forward method,
 * which connects to the same path, checks the peer and writes. In the owner, acceptConnection
 * reads lines from each connection and turns them into signals. Both sides must get the same
 * answer from socketPath, or they do not meet.
 */
#include "single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ql::host {
namespace {

constexpr int kTimeoutMs = 5000;
const QByteArray kReopen = "reopen\n";
const QByteArray kLinkPrefix = "link ";
constexpr qsizetype kMaxLine = 5 + SingleInstance::kMaxLinkBytes + 1; // "link ", the link, "\n"

// The kernel supplies the peer's user id, not the peer itself; a failed query counts as a
// different user.
bool peerIsSameUser(qintptr descriptor)
{
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo info(runtime);
    // A folder that is missing or owned by someone else is passed over. The fallback name holds
    // the user id, such as quillorane-1000.sock, because users may share the temporary folder.
    if (!runtime.isEmpty() && info.isDir() && info.ownerId() == ::geteuid())
        return runtime + u"/quillorane.sock"_s;
    return QDir::tempPath() + u"/quillorane-%1.sock"_s.arg(::geteuid());
}

bool SingleInstance::becomePrimary()
{
    const QString path = socketPath();
    m_lock = std::make_unique<QLockFile>(path + u".lock"_s);
    // Zero turns off expiry by age: the owner keeps the lock for its whole run, which may well
    // exceed the default of 30 seconds.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0))
        return false;
    // The lock is ours, so a socket left there belongs to an instance that is gone.
    QLocalServer::removeServer(path);
    if (!m_server.listen(path)) {
        qWarning("Cannot listen on %s: %s", qPrintable(path), qPrintable(m_server.errorString()));
        return true; // run anyway: only the forwarding of later starts is lost
    }
    return true;
}

bool SingleInstance::forwardReopen()
{
    return forward(kReopen);
}

bool SingleInstance::forwardLink(const QString& link)
{
    const QByteArray bytes = link.toUtf8();
    // A newline ends a message, so the link "a\nreopen" would arrive as a link and a separate
    // reopen.
    if (bytes.isEmpty() || bytes.size() > kMaxLinkBytes || bytes.contains('\n') || bytes.contains('\r')) {
        std::fprintf(stderr, "The link is empty, longer than %d bytes or holds a line break: not forwarded\n",
                     int(kMaxLinkBytes));
        return false;
    }
    return forward(kLinkPrefix + bytes + '\n');
}

bool SingleInstance::forward(const QByteArray& message)
{
    const QString path = socketPath();
    QLocalSocket socket;
    // The running instance may still be starting: it holds the lock before it listens.
    for (int attempt = 0; attempt < 50; ++attempt) {
        socket.connectToServer(path);
        // Each of the 50 tries waits up to 100 ms and then sleeps 100 ms, so connections refused
        // at once are retried for about 5 seconds.
        if (socket.waitForConnected(kTimeoutMs / 50))
            break;
        QThread::msleep(kTimeoutMs / 50);
    }
    if (socket.state() != QLocalSocket::ConnectedState) {
        std::fprintf(stderr, "Quillorane is already running but does not answer on %s\n", qPrintable(path));
        return false;
    }
    // Checked before writing, so that a link is not sent to another user's process.
    if (!peerIsSameUser(socket.socketDescriptor())) {
        std::fprintf(stderr, "The program listening on %s belongs to another user\n", qPrintable(path));
        return false;
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(kTimeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kTimeoutMs);
    return true;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket->socketDescriptor())) {
            qWarning("Refused a connection from another user");
            socket->abort();
            continue;
        }
        const auto consume = [this, socket] {
            while (socket->canReadLine()) {
                // The longest message is 5 + 8192 + 1 = 8198 bytes; a line cut off by the limit
                // lacks its newline.
                const QByteArray line = socket->readLine(kMaxLine + 1);
                if (!line.endsWith('\n')) {
                    socket->abort(); // longer than any message
                    return;
                }
                if (line == kReopen)
                    emit reopenRequested();
                else if (line.startsWith(kLinkPrefix))
                    emit linkReceived(QString::fromUtf8(line.mid(kLinkPrefix.size()).chopped(1)));
            }
            // No complete line is left at this point, so more than 8198 waiting bytes cannot
            // become a valid message.
            if (socket->bytesAvailable() > kMaxLine)
                socket->abort();
        };
        connect(socket, &QLocalSocket::readyRead, this, consume);
        // Bytes may have arrived before readyRead was connected, and no further signal need follow
        // for them.
        consume();
    }
}

} // namespace ql::host
