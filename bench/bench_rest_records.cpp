// Reading and writing the member API's records against nlohmann's plain parse and dump of the same bytes.

#include "ql_rest_api/models/responses/ql_incident_detail_dto.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using ql::json::Json;

// An unreadable fixture ends the program with status 1, so callers never go on with an empty
// document.
Json fixture(const char* name)
{
    // The fixtures of the tests, in the source tree (whatever the working folder).
    const QString path = QStringLiteral(QL_SOURCE_DIR "/tests/fixtures/rest_api/") + QString::fromUtf8(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return ql::json::parse(file.readAll());
}

// Each text is the whole fixture with its own id and name, so no two are equal: i = 2 gives
// organizationId 1002 and "Organisation 2".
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

// Builds each incident from the fixture, with its message list replaced by copies of the fixture's
// first message under ids of their own: incident 3's fifth message is "m-3-4".
std::vector<std::string> incidents(int count, int messages)
{
    const Json incident = fixture("incident_detail.json");
    // The fixture must hold at least one message: indexing a const document adds no missing
    // element.
    const Json message = incident["messages"][0];
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        Json copy = incident;
        copy["id"] = 5000 + i;
        // Dropping the fixture's own messages first leaves exactly `messages` in each incident.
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

// Takes a copy because it sorts. An even count averages the middle two: 3, 1, 2, 10 gives 2.5. The
// list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template<class Body>
double seconds(Body&& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reading against nlohmann's parse of the same bytes; writing (toJson + dump) against nlohmann's dump of the
// same documents already parsed, so each ratio divides two measured timings (no difference of timings).
template<typename Record>
void compare(const char* label, const std::vector<std::string>& texts, int rounds)
{
    const std::size_t n = texts.size();
    // Collects something from every result and is printed at the end, so the compiler cannot drop
    // the timed work as unused.
    std::size_t sink = 0;
    std::size_t bytes = 0;
    for (const auto& t : texts)
        bytes += t.size();
    std::vector<Json> documents;
    std::vector<Record> records;
    // Done before any timing, so the dump and write passes below start from ready objects and pay
    // for no parsing.
    for (const auto& t : texts) {
        documents.push_back(Json::parse(t));
        records.push_back(Record::fromJson(Json::parse(t)));
    }
    std::vector<double> parse, read, dump, write, readRatio, writeRatio;
    for (int round = 0; round < rounds; ++round) {
        const auto parseAll = [&] {
            return seconds([&] {
                for (const auto& t : texts)
                    sink += Json::parse(t).size();
            });
        };
        // Includes the same parse as parseAll, plus building the record and hashing it, so read /
        // parse shows the cost on top of a plain parse.
        const auto readAll = [&] {
            return seconds([&] {
                for (const auto& t : texts)
                    sink += qHash(Record::fromJson(Json::parse(t)));
            });
        };
        const auto dumpAll = [&] {
            return seconds([&] {
                for (const auto& d : documents)
                    sink += d.dump().size();
            });
        };
        const auto writeAll = [&] {
            return seconds([&] {
                for (const auto& r : records)
                    sink += r.toJson().dump().size();
            });
        };
        double p = 0, r = 0, d = 0, w = 0;
        // Every second round runs the four passes backwards, so a machine that warms up or slows
        // down during a round does not always favour the same side.
        if (round % 2 == 0) {
            p = parseAll();
            r = readAll();
            d = dumpAll();
            w = writeAll();
        } else {
            w = writeAll();
            d = dumpAll();
            r = readAll();
            p = parseAll();
        }
        parse.push_back(p);
        read.push_back(r);
        dump.push_back(d);
        write.push_back(w);
        // Divided within the round, where both timings met similar conditions. The median of these
        // ratios can therefore differ from the ratio of the two printed medians.
        readRatio.push_back(r / p);
        writeRatio.push_back(w / d);
    }
    // From seconds for all documents to microseconds for one: 0.05 s over 1,000 documents is 50
    // us.
    const auto us = [n](const std::vector<double>& v) { return median(v) * 1e6 / double(n); };
    std::printf("%s (%zu documents, %zu KiB; median of %d rounds)\n", label, n, bytes / 1024, rounds);
    std::printf("  nlohmann parse %9.1f us each   parse + fromJson %9.1f us each   read / parse  %.2fx (rounds %.2f-%.2f)\n",
                us(parse), us(read), median(readRatio), *std::min_element(readRatio.begin(), readRatio.end()),
                *std::max_element(readRatio.begin(), readRatio.end()));
    std::printf(
        "  nlohmann dump  %9.1f us each   toJson + dump    %9.1f us each   write / dump  %.2fx (rounds %.2f-%.2f)  (%zu)\n",
        us(dump), us(write), median(writeRatio), *std::min_element(writeRatio.begin(), writeRatio.end()),
        *std::max_element(writeRatio.begin(), writeRatio.end()), sink % 10);
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is no number, and max lifts that to 1, so the medians and ranges
    // have at least one round to work on.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    compare<ql::rest::QLOrganizationSettingsDto>("organisation settings trees", settingsTrees(1000), rounds);
    compare<ql::rest::QLIncidentDetailDto>("incident details with 20 messages", incidents(1000, 20), rounds);
    return 0;
}
