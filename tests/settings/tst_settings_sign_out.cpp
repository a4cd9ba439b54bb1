// Sign-out from the account page against the fake member API, over a real session: the request with the
// account's token, the clean-up when nobody is left, the refusals while an SOS or a journey runs, and the
// account page following the session.

#include "settings_fixture.h"

#include "core/http_client/session_providers.h"
#include "core/location/location_switches.h"
#include "data/models/mappers/message_mapper.h"
#include "kit/patience.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/toast.h"
#include "ui/mobile/alert/message_list.h"
#include "ui/mobile/home/home_notifier.h"
#include "ui/mobile/safety/escortline_active.h"
#include "ui/mobile/safety/sos_active.h"
#include "ui/mobile/settings/account_page_state.h"
#include "ui/mobile/settings/account_sign_out.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;
using ql::settings::SignOutOutcome;
using ql::test::Reply;

namespace {

/// An escortline notifier whose journey runs.
class RunningJourney final : public safety::EscortlineActiveNotifier {
public:
    // The flag is set on construction, so the journey already runs when the provider first hands
    // the notifier out.
    RunningJourney() { m_running = true; }
};

/// An inbox holding one alert.
Override inboxWithOneAlert()
{
    // The alert goes through the JSON model and its mapper, and the list starts in the data state.
    // The tests then see from the message count whether a sign-out emptied the inbox (1 to 0) or
    // left it alone.
    return alerts::messageListProvider.overrideWith([](Ref& ref) {
        const auto alert = data::toEntity(data::MessageDetailModel::fromJson(
            {{"id", "41"}, {"title", "Road closed"}, {"body", "Use the north entrance."}, {"priority", false}, {"ittl", false}}));
        return std::make_shared<alerts::MessageList>(ref, alerts::MessageListValue::data({{alert}, false}));
    });
}

} // namespace

// The tests call signOutFromAccountPage() directly when they need its outcome, and use
// AccountPageState when the page's own view matters. Each test function builds its own
// SettingsWorld, so no session carries over between data rows. Toasts come from one shared
// instance and are gathered in m_toasts; m_loading holds the busy flags that the sign-out reports.
class TestSettingsSignOut : public QObject {
    Q_OBJECT

    QStringList m_toasts;
    // Kept so that cleanup() can cut exactly this connection. The toast instance outlives a test
    // function, and without the cut the next init() would make each toast count twice.
    QMetaObject::Connection m_toastConnection;
    QList<bool> m_loading;

    // Makes the callback that the sign-out reports its busy state to. Values are appended in
    // order, so a full run reads {true, false} and a refused one stays empty.
    std::function<void(bool)> recordLoading()
    {
        m_loading.clear();
        return [this](bool loading) { m_loading.append(loading); };
    }

    // Filters on method and path, so other requests of the session don't disturb the count.
    QList<test::RecordedRequest> logouts(const test::SettingsWorld& world) const
    {
        QList<test::RecordedRequest> found;
        for (const test::RecordedRequest& request : world.server.requests())
            if (request.method == "DELETE" && request.rawPath == "/api/v2/authorizations/logout")
                found.append(request);
        return found;
    }

private slots:
    void init()
    {
        m_toasts.clear();
        m_toastConnection = connect(&ui::Toast::instance(), &ui::Toast::showRequested, this,
                                    [this](const QString& text, const QColor&) { m_toasts.append(text); });
    }

    void cleanup() { disconnect(m_toastConnection); }

    void lastAccountLandsOnOrganisationCode_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("fails");
        QTest::newRow("signed out") << 200 << false;
        QTest::newRow("unauthorised reply counts as done") << 401 << false;
        // The session cleans up whatever the server said: nobody is left, so the clean-up runs too.
        QTest::newRow("server failure") << 500 << true;
    }

    void lastAccountLandsOnOrganisationCode()
    {
        QFETCH(int, status);
        QFETCH(bool, fails);
        test::SettingsWorld world({inboxWithOneAlert()});
        world.signIn({u"acc-1"_s});
        // The switches are turned on first, as the later check that their keys are gone would
        // prove little on storage that never held them.
        test::run(world.ref().notifier(location::autoCheckinEnabledProvider)->setEnabled(true));
        test::run(world.ref().notifier(location::incidentZoneEnabledProvider)->setEnabled(true));
        // The stack is made two routes deep, so that ending with just /companyCode shows that all
        // of it was replaced and not one page popped.
        test::run(world.router->go(u"/home"_s));
        test::run(world.router->push(u"/account"_s));
        const auto homeBefore = world.ref().notifier(home::homeNotifierProvider);
        QCOMPARE(world.ref().notifier(alerts::messageListProvider)->state().messages().size(), 1);
        // Read now, because nobody is signed in any more when the recorded header is checked.
        const QByteArray token = world.tokenOf(u"acc-1"_s);
        QVERIFY(!token.isEmpty());

        world.server.clear();
        m_toasts.clear(); // the sign-in's own
        world.server.on("DELETE", "/api/v2/authorizations/logout",
                        status == 200 ? Reply::json(200, R"({"individualAccountId":"acc-1"})")
                                      : Reply::json(status, R"({"error":{"code":1,"message":"no"}})"));
        const auto outcome = test::runToEnd(settings::signOutFromAccountPage(world.ref(), u"acc-1"_s, recordLoading()));
        // Ending and failing are separate: with status 500 the call ends and carries a failure,
        // yet the checks below are the same for all three rows.
        QVERIFY(outcome->done);
        QCOMPARE(bool(outcome->failure), fails);

        const auto deletes = logouts(world);
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(deletes.first().header("Authorization"), token);
        // The busy flag must come back to false after a failed request too.
        QCOMPARE(m_loading, (QList<bool> {true, false}));
        QVERIFY(!world.session->isLoggedIn());
        QCOMPARE(world.stack(), QStringList {u"/companyCode"_s});
        const auto storage = world.container().read(session::keyValueStorageProvider);
        // Asks for the key and not the value: a switch merely set to false could still leave its
        // key behind.
        QVERIFY(!storage->box()->containsKey(location::AutoCheckinEnabled::kKey));
        QVERIFY(!storage->box()->containsKey(location::IncidentZoneEnabled::kKey));
        QVERIFY(world.ref().notifier(alerts::messageListProvider)->state().messages().isEmpty());
        // A different notifier shows that the home state was built anew and not just kept.
        QVERIFY(world.ref().notifier(home::homeNotifierProvider) != homeBefore);
        // Both refusal texts contain the word running, so an empty filter means that neither was
        // shown.
        QVERIFY(m_toasts.filter(u"running"_s).isEmpty());
    }

    void oneOfTwoStaysWithTheOther()
    {
        test::SettingsWorld world({inboxWithOneAlert()});
        // The contact belongs to acc-1, the account that remains, so the name shown at the end can
        // be checked against it.
        world.contactJson = R"({"accountId":"acc-1","contactId":"c-1","firstName":"Ann","lastName":"Lee","status":"Active"})";
        world.signIn({u"acc-1"_s, u"acc-2"_s});
        test::run(world.router->go(u"/home"_s));
        test::run(world.router->push(u"/account"_s));
        settings::AccountPageState page(world.container());
        // The account signed in last is the current one, so acc-2 is signed out and acc-1 is left.
        QCOMPARE(world.session->currentAccount()->id().value_or(QString()), u"acc-2"_s);
        const QByteArray token = world.tokenOf(u"acc-2"_s);

        world.server.clear();
        world.server.on("DELETE", "/api/v2/authorizations/logout", Reply::json(200, R"({"individualAccountId":"acc-2"})"));
        page.signOut();
        // The test doesn't get a task to wait on, so it polls. The request is awaited first,
        // because loading() alone could be false before the work has begun.
        QL_TRY_VERIFY(!logouts(world).isEmpty());
        QL_TRY_VERIFY(!page.loading());

        QCOMPARE(logouts(world).first().header("Authorization"), token);
        QVERIFY(world.session->isLoggedIn());
        QCOMPARE(world.session->currentAccount()->id().value_or(QString()), u"acc-1"_s);
        // With an account left, the clean-up must not run: the stack is still two deep and the
        // inbox keeps its alert.
        QCOMPARE(world.stack(), (QStringList {u"/home"_s, u"/account"_s}));
        QCOMPARE(world.ref().notifier(alerts::messageListProvider)->state().messages().size(), 1);
        QCOMPARE(page.fullName(), u"Ann Lee"_s);
        QCOMPARE(page.organizationName(), u"Harbour Trust"_s);
    }

    void runningSafetyFeatureRefuses_data()
    {
        QTest::addColumn<bool>("sos");
        QTest::addColumn<bool>("journey");
        QTest::addColumn<QString>("toast");
        QTest::newRow("SOS") << true << false << u"SOS task is running, please wait…"_s;
        QTest::newRow("journey") << false << true << u"Escortline task is running, please wait…"_s;
        QTest::newRow("both: the SOS text only") << true << true << u"SOS task is running, please wait…"_s;
    }

    void runningSafetyFeatureRefuses()
    {
        QFETCH(bool, sos);
        QFETCH(bool, journey);
        QFETCH(QString, toast);
        std::vector<Override> extra;
        if (journey)
            extra.push_back(
                safety::escortlineActiveProvider.overrideWith([](Ref&) { return std::make_shared<RunningJourney>(); }));
        test::SettingsWorld world(std::move(extra));
        world.signIn({u"acc-1"_s});
        // The SOS state lives while something listens, as the home page does; its pre-SOS count already
        // counts as a running SOS and sends nothing.
        Subscription sosHeld;
        if (sos) {
            // The clock no longer advances by itself, so the countdown can't run out during the
            // test.
            world.current->clock.setAutoAdvance(false);
            sosHeld = world.container().listen(safety::sosActiveProvider, [](const auto&, const auto&) {});
            world.ref().notifier(safety::sosActiveProvider)->startSOSTimeRemaining(std::nullopt, std::nullopt);
        }
        world.server.clear();
        m_toasts.clear();

        const auto outcome = test::runToEnd(settings::signOutFromAccountPage(world.ref(), u"acc-1"_s, recordLoading()));
        // A refusal is a normal result: no failure is set, and the reason is in the value.
        QVERIFY(outcome->done && !outcome->failure);
        QCOMPARE(*outcome->value, sos ? SignOutOutcome::refusedSos : SignOutOutcome::refusedEscortline);
        QCOMPARE(m_toasts, QStringList {toast});
        // A refusal must come before any effect: nothing is sent, no busy state is reported and
        // the session stays.
        QVERIFY(world.server.requests().isEmpty());
        QVERIFY(m_loading.isEmpty());
        QVERIFY(world.session->isLoggedIn());
    }

    void deviceRegistrationHasNoProfileRow_data()
    {
        // The contacts differ in name and in registeredType. With Auto the profile row is hidden,
        // while the name is still joined from its two parts: Desk and 3 give Desk 3.
        QTest::addColumn<QByteArray>("contact");
        QTest::addColumn<bool>("profile");
        QTest::addColumn<QString>("name");
        QTest::newRow("member") << QByteArray(
            R"({"accountId":"acc-1","contactId":"c-1","firstName":"Ann","lastName":"Lee","status":"Active"})")
                                << true << u"Ann Lee"_s;
        QTest::newRow("device registration") << QByteArray(
            R"({"accountId":"acc-1","contactId":"c-1","firstName":"Desk","lastName":"3","status":"Active","registeredType":"Auto"})")
                                             << false << u"Desk 3"_s;
    }

    void deviceRegistrationHasNoProfileRow()
    {
        QFETCH(QByteArray, contact);
        QFETCH(bool, profile);
        QFETCH(QString, name);
        test::SettingsWorld world;
        // Set before signIn(), so that the contact is in place when the session starts.
        world.contactJson = contact;
        world.signIn({u"acc-1"_s});
        settings::AccountPageState page(world.container());
        QCOMPARE(page.showsProfile(), profile);
        QCOMPARE(page.fullName(), name);
    }
};

#include "tst_settings_sign_out.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestSettingsSignOut)
