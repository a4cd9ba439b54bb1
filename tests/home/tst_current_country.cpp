// The country the emergency-location check asks for, through the program's lookup over the position
// facade: the position fake and the fake geocoding service on loopback.

#include "core/location/ql_location.h"
#include "kit/capture_sink.h"
#include "kit/fake_api_server.h"
#include "kit/scoped_hosts_file.h"
#include "kit/task_outcome.h"
#include "platform/geolocation/fake_geolocation.h"
#include "ql_logging/ql_logger.h"
#include "ui/mobile/home/home_page_state.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::platform::LocationPermission;

// The real lookup runs in each row; only the geolocation platform is replaced, and the geocoding
// request travels over HTTP to a server made for that row.
class TestCurrentCountry : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();

private slots:
    // One sink serves the whole class, so each row clears it before its lookup.
    void initTestCase() { ql::QLLogger::initialize({m_sink}); }
    void cleanupTestCase() { ql::QLLogger::resetForTesting(); }

    void theLookupAsksThePositionFacade_data()
    {
        QTest::addColumn<bool>("permitted");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("country"); // empty: none
        QTest::addColumn<int>("geocodings");
        QTest::addColumn<int>("warnings");
        const QByteArray italy = "{\"results\":[{\"address_components\":[{\"long_name\":\"Italy\",\"types\":[\"country\"]}]}]}";
        QTest::newRow("a position in Italy") << true << 200 << italy << u"Italy"_s << 1 << 0;
        // The server would answer Italy here too. No country and no request together show that the
        // lookup stops before the network when it has no position.
        QTest::newRow("no position") << false << 200 << italy << QString() << 0 << 0;
        QTest::newRow("a place without a country")
            << true << 200
            << QByteArray("{\"results\":[{\"address_components\":[{\"long_name\":\"Po\",\"types\":[\"natural_feature\"]}]}]}")
            << QString() << 1 << 0;
        QTest::newRow("geocoding answers 500") << true << 500 << QByteArray("{}") << QString() << 1 << 0;
        // Of the rows without a country only this one logs the warning: an unreadable answer is
        // reported, while a 500 is not reported with that text.
        QTest::newRow("geocoding answers no JSON") << true << 200 << QByteArray("<html>") << QString() << 1 << 1;
    }

    void theLookupAsksThePositionFacade()
    {
        QFETCH(bool, permitted);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, country);
        QFETCH(int, geocodings);
        QFETCH(int, warnings);
        ql::test::FakeApiServer server;
        QVERIFY(server.start() != 0);
        // Made after the server and so undone before it; it has to stay in scope until the lookup
        // has ended.
        ql::test::ScopedHostsFile hosts(server);
        server.on("GET", "/maps/api/geocode/json", ql::test::Reply::json(status, answer));
        auto geolocation = std::make_shared<ql::platform::FakeGeolocation>();
        // The position is set in every row, so the permission alone makes the difference in "no
        // position".
        geolocation->setPosition(45, 7.5);
        if (!permitted)
            geolocation->permission = LocationPermission::deniedForever;
        ql::ProviderContainer container(std::vector<ql::Override> {
            ql::platform::geolocationPlatformProvider.overrideWithValue(geolocation),
        });
        m_sink->clear();

        const auto lookup = container.read(ql::home::currentCountryLookupProvider);
        const std::optional<QString> found = ql::test::run(lookup->countryName());

        // value_or turns a missing country into an empty text, so this line alone would accept an
        // empty string. The next one requires nullopt whenever the column is empty, and a value
        // for Italy.
        QCOMPARE(found.value_or(QString()), country);
        QCOMPARE(found.has_value(), !country.isEmpty());
        QCOMPARE(int(server.requests().size()), geocodings);
        QCOMPARE(m_sink->count(u"Could not find the country of the current position"_s), warnings);
    }
};

#include "tst_current_country.moc"

} // namespace QL_FILE_SCOPE

// No window is needed, only the event loop of a core application.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestCurrentCountry)
