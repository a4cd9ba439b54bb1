/*
 * Loads, checks and serves the table of server addresses and keys. instance() loads the file at
 * first use and reload() replaces the result; both go through loadConfigFile, which hands the
 * bytes to fromJson. There the text is parsed with a depth limit, every text holding "://" is
 * checked wherever it stands, and then the known members must meet rules of their own; the first
 * violation throws. Lookups walk the accepted tree and answer with an empty text where nothing
 * fits.
 */
#include "kernel/hosts_config.h"

#include "kernel/errors.h"
#include "kernel/json/bounded_parse.h"

#include <QFile>
#include <QHostAddress>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <string>

namespace ql {
namespace {

// A geocoding key: 39 letters, digits, '-' or '_'.
bool isGeocodingKey(const std::string& key)
{
    // The size counts UTF-8 bytes, but any byte outside ASCII fails the character test, so 39
    // bytes here are also 39 characters.
    return key.size() == 39 && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
           });
}

std::unique_ptr<HostsConfig>& current()
{
    // Null until the first successful load. A reload destroys the previous object, so a reference
    // obtained from instance() must not be kept across one.
    static std::unique_ptr<HostsConfig> config;
    return config;
}

QString configFileName()
{
    // A variable that is set but empty counts as unset. The ":/" prefix makes the default a Qt
    // resource inside the program, not a file on disk.
    const QString override = qEnvironmentVariable("QUILLORANE_HOSTS_FILE");
    return override.isEmpty() ? QStringLiteral(":/config/hosts.json") : override;
}

// The hosts file, read and checked; every failure names the file and what is wrong with it.
HostsConfig loadConfigFile()
{
    const QString name = configFileName();
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception("Cannot open the hosts file " + name.toStdString() + ": " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty())
        throw FormatException("The hosts file " + name.toStdString() + " cannot be used: it is empty");
    // fromJson knows only the bytes, so the file's name is added to its message here.
    try {
        return HostsConfig::fromJson(bytes);
    } catch (const FormatException& error) {
        throw FormatException("The hosts file " + name.toStdString() + " cannot be used: " + error.what());
    }
}

// Every text that looks like an address must be acceptable.
void checkAddresses(const nlohmann::ordered_json& node)
{
    // Iterating an object yields its values, so member names are not checked. The recursion is
    // bounded because the tree comes from parseBounded, which refuses nesting deeper than
    // kMaxDepth.
    if (node.is_object() || node.is_array()) {
        for (const auto& child : node)
            checkAddresses(child);
    } else if (node.is_string()) {
        const auto value = QString::fromStdString(node.get<std::string>());
        if (value.contains(QLatin1String("://")) && !HostsConfig::isAcceptableHost(value))
            throw FormatException("Host not allowed (https, or http on loopback only): " + value.toStdString());
    }
}

} // namespace

const HostsConfig& HostsConfig::instance()
{
    auto& config = current();
    // A load that throws leaves the pointer null, so the next call tries again.
    if (!config)
        config = std::make_unique<HostsConfig>(loadConfigFile());
    return *config;
}

void HostsConfig::reload()
{
    // The new configuration is complete before it is assigned; if loading throws, the old one
    // stays in use.
    current() = std::make_unique<HostsConfig>(loadConfigFile());
}

HostsConfig HostsConfig::fromJson(const QByteArray& json)
{
    json::BoundedParse parsed = json::parseBounded(json.constBegin(), json.constEnd());
    if (!parsed.value)
        throw FormatException("The hosts file is not readable JSON: " + parsed.error);
    if (!parsed.value->is_object())
        throw FormatException("The hosts file is not a JSON object");
    nlohmann::ordered_json root = *std::move(parsed.value);
    // Runs over the whole tree first, so an address under a member that no rule below names is
    // checked too.
    checkAddresses(root);
    // Member-API hosts carry the member's token: each must be a full, acceptable origin.
    if (const auto api = root.find("memberApi"); api != root.end()) {
        if (!api->is_object())
            throw FormatException("memberApi is not an object");
        for (const auto& [environment, regions] : api->items()) {
            if (!regions.is_object())
                throw FormatException("memberApi." + environment + " is not an object");
            // A bare "api.example" slips through checkAddresses for lack of "://", but is refused
            // here because it has no https or http scheme.
            for (const auto& [region, host] : regions.items()) {
                if (!host.is_string() || !isAcceptableOrigin(QString::fromStdString(host.get<std::string>())))
                    throw FormatException("memberApi." + environment + "." + region + " is not an acceptable origin");
            }
        }
    }
    // The address builder's hosts: each a full, acceptable origin when present.
    if (const auto eu = root.find("memberApiEu"); eu != root.end()) {
        if (!eu->is_string() || !isAcceptableHost(QString::fromStdString(eu->get<std::string>())))
            throw FormatException("memberApiEu is not an acceptable host");
    }
    for (const char* service : {"locationBatch", "portal"}) {
        const auto hosts = root.find(service);
        if (hosts == root.end())
            continue;
        if (!hosts->is_object())
            throw FormatException(std::string(service) + " is not an object");
        for (const auto& [name, host] : hosts->items()) {
            if (!host.is_string() || !isAcceptableHost(QString::fromStdString(host.get<std::string>())))
                throw FormatException(std::string(service) + "." + name + " is not an acceptable host");
        }
    }
    // Pages opened in the browser: the public map search and the legal pages.
    for (const char* page : {"webMapSearch", "termsOfUse", "privacyPolicy"}) {
        const auto address = root.find(page);
        if (address != root.end()
            && (!address->is_string() || !isAcceptableHost(QString::fromStdString(address->get<std::string>()))))
            throw FormatException(std::string(page) + " is not an acceptable address");
    }
    // The publish/subscribe service of chat: keys and tokens travel in its request addresses.
    if (const auto pubSub = root.find("pubSub"); pubSub != root.end()) {
        if (!pubSub->is_string() || !isAcceptableOrigin(QString::fromStdString(pubSub->get<std::string>())))
            throw FormatException("pubSub is not an acceptable origin");
    }
    // The support page's connection test fetches this page.
    if (const auto probe = root.find("connectionProbe"); probe != root.end()) {
        if (!probe->is_string() || !isAcceptableHost(QString::fromStdString(probe->get<std::string>())))
            throw FormatException("connectionProbe is not an acceptable address");
    }
    // Service keys are 32 characters; a mistyped key would only show as refused reports.
    if (const auto keys = root.find("locationBatchKeys"); keys != root.end()) {
        if (!keys->is_object())
            throw FormatException("locationBatchKeys is not an object");
        for (const auto& [name, key] : keys->items()) {
            // Only the length is tested, in UTF-16 units; which characters the key holds is left
            // open.
            if (!key.is_string() || QString::fromStdString(key.get<std::string>()).size() != kServiceKeyLength)
                throw FormatException("locationBatchKeys." + name + " is not a key of 32 characters");
        }
    }
    // The geocoding service: an origin and its key (which travels in the request's address).
    if (const auto geocoding = root.find("geocoding"); geocoding != root.end()) {
        if (!geocoding->is_object())
            throw FormatException("geocoding is not an object");
        // The geocoding member may be absent, but once present it needs both its origin and its
        // key.
        const auto origin = geocoding->find("origin");
        if (origin == geocoding->end() || !origin->is_string()
            || !isAcceptableOrigin(QString::fromStdString(origin->get<std::string>())))
            throw FormatException("geocoding.origin is not an acceptable origin");
        const auto key = geocoding->find("key");
        if (key == geocoding->end() || !key->is_string() || !isGeocodingKey(key->get<std::string>()))
            throw FormatException("geocoding.key is not a key of 39 letters, digits, '-' or '_'");
    }
    // Built only after all checks have passed, so no caller receives a partly checked
    // configuration.
    HostsConfig config;
    config.m_root = std::move(root);
    return config;
}

QString HostsConfig::memberApiHost(const QString& environment, const QString& region) const
{
    return text({QStringLiteral("memberApi"), environment, region});
}

QString HostsConfig::text(const QStringList& path) const
{
    // Follows the path by pointer, copying nothing until the final text. For memberApi, prod, eu
    // it steps from the root through two objects to the string under "eu".
    const nlohmann::ordered_json* node = &m_root;
    for (const auto& key : path) {
        // A path that runs on past a text, such as pubSub followed by another key, ends here with
        // an empty answer.
        if (!node->is_object())
            return {};
        const auto it = node->find(key.toStdString());
        if (it == node->end())
            return {};
        node = &*it;
    }
    // A path that stops at an object gives an empty text, as does an empty path, which stays at
    // the root.
    return node->is_string() ? QString::fromStdString(node->get<std::string>()) : QString();
}

bool HostsConfig::isAcceptableHost(const QString& address)
{
    // Strict mode refuses a malformed address where the tolerant default would try to repair it.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    // QHostAddress reads numeric addresses only and resolves no names, so "localhost" needs its
    // own test.
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

bool HostsConfig::isAcceptableOrigin(const QString& address)
{
    if (!isAcceptableHost(address) || address.contains(u'@'))
        return false;
    const QUrl url(address, QUrl::StrictMode);
    const QString path = url.path();
    return url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment() && (path.isEmpty() || path == QLatin1String("/"));
}

} // namespace ql
