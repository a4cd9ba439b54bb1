#pragma once

// Travel against the kit's fake member API on 127.0.0.1: a session over real boxes in a temporary
// home (tests/session/session_fixture.h) whose member API is the fake server, the app's route table in
// a router of the test's own, the run's fake clock, and a recording URL opener and launcher.

#include "../rest_api/account_fixtures.h"
#include "../session/session_fixture.h"
#include "kit/fake_api_server.h"
#include "ql_ui_toolkit/open_uri_handler.h"
#include "ql_ui_toolkit/url_launcher.h"
#include "router/route_table.h"
#include "router/router_providers.h"

#include <QCoreApplication>
#include <QTimeZone>

namespace ql::test {

/// The URL opener of the test: keeps what it was asked to open.
class RecordingOpener final : public ui::BaseOpenUriHandler {
public:
    void open(const QString& title, const QString& url) override { opened.append({title, url}); }
    QList<std::pair<QString, QString>> opened;
};

/// The launcher of the test: keeps the addresses; answers `canLaunch`.
class RecordingLauncher final : public ui::UrlLauncher {
public:
    bool launch(const QUrl& url) override
    {
        launched.append(url);
        return canLaunch;
    }
    QList<QUrl> launched;
    bool canLaunch = true;
};

inline QByteArray travelListJson(const QByteArray& items = {})
{
    return R"({"status":200,"message":"OK","code":0,"data":[)" + items + "]}";
}

/// An itinerary's JSON from `start` to `end` (ISO texts) to Paris.
inline QByteArray itineraryJson(const QByteArray& pnr, const QByteArray& start, const QByteArray& end)
{
    return R"({"pnrLocator":")" + pnr + R"(","fromLocation":{"dateTime":")" + start
           + R"(","country":"US","countryName":"United States","city":"Boston","state":"MA","longitude":0,"latitude":0},)"
             R"("toLocation":{"dateTime":")"
           + end
           + R"(","country":"FR","countryName":"France","city":"Paris","longitude":0,"latitude":0},)"
             R"("itineraryStartDate":")"
           + start
           + R"(","itineraryStartTimezone":"America/New_York",)"
             R"("itineraryEndDate":")"
           + end + R"(","itineraryEndTimezone":"Europe/Paris"})";
}

/// A flight's JSON from London to Paris.
inline QByteArray flightJson(const QByteArray& from, const QByteArray& to)
{
    return R"({"type":"Air","supplierCode":"UA","supplierName":"United Airlines","airRailNumber":"123",)"
           R"("fromLocation":{"dateTime":")"
           + from
           + R"(","timezone":"Europe/London","country":"GB","countryName":"United Kingdom","city":"London",)"
             R"("locationName":"Heathrow","iataCode":"LHR","longitude":0,"latitude":0},)"
             R"("toLocation":{"dateTime":")"
           + to
           + R"(","timezone":"Europe/Paris","country":"FR","countryName":"France","city":"Paris",)"
             R"("locationName":"Charles de Gaulle","iataCode":"CDG","longitude":0,"latitude":0}})";
}

/// Frankfurt to Amsterdam (a transit stop), Amsterdam to London, a hotel in London, on 20 March 2025.
inline QByteArray tripSegmentsJson()
{
    return R"({"type":"Air","supplierCode":"LH","supplierName":"Lufthansa","airRailNumber":"992",)"
           R"("fromLocation":{"dateTime":"2025-03-20T07:05:00Z","timezone":"Europe/Berlin","country":"DE","countryName":"Germany","city":"Frankfurt","locationName":"Frankfurt Airport","iataCode":"FRA","longitude":0,"latitude":0},)"
           R"("toLocation":{"dateTime":"2025-03-20T08:20:00Z","timezone":"Europe/Amsterdam","country":"NL","countryName":"Netherlands","city":"Amsterdam","locationName":"Schiphol","iataCode":"AMS","longitude":0,"latitude":0,"isTransit":true}},)"
           R"({"type":"Air","supplierCode":"KL","supplierName":"KLM","airRailNumber":"1007",)"
           R"("fromLocation":{"dateTime":"2025-03-20T10:55:00Z","timezone":"Europe/Amsterdam","country":"NL","countryName":"Netherlands","city":"Amsterdam","locationName":"Schiphol","iataCode":"AMS","longitude":0,"latitude":0},)"
           R"("toLocation":{"dateTime":"2025-03-20T11:15:00Z","timezone":"Europe/London","country":"GB","countryName":"United Kingdom","city":"London","locationName":"Heathrow","iataCode":"LHR","longitude":0,"latitude":0}},)"
           R"({"type":"Hotel","supplierName":"Harbour View Hotel","carHotelExtraInfo":{"telephoneNo":"+442071234567","confirmationNo":"HV-55821","rateInfo":"189.00","currencyCode":"GBP","noOfNights":2},)"
           R"("fromLocation":{"dateTime":"2025-03-20T15:00:00Z","timezone":"Europe/London","country":"GB","countryName":"United Kingdom","city":"London","streetAddress":"12 Riverside Walk","postalCode":"SE1 9PX","longitude":0,"latitude":0},)"
           R"("toLocation":{"dateTime":"2025-03-22T10:00:00Z","timezone":"Europe/London","country":"GB","countryName":"United Kingdom","city":"London","streetAddress":"12 Riverside Walk","postalCode":"SE1 9PX","longitude":0,"latitude":0}})";
}

inline QByteArray segmentsJson(const QByteArray& items = {})
{
    return R"({"status":200,"message":"OK","code":0,"data":[)" + items + "]}";
}

struct TravelWorld {
    TravelWorld()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Quillorane"));
        QCoreApplication::setApplicationName(QStringLiteral("Quillorane"));
        if (server.start() == 0)
            qFatal("fake server");
        home = std::make_unique<SessionHome>(server.origin(), server.origin());
        router = std::make_shared<router::AppRouter>(router::appRoutes());
        run = home->newRun(nlohmann::ordered_json::object(), {router::appRouterProvider.overrideWithValue(router),
                                                              router::openUriProvider.overrideWithValue(opener)});
        session = run->start();
        // 15 March 2025, 09:30 in Berlin, whatever the zone of the run.
        run->clock.setNow(QDateTime(QDate(2025, 3, 15), QTime(9, 30), QTimeZone("Europe/Berlin")).toLocalTime());
        ui::UrlLauncher::setInstance(&launcher);
    }

    ~TravelWorld()
    {
        ui::UrlLauncher::setInstance(nullptr);
        session.reset();
        run.reset();
    }

    ProviderContainer& container() { return *run->container; }

    /// Signs an account in (the current account of the session).
    void signIn(const QString& id = QStringLiteral("acc-1"))
    {
        ql::test::run(run->cache()->saveAuthorization(ql::test::signIn(id, "7", id), rest::QLRegion::us));
        ql::test::run(session->setActiveAccount(run->cache()->currentAccount()));
    }

    void travelSwitch(bool on)
    {
        rest::QLOrganizationSettingsDto settings;
        settings.organizationId = 7;
        settings.organizationName = QStringLiteral("Harbour Trust");
        settings.enableWayfenda = on;
        ql::test::run(session->setOrgSettings(settings));
    }

    /// Requests to a path (as decoded), in order.
    QList<RecordedRequest> requestsTo(const QString& path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : server.requests())
            if (request.path == path)
                found.append(request);
        return found;
    }

    FakeApiServer server;
    std::unique_ptr<SessionHome> home;
    std::shared_ptr<router::AppRouter> router;
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    RecordingLauncher launcher;
    std::unique_ptr<SessionRun> run;
    std::shared_ptr<session::SessionManager> session;
};

} // namespace ql::test
