/*
 * Points the program at local servers by writing a JSON hosts file into a temporary folder, naming
 * it in an environment variable and having HostsConfig read it again. The constructors that take
 * servers or origins go through json() to the one that takes bytes, which calls install(). That
 * saves the old variable for restore(), run by the destructor or after a failed load. The variable
 * and the loaded configuration belong to the whole process, so nested objects must end in reverse
 * order.
 */
#include "kit/scoped_hosts_file.h"

#include "kernel/hosts_config.h"
#include "kit/fake_api_server.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace ql::test {
namespace {
constexpr const char* kVariable = "QUILLORANE_HOSTS_FILE";
}

ScopedHostsFile::ScopedHostsFile(const FakeApiServer& server) : ScopedHostsFile(server.origin(), server.origin()) {}

ScopedHostsFile::ScopedHostsFile(const FakeApiServer& us, const FakeApiServer& eu) : ScopedHostsFile(us.origin(), eu.origin()) {}

ScopedHostsFile::ScopedHostsFile(const QString& usOrigin, const QString& euOrigin)
    : ScopedHostsFile(HostsOrigins::of(usOrigin, euOrigin))
{
}

ScopedHostsFile::ScopedHostsFile(const HostsOrigins& origins) : ScopedHostsFile(json(origins)) {}

ScopedHostsFile::ScopedHostsFile(const QByteArray& json) : m_path(m_dir.filePath(QStringLiteral("hosts.json")))
{
    install(json);
}

void ScopedHostsFile::install(const QByteArray& json)
{
    QFile file(m_path);
    // The write is checked through to the flush before the environment is touched, so a throw here
    // leaves the earlier setting in place with nothing to undo.
    if (!m_dir.isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size()
        || !file.flush())
        throw std::runtime_error("ScopedHostsFile: cannot write " + m_path.toStdString());
    file.close();
    // qgetenv returns an empty array both for an unset variable and for one set to nothing; the
    // flag keeps the two apart so that restore() can unset it where it was unset.
    m_hadPrevious = qEnvironmentVariableIsSet(kVariable);
    m_previous = qgetenv(kVariable);
    qputenv(kVariable, m_path.toUtf8());
    try {
        HostsConfig::reload();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the variable has
        // to be put back here before the original exception goes on.
        restore();
        throw;
    }
}

ScopedHostsFile::~ScopedHostsFile()
{
    restore();
}

void ScopedHostsFile::restore()
{
    if (m_hadPrevious)
        qputenv(kVariable, m_previous);
    else
        qunsetenv(kVariable);
    // The destructor calls this, and an exception leaving a destructor ends the program, so a
    // standard exception from the reload becomes a warning.
    try {
        HostsConfig::reload();
    } catch (const std::exception& error) {
        qWarning("ScopedHostsFile: the previous hosts file does not load: %s", error.what());
    }
}

QByteArray ScopedHostsFile::memberApiJson(const QString& usOrigin, const QString& euOrigin)
{
    nlohmann::ordered_json environments = nlohmann::ordered_json::object();
    for (const char* environment : {"dev3", "qa1", "stage", "prod"})
        environments[environment] = {{"us", usOrigin.toStdString()}, {"eu", euOrigin.toStdString()}};
    const nlohmann::ordered_json root = {{"memberApi", environments}};
    return QByteArray::fromStdString(root.dump(2)) + '\n';
}

HostsOrigins HostsOrigins::of(const QString& usOrigin, const QString& euOrigin)
{
    // pubSub stays empty and the keys keep their defaults; json() therefore leaves out the pubSub
    // entry but writes the geocoding one, unless usOrigin is empty.
    HostsOrigins origins;
    origins.memberUs = origins.locationBatchUs = origins.portalUs = origins.geocoding = usOrigin;
    origins.memberEu = origins.locationBatchEu = origins.portalEu = euOrigin;
    return origins;
}

QByteArray ScopedHostsFile::json(const HostsOrigins& origins)
{
    auto root = nlohmann::ordered_json::parse(memberApiJson(origins.memberUs, origins.memberEu).toStdString());
    root["memberApiEu"] = origins.memberEu.toStdString();
    const auto byEnvironment = [](const QString& us, const QString& eu) {
        return nlohmann::ordered_json {
            {"dev3", us.toStdString()}, {"qa1", us.toStdString()}, {"prod", us.toStdString()}, {"eu", eu.toStdString()}};
    };
    root["locationBatch"] = byEnvironment(origins.locationBatchUs, origins.locationBatchEu);
    root["portal"] = byEnvironment(origins.portalUs, origins.portalEu);
    root["locationBatchKeys"] = {{"prod", origins.prodKey.toStdString()}, {"nonProd", origins.nonProdKey.toStdString()}};
    root["webMapSearch"] = (origins.portalUs + QStringLiteral("/maps/search")).toStdString();
    if (!origins.geocoding.isEmpty())
        root["geocoding"] = {{"origin", origins.geocoding.toStdString()}, {"key", origins.mapsKey.toStdString()}};
    root["termsOfUse"] = (origins.portalUs + QStringLiteral("/legal/terms")).toStdString();
    root["privacyPolicy"] = (origins.portalUs + QStringLiteral("/legal/privacy")).toStdString();
    root["connectionProbe"] = (origins.portalUs + QStringLiteral("/connection-probe")).toStdString();
    if (!origins.pubSub.isEmpty())
        root["pubSub"] = origins.pubSub.toStdString();
    return QByteArray::fromStdString(root.dump(2)) + '\n';
}

bool ScopedHostsFile::write(const QString& path, const QString& usOrigin, const QString& euOrigin, const QString& pubSub)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    HostsOrigins origins = HostsOrigins::of(usOrigin, euOrigin);
    origins.pubSub = pubSub;
    const QByteArray bytes = json(origins);
    return file.write(bytes) == bytes.size() && file.flush();
}

} // namespace ql::test
