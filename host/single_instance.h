#pragma once

#include <QLockFile>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <memory>

namespace ql::host {

/// One running program per user. The first start holds a lock and listens on a local socket; a later
/// start forwards "reopen" to it and exits. Both ends accept only a peer of the same user.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    /// The folder of the socket and its lock: $XDG_RUNTIME_DIR, else the temporary folder.
    static QString socketPath();

    /// Takes the lock and listens. False when another instance holds the lock.
    bool becomePrimary();
    /// Tells the running instance to reopen. False when it cannot be reached.
    bool forwardReopen();

signals:
    void reopenRequested();

private:
    void acceptConnection();

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace ql::host
