#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace ql::host {

/// The exit status of a start with QUILLORANE_ONLY_IF_RUNNING set when no program runs (it starts none).
inline constexpr int kNotRunningStatus = 3;

/// One running program per user. The first start holds a lock and listens on a local socket; a later
/// start forwards "reopen", or the link it was started with, to it and exits. Both ends accept only a
/// peer of the same user. Each message is one line: "reopen", or "link " and the link's text.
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
    /// Hands the running instance a link (no reopen). False when it cannot be reached, or the link is
    /// longer than kMaxLinkBytes in UTF-8 or holds a line break.
    bool forwardLink(const QString& link);

    static constexpr qsizetype kMaxLinkBytes = 8192;

signals:
    void reopenRequested();
    void linkReceived(const QString& link);

private:
    void acceptConnection();
    bool forward(const QByteArray& message);

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace ql::host
