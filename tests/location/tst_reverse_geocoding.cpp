// Reverse geocoding against a fake geocoding service on 127.0.0.1: the exact request, the first result's
// components, no results, an error status, unreadable answers, the analytics events, and the key kept
// out of every log line.

#include "../app_shell/recording_recorder.h"
#include "kernel/errors.h"
#include "kit/capture_sink.h"
#include "kit/fake_api_server.h"
#include "kit/scoped_hosts_file.h"
#include "kit/task_outcome.h"
#include "ql_logging/log.h"
#include "ql_maps/location_utils.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::maps::LocationUtils;
using ql::maps::QLLocation;
using ql::test::FakeApiServer;
using ql::test::Reply;
using ql::test::run;

namespace {

// The first result lists two "locality" components, to show which one is taken, and has no postal
// code. The second result holds nothing but a postal code, so code that merged results or read the
// wrong one would show up as a filled postal code. One component has both "sublocality_level_1"
// and "sublocality" among its types, and several lack a "short_name", which must not matter.
const QByteArray kTwoResults =
    "{\"results\":[{\"address_components\":["
    "{\"long_name\":\"Torino\",\"short_name\":\"TO\",\"types\":[\"locality\",\"political\"]},"
    "{\"long_name\":\"Second\",\"types\":[\"locality\"]},"
    "{\"long_name\":\"Centro\",\"types\":[\"neighborhood\"]},"
    "{\"long_name\":\"Circoscrizione 1\",\"types\":[\"sublocality_level_1\",\"sublocality\"]},"
    "{\"long_name\":\"Piemonte\",\"types\":[\"administrative_area_level_1\"]},"
    "{\"long_name\":\"Citta Metropolitana di Torino\",\"types\":[\"administrative_area_level_2\"]},"
    "{\"long_name\":\"Italy\",\"types\":[\"country\",\"political\"]}]},"
    "{\"address_components\":[{\"long_name\":\"10121\",\"types\":[\"postal_code\"]}]}],\"status\":\"OK\"}";

} // namespace

// The sink and the recorder live as long as the test object, because logging and analytics are set
// up once for the process. The server and the hosts file are made anew for each test.
class TestReverseGeocoding : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();
    std::shared_ptr<ql::test::RecordingRecorder> m_recorder = std::make_shared<ql::test::RecordingRecorder>();
    std::unique_ptr<FakeApiServer> m_server;
    std::unique_ptr<ql::test::ScopedHostsFile> m_hosts;
    // The same key is expected in the request's query and must be absent from log lines and
    // failure texts.
    const QString m_key = ql::test::HostsOrigins {}.mapsKey;

private slots:
    // Runs once, before the first init(). Later tests keep using these same two objects, so init()
    // empties them instead of registering new ones.
    void initTestCase()
    {
        ql::QLLogger::initialize({m_sink});
        ql::QLAnalytics::initialize({m_recorder});
    }

    // The order matters: the server has to be listening before the hosts file is built from it,
    // and LocationUtils is initialized once that file exists. The sink and the recorder are
    // cleared last, so nothing logged or recorded during set-up counts in a test.
    void init()
    {
        m_server = std::make_unique<FakeApiServer>();
        QVERIFY(m_server->start() != 0);
        m_hosts = std::make_unique<ql::test::ScopedHostsFile>(*m_server);
        LocationUtils::initialize();
        m_sink->clear();
        m_recorder->calls.clear();
    }

    void cleanup()
    {
        // Whatever happened, the key never reached a log line.
        QVERIFY(!m_sink->all().contains(m_key));
        // The hosts file was built from the server, so it goes first.
        m_hosts.reset();
        m_server.reset();
    }

    void firstResultsComponents()
    {
        m_server->on("GET", "/maps/api/geocode/json", Reply::json(200, kTwoResults));
        const auto location = run(LocationUtils::reverseGeocodePosition(45, 7.5));
        QCOMPARE(m_server->requests().size(), 1);
        const auto& request = m_server->requests().first();
        // The target is compared as sent, before decoding: 45 is written as 45.0 and the comma
        // between the coordinates as %2C.
        QCOMPARE(request.rawTarget, "/maps/api/geocode/json?latlng=45.0%2C7.5&key=" + m_key.toUtf8());
        // The geocoding service is not the app's own API, so no session or client headers may go
        // along.
        QVERIFY(!request.hasHeader("Authorization") && !request.hasHeader("Client-Id") && !request.hasHeader("Cookie"));
        QVERIFY(location);
        QLLocation expected;
        expected.locality = u"Torino"_s; // the first "locality" wins
        expected.neighborhood = u"Centro"_s;
        expected.sublocalityLevel1 = u"Circoscrizione 1"_s;
        expected.administrativeAreaLevel1 = u"Piemonte"_s;
        expected.administrativeAreaLevel2 = u"Citta Metropolitana di Torino"_s;
        expected.country = u"Italy"_s; // no "postal_code" in the first result: absent
        QCOMPARE(*location, expected);
        QVERIFY(location->toString().contains(u"postalCode: null"_s));
        // ReverseGeocodingNoPlacemark is recorded even for a good answer, and it comes first. The
        // timing event follows only when there are results; the tests below see the first event
        // alone.
        QCOMPARE(m_recorder->calls.size(), 2);
        QCOMPARE(m_recorder->calls.first(), u"event ReverseGeocodingNoPlacemark"_s);
        // Only the start of the event is compared in full, since the measured time differs from
        // run to run.
        QVERIFY2(m_recorder->calls.last().startsWith(u"event TimeForReverseGeocodingResponse"_s),
                 qPrintable(m_recorder->calls.last()));
        QVERIFY2(m_recorder->calls.last().contains(u"Number of results"_s), qPrintable(m_recorder->calls.last()));
        QVERIFY(m_sink->lines().contains(u"Reverse geocoding does not match placemark to maps api, placemarks are empty"_s));
    }

    // Answers that give none, with the error line they log.
    void noPlace_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("line");
        // The log line joins the coordinates with a plain comma, unlike the encoded form in the
        // request.
        QTest::newRow("empty results") << Reply::json(200, "{\"results\":[],\"status\":\"ZERO_RESULTS\"}")
                                       << u"Geocoding returned no results; LatLng: 45.0,7.5"_s;
        // A missing "results" member is treated like an empty list, not as an unreadable answer.
        QTest::newRow("no results member") << Reply::json(200, "{\"status\":\"ZERO_RESULTS\"}")
                                           << u"Geocoding returned no results; LatLng: 45.0,7.5"_s;
        // The logged error is the HTTP reason, "Forbidden"; the message in the body does not
        // appear in the expected line.
        QTest::newRow("403 Forbidden") << Reply::json(403, "{\"error_message\":\"The provided API key is invalid.\"}")
                                       << u"Geocoding status is not OK; Status 403; Error: Forbidden"_s;
    }

    void noPlace()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, line);
        m_server->on("GET", "/maps/api/geocode/json", reply);
        // Finding no place is an ordinary outcome: the task completes with an empty optional and
        // does not throw.
        QCOMPARE(run(LocationUtils::reverseGeocodePosition(45, 7.5)), std::optional<QLLocation>());
        QVERIFY2(m_sink->linesAt(ql::LogLevel::Error).contains(line), qPrintable(m_sink->all()));
        QCOMPARE(m_recorder->calls, QStringList {u"event ReverseGeocodingNoPlacemark"_s});
    }

    // Answers the caller gets as a failure.
    void failures_data()
    {
        QTest::addColumn<ql::test::Action>("action");
        QTest::newRow("not JSON") << ql::test::Action(Reply(200, "<html>", {{"Content-Type", "text/html"}}));
        QTest::newRow("JSON but not an object") << ql::test::Action(Reply::json(200, "[]"));
        // The body is valid JSON with one result, but its components are an object where a list is
        // needed, so the failure arises while the result is being read.
        QTest::newRow("components not a list")
            << ql::test::Action(Reply::json(200, "{\"results\":[{\"address_components\":{}}]}"));
        QTest::newRow("connection closed") << ql::test::Action::close();
    }

    void failures()
    {
        QFETCH(ql::test::Action, action);
        m_server->on("GET", "/maps/api/geocode/json", action);
        // The outcome object keeps the failure for inspection, so the test can check both that the
        // task ended and what it failed with.
        const auto outcome = ql::test::runToEnd(LocationUtils::reverseGeocodePosition(45, 7.5));
        QVERIFY(outcome->done);
        QVERIFY(outcome->failure);
        // The key is part of the request URL, so a failure text that quoted the URL would carry it
        // to the caller.
        QVERIFY(!outcome->failureText().contains(m_key));
        QCOMPARE(m_recorder->calls, QStringList {u"event ReverseGeocodingNoPlacemark"_s});
    }

    void keyIsRegisteredWithTheRedactor()
    {
        // The key sits in a URL here, the form in which a logged request would show it.
        QVERIFY(!ql::Log::redact(u"GET /maps/api/geocode/json?key="_s + m_key).contains(m_key));
    }
};

#include "tst_reverse_geocoding.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestReverseGeocoding)
