// Reading and writing the member API's records against nlohmann's plain parse of the same bytes.

#include "bench_timer.h"
#include "ql_rest_api/models/responses/ql_incident_detail_dto.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QString>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using ql::json::Json;

Json fixture(const char* name)
{
    // The fixtures of the tests, found next to this source.
    const QString path = QString::fromUtf8(__FILE__).section(u'/', 0, -3) + QStringLiteral("/tests/fixtures/rest_api/")
        + QString::fromUtf8(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return ql::json::parse(file.readAll());
}

std::vector<std::string> settingsTrees(int count)
{
    const Json tree = fixture("organization_settings_full.json");
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        Json copy = tree;
        copy["organizationId"] = 1000 + i;
        copy["organizationName"] = "Organisation " + std::to_string(i);
        out.push_back(copy.dump());
    }
    return out;
}

std::vector<std::string> incidents(int count, int messages)
{
    const Json incident = fixture("incident_detail.json");
    const Json message = incident["messages"][0];
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        Json copy = incident;
        copy["id"] = 5000 + i;
        copy["messages"] = Json::array();
        for (int m = 0; m < messages; ++m) {
            Json each = message;
            each["id"] = "m-" + std::to_string(i) + "-" + std::to_string(m);
            copy["messages"].push_back(each);
        }
        out.push_back(copy.dump());
    }
    return out;
}

template <typename Record>
void compare(const char* label, const std::vector<std::string>& texts)
{
    const int n = int(texts.size());
    std::size_t sink = 0;
    std::printf("%s (%d documents, %zu KiB)\n", label, n, [&] {
        std::size_t bytes = 0;
        for (const auto& t : texts)
            bytes += t.size();
        return bytes / 1024;
    }());
    const double parse = ql::bench::measure("  nlohmann parse", n, [&](int i) { sink += Json::parse(texts[i]).size(); });
    const double read = ql::bench::measure("  parse + fromJson", n, [&](int i) {
        sink += qHash(Record::fromJson(Json::parse(texts[i])));
    });
    std::vector<Record> records;
    for (const auto& t : texts)
        records.push_back(Record::fromJson(Json::parse(t)));
    const double write = ql::bench::measure("  toJson + dump", n, [&](int i) { sink += records[i].toJson().dump().size(); });
    const double dumpOnly = ql::bench::measure("  nlohmann parse + dump", n, [&](int i) { sink += Json::parse(texts[i]).dump().size(); }) - parse;
    std::printf("  read / parse: %.2f   write / dump: %.2f   (%zu)\n", read / parse, write / dumpOnly, sink % 10);
}

} // namespace

int main()
{
    compare<ql::rest::QLOrganizationSettingsDto>("organisation settings trees", settingsTrees(1000));
    compare<ql::rest::QLIncidentDetailDto>("incident details with 20 messages", incidents(1000, 20));
    return 0;
}
