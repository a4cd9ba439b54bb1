#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace ql::test {

class FakeApiServer;

/// The origins and keys of a whole hosts file for local servers: the US ones serve every environment.
struct HostsOrigins {
    QString memberUs;
    QString memberEu;
    QString locationBatchUs;
    QString locationBatchEu;
    QString portalUs;
    QString portalEu;
    QString prodKey = QStringLiteral("test-prod-location-key-000000000");
    QString nonProdKey = QStringLiteral("test-nonprod-location-key-000000");
    QString geocoding;
    QString mapsKey = QStringLiteral("test-maps-key-0000000000000000000000000");
    /// The publish/subscribe service's origin; left out of the file when empty.
    QString pubSub;

    /// Every member at `usOrigin`, the EU ones at `euOrigin`.
    static HostsOrigins of(const QString& usOrigin, const QString& euOrigin);
};

/// Points the application at local servers: writes a hosts file that maps every member-API environment
/// and region (and the location-batch and portal hosts) to the given origins, sets
/// QUILLORANE_HOSTS_FILE to it and reloads ql::HostsConfig. The previous setting comes back (and is
/// reloaded) when the object goes.
class ScopedHostsFile {
public:
    explicit ScopedHostsFile(const HostsOrigins& origins);
    /// A hosts file of exactly these bytes.
    explicit ScopedHostsFile(const QByteArray& json);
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
    /// Every member of the hosts file: memberApi (each environment), memberApiEu, locationBatch and
    /// portal (dev3, qa1 and prod at the US origin, eu at the EU one), locationBatchKeys, geocoding (at the
    /// US origin), webMapSearch and connectionProbe ("<portal US>/connection-probe").
    static QByteArray json(const HostsOrigins& origins);
    /// Writes json(HostsOrigins::of(usOrigin, euOrigin)) (with `pubSub` when given) to a file; false when it
    /// cannot be written.
    static bool write(const QString& path, const QString& usOrigin, const QString& euOrigin, const QString& pubSub = {});

private:
    void install(const QByteArray& json);
    void restore();

    QTemporaryDir m_dir;
    QString m_path;
    bool m_hadPrevious = false;
    QByteArray m_previous;
};

} // namespace ql::test
