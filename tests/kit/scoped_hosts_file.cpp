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

ScopedHostsFile::ScopedHostsFile(const FakeApiServer& server) : ScopedHostsFile(server.origin(), server.origin())
{
}

ScopedHostsFile::ScopedHostsFile(const FakeApiServer& us, const FakeApiServer& eu)
    : ScopedHostsFile(us.origin(), eu.origin())
{
}

ScopedHostsFile::ScopedHostsFile(const QString& usOrigin, const QString& euOrigin)
    : m_path(m_dir.filePath(QStringLiteral("hosts.json")))
{
    if (!m_dir.isValid() || !write(m_path, usOrigin, euOrigin))
        throw std::runtime_error("ScopedHostsFile: cannot write " + m_path.toStdString());
    m_hadPrevious = qEnvironmentVariableIsSet(kVariable);
    m_previous = qgetenv(kVariable);
    qputenv(kVariable, m_path.toUtf8());
    try {
        HostsConfig::reload();
    } catch (...) {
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

bool ScopedHostsFile::write(const QString& path, const QString& usOrigin, const QString& euOrigin)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray json = memberApiJson(usOrigin, euOrigin);
    return file.write(json) == json.size() && file.flush();
}

} // namespace ql::test
