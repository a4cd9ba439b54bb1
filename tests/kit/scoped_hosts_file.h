#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace ql::test {

class FakeApiServer;

/// Points the application at local servers: writes a hosts file that maps every member-API environment
/// and region to the given origins, sets QUILLORANE_HOSTS_FILE to it and reloads ql::HostsConfig. The
/// previous setting comes back (and is reloaded) when the object goes.
class ScopedHostsFile {
public:
    /// Every environment and region answered by one server.
    explicit ScopedHostsFile(const FakeApiServer& server);
    /// Region "us" answered by one server, region "eu" by another.
    ScopedHostsFile(const FakeApiServer& us, const FakeApiServer& eu);
    ScopedHostsFile(const QString& usOrigin, const QString& euOrigin);
    ~ScopedHostsFile();
    ScopedHostsFile(const ScopedHostsFile&) = delete;
    ScopedHostsFile& operator=(const ScopedHostsFile&) = delete;

    QString path() const { return m_path; }

    /// {"memberApi": {env: {"us": usOrigin, "eu": euOrigin}}} for every environment.
    static QByteArray memberApiJson(const QString& usOrigin, const QString& euOrigin);
    /// Writes memberApiJson() to a file; false when it cannot be written.
    static bool write(const QString& path, const QString& usOrigin, const QString& euOrigin);

private:
    void restore();

    QTemporaryDir m_dir;
    QString m_path;
    bool m_hadPrevious = false;
    QByteArray m_previous;
};

} // namespace ql::test
