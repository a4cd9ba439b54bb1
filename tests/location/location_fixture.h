#pragma once

// A signed-in session for the location services: the session fixture's run with a fake geolocation
// service, and organisation settings whose gates the test picks.

#include "../rest_api/account_fixtures.h"
#include "../session/session_fixture.h"
#include "kit/capture_sink.h"
#include "platform/geolocation/fake_geolocation.h"
#include "ql_logging/ql_logger.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"

namespace ql::test {

/// The application's names (they name the folder of the session's files) and the test's log sink.
inline void initLocationTestCase(const std::shared_ptr<CaptureSink>& sink)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quillorane"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillorane"));
    QLLogger::initialize({sink});
}

/// One test's session: a home, a run of it and the loaded session.
struct LocationSession {
    std::unique_ptr<SessionHome> home;
    std::unique_ptr<SessionRun> run;
    std::shared_ptr<session::SessionManager> session;

    /// A new run of the home (a plain one is made when none was set), with these managed values and
    /// overrides, and its session loaded.
    void startRun(nlohmann::ordered_json managed = nlohmann::ordered_json::object(), std::vector<Override> extra = {})
    {
        session.reset();
        run.reset();
        if (!home)
            home = std::make_unique<SessionHome>();
        run = home->newRun(std::move(managed), std::move(extra));
        session = run->start();
    }

    void reset()
    {
        session.reset();
        run.reset();
        home.reset();
    }
};

/// Organisation settings with the incident zone and automatic check-in enabled as given.
inline rest::QLOrganizationSettingsDto orgSettings(bool incidentZone, bool autoCheckIn, qint64 organizationId = 4711)
{
    rest::QLOrganizationSettingsDto settings;
    settings.organizationId = organizationId;
    settings.organizationName = QStringLiteral("Org");
    settings.enablePrivateIncidentZone = incidentZone;
    rest::QLAction action;
    action.name = autoCheckIn ? QStringLiteral("autoCheckIn") : QStringLiteral("checkIn");
    rest::QLCustomButton button;
    button.id = 1;
    button.actions = {action};
    rest::QLAccountSafetySettings account;
    account.customButtons = {button};
    rest::QLOrganizationSafetySettings safety;
    safety.accountSafetySettings = {account};
    settings.organizationSafetySetting = safety;
    return settings;
}

} // namespace ql::test
