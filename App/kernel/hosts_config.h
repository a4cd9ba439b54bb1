#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace ql {

/// Server hosts and service keys. They are configuration, never code: the bundled file holds
/// placeholder hosts; the file named by QUILLORANE_HOSTS_FILE replaces it (tests and local demos
/// point it at loopback servers). A host must use https unless it is a loopback address.
///
/// Shape (every member optional; see docs/decisions.md):
///     {"memberApi": {"<dev3|qa1|stage|prod>": {"us": origin, "eu": origin}},
///      "memberApiEu": origin,
///      "locationBatch": {"dev3": origin, "qa1": origin, "prod": origin, "eu": origin},
///      "portal": {"dev3": origin, "qa1": origin, "prod": origin, "eu": origin},
///      "locationBatchKeys": {"prod": key, "nonProd": key},
///      "webMapSearch": address of the public map search (opened with "?q=<lat>,<lon>"),
///      "geocoding": {"origin": origin, "key": key of 39 letters, digits, '-' or '_'},
///      "connectionProbe": a public web page that answers 200 (the support page's connection test),
///      "pubSub": origin of the chat's publish/subscribe service}
class HostsConfig {
public:
    /// The length of every service key.
    static constexpr qsizetype kServiceKeyLength = 32;
    /// The length of the geocoding service's key.
    static constexpr qsizetype kMapsKeyLength = 39;

    /// The process-wide configuration, loaded at its first use.
    static const HostsConfig& instance();

    /// Reads the configuration anew from the environment (tests that change QUILLORANE_HOSTS_FILE).
    static void reload();

    /// Parses a configuration; throws ql::FormatException when it is not a JSON object (also when nested too
    /// deeply), an address is not acceptable or a member-API entry is not an origin.
    static HostsConfig fromJson(const QByteArray& json);

    /// The member-API origin ("https://host[:port]") of an environment and a region; empty when unknown.
    QString memberApiHost(const QString& environment, const QString& region) const;

    /// A text value at a path of object members ("locationBatch", "qa1", "us"); empty when absent.
    QString text(const QStringList& path) const;

    const nlohmann::ordered_json& raw() const { return m_root; }

    /// True for an address this configuration may name: https, or http on a loopback host.
    static bool isAcceptableHost(const QString& address);
    /// True for an acceptable address that is an origin: scheme, host and optional port only (a lone
    /// "/" after them is allowed; no user, path, query or fragment).
    static bool isAcceptableOrigin(const QString& address);

private:
    nlohmann::ordered_json m_root = nlohmann::ordered_json::object();
};

} // namespace ql
