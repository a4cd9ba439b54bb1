// Feeds arbitrary files to the hosts file reader. Reading either gives a configuration or fails with
// ql::FormatException; a configuration's member-API entries are acceptable origins, and every value it
// holds can be walked, copied and written back. Anything else, or a crash, is a finding.

#include "fuzz_support.h"

#include "kernel/errors.h"
#include "kernel/hosts_config.h"
#include "kernel/json/json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

using ql::fuzz::finding;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ql::fuzz::installAddressSpaceLimit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<ql::HostsConfig> config;
    try {
        config = ql::HostsConfig::fromJson(file);
    } catch (const ql::FormatException&) {
        return 0;
    }
    const nlohmann::ordered_json copy = config->raw();
    if (ql::json::dump(copy).isEmpty())
        finding("a configuration wrote back as nothing");
    if (const auto api = copy.find("memberApi"); api != copy.end()) {
        for (const auto& [environment, regions] : api->items()) {
            for (const auto& [region, origin] : regions.items()) {
                const QString host = config->memberApiHost(QString::fromStdString(environment), QString::fromStdString(region));
                if (!ql::HostsConfig::isAcceptableOrigin(host))
                    finding("a member-API entry that is no acceptable origin was read");
            }
        }
    }
    (void)config->text({QStringLiteral("locationBatch"), QStringLiteral("qa1"), QStringLiteral("us")});
    return 0;
}
