// Staff substitutions: the list sorted by local start with its indexes, every write against the fake
// member API (create, the edit's delete-then-create-and-update, delete) with what each answer changes,
// the outcome bookkeeping and the toasts it gives.
#include "kit/isolates.h"
#include "scheduling_fixture.h"

#include "ui/mobile/scheduling/calendar_list.h"
#include "ui/mobile/scheduling/scheduling_events.h"
#include "ui/mobile/scheduling/staff_substitutions.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using ql::test::withIsolates;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace ql::scheduling;
using ql::test::Action;
using ql::test::Reply;
using ql::test::SchedulingFixture;
using ql::test::observe;
using ql::test::spinUntil;

namespace {

// Both calendars belong to organisation 7, which init() stores as Northwind. Ids 6 and 8 are the
// only ones with a name here, which is why deletes() expects calendar 99 to be shown by its
// number.
const QByteArray kCalendars = "{\"data\":[{\"id\":6,\"name\":\"Ward A\",\"active\":true,\"organizationId\":7},"
                              "{\"id\":8,\"name\":\"Ward B\",\"active\":true,\"organizationId\":7}]}";

// Without a calendarId the key is left out altogether, which makes the entry organisation-wide.
// `extra` is pasted in as raw JSON after the recurrence, so it has to begin with its own comma, as
// in lookups(). The end is the same for every entry; only the start decides the sort.
QByteArray entryJson(qint64 id, const QString& start, std::optional<qint64> calendarId = 6, qint64 orgId = 7,
                     const QString& extra = {})
{
    QString json = u"{\"id\":%1,"_s.arg(id);
    if (calendarId)
        json += u"\"calendarId\":%1,"_s.arg(*calendarId);
    // The first arg() fills %1, then the two-argument one fills %2 and %3 in a single pass, so a
    // percent sign within `start` or `extra` is not taken for a placeholder.
    json +=
        u"\"organizationId\":%1,\"recurrence\":{\"type\":\"ical\",\"event\":{\"end\":\"2025-12-31T23:00:00\",\"start\":\"%2\"}}%3}"_s
            .arg(orgId)
            .arg(start, extra);
    return json.toUtf8();
}

// An entry without an id becomes -1, so it shows up in the comparison as a wrong id instead of
// dropping out of the list unseen.
QList<qint64> idsOf(const QList<StaffSubstitution>& entries)
{
    QList<qint64> ids;
    for (const auto& entry : entries)
        ids.append(entry.id.value_or(-1));
    return ids;
}

// No recurrence is set: the fake API answers from its script, not from the body, so the entries
// that reach the list come from the scripted answers. std::nullopt asks for an organisation-wide
// entry.
StaffSubstitutionRequest request(std::optional<qint64> calendarId)
{
    StaffSubstitutionRequest made;
    made.type = u"staffSubstitution"_s;
    made.calendarId = calendarId;
    made.timeZoneString = u"Europe/Berlin"_s;
    return made;
}

// One text for the whole edit, whichever of its DELETE, POST or PUT failed.
const QString kUpdateFailure = u"Something went wrong. Please try again later. error: Unable to update staff substitution data"_s;

} // namespace

// Each test scripts the fake API, loads the controller through loadedController(), makes its
// writes and then looks at three things: the controller's list, the requests that were recorded
// and the toasts. The GET answer has to be scripted before loadedController(), since that call
// starts the load and waits for it.
class TestStaffSubstitutions : public QObject {
    Q_OBJECT

private slots:
    // The sink is set up once for the run and only emptied by init(), so each test sees just its
    // own lines.
    void initTestCase() { m_logs = ql::test::captureLogs(); }

    // Qt Test calls this before every data row as well as every plain test, so no row sees the
    // list, the requests or the toasts of the one before.
    void init()
    {
        m_logs->clear();
        m_fixture = std::make_unique<SchedulingFixture>();
        // loadedController() waits for the calendars as well as the substitutions, so every test
        // needs this answer.
        m_fixture->api.on("GET", ql::test::kApi + "/calendars", Reply::json(200, kCalendars));
        m_fixture->storeOrganizations({{7, u"Northwind"_s}});
    }
    void cleanup() { m_fixture.reset(); }

    void load_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QList<qint64>>("order");
        QTest::addColumn<QList<qint64>>("contacts");
        QTest::addColumn<bool>("failed");
        // Starts compared as instants: a text with an offset sorts by its moment.
        QTest::newRow("sorted by start") << "{\"data\":[" + entryJson(1, u"2025-03-05T09:00:00"_s) + ","
                                                + entryJson(2, u"2025-03-03T12:00:00-05:00"_s) + ","
                                                + entryJson(3, u"2025-03-04T09:00:00"_s) + "," + entryJson(4, u"no date"_s)
                                                + "],\"included\":[{\"id\":55,\"firstName\":\"Ana\"},{\"firstName\":\"No id\"}]}"
                                         << QList<qint64> {2, 3, 1, 4} << QList<qint64> {55} << false;
        // A missing "included" only means no contacts; it does not fail the load.
        QTest::newRow("without included") << "{\"data\":[" + entryJson(1, u"2025-03-05T09:00:00"_s) + "]}" << QList<qint64> {1}
                                          << QList<qint64> {} << false;
        QTest::newRow("without data: a failed load") << "{\"included\":[]}"_ba << QList<qint64> {} << QList<qint64> {} << true;
        // Here "data" itself is an object instead of a list, so the whole answer is refused; the
        // next row has a proper list with one bad element.
        QTest::newRow("unreadable") << "{\"data\":{\"id\":\"one\"}}"_ba << QList<qint64> {} << QList<qint64> {} << true;
        // One unreadable entry is skipped; the others are listed.
        QTest::newRow("one unreadable entry")
            << "{\"data\":[{\"id\":\"one\"}," + entryJson(2, u"2025-03-05T09:00:00"_s) + "],\"included\":[{\"id\":55}]}"
            << QList<qint64> {2} << QList<qint64> {55} << false;
    }

    // The status is 200 in every row, so failure comes from the body alone. A failed load still
    // ends with a value, an empty list, since loadedController() waits for hasValue() and value()
    // is read afterwards.
    void load()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QList<qint64>, order);
        QFETCH(QList<qint64>, contacts);
        QFETCH(bool, failed);
        m_fixture->api.on("GET", ql::test::kApi + "/staff-substitutions", Reply::json(200, answer));
        const auto controller = loadedController();
        const StaffSubstitutions value = m_fixture->container().read(staffSubstitutionsControllerProvider).value();
        QCOMPARE(idsOf(controller->getStaffSubstitutions()), order);
        // The index has to cover as many entries as the list, after a failed load too, where both
        // are empty.
        QCOMPARE(value.unavailabilityEventsMapping().size(), order.size());
        QList<qint64> contactIds = value.substituteContactsMapping().keys();
        QCOMPARE(contactIds, contacts);
        // The raw query is compared, so the comma between the two fields has to arrive encoded as
        // %2C.
        QCOMPARE(m_fixture->requestsTo("GET", u"/api/v2/scheduling/staff-substitutions"_s).first().rawQuery,
                 "fields=timeZoneString%2CorganizationId"_ba);
        // Log texts are matched to the letter, including the two spaces after the tag, so they
        // change together with the provider's.
        QVERIFY(m_logs->contains(u"INFO [Staff Subsitution Provider]  Attempting retrieval of staff substituions"_s));
        QCOMPARE(m_logs->contains(u"ERROR [Staff Subsitution Provider]  Unable to retrieve data for staff substitutions"_s),
                 failed);
        // The load failure is on screen without a call to displayMessages(); only the outcomes of
        // writes are kept back for that call.
        QCOMPARE(
            m_fixture->toastTexts(),
            failed
                ? QStringList {u"Something went wrong. Please try again later. error: Unable to fetch staff substitution data"_s}
                : QStringList {});
    }

    // A create answer: what it adds to the list, its result and the toasts shown afterwards.
    void create_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QList<qint64>>("listed");
        QTest::addColumn<QStringList>("toasts");
        const QString created = u"Your unavailability has been created for "_s;
        const QString postFailure =
            u"Something went wrong. Please try again later. error: Unable to post staff substitution data"_s;
        // The answer decides what is listed and named, not the request, which asked for calendar 6
        // alone. Entry 32 has no calendar and is named by its organisation, and the null is
        // skipped. Entries 31 (1 March) and 32 (2 March) are sorted in before entry 1 (10 March),
        // not appended.
        QTest::newRow("accepted, calendar and organisation")
            << 200
            << "{\"data\":[" + entryJson(31, u"2025-03-01T09:00:00"_s) + ","
                   + entryJson(32, u"2025-03-02T09:00:00"_s, std::nullopt) + ",null]}"
            << true << QList<qint64> {31, 32, 1}
            << QStringList {created + withIsolates(u"[Ward A]."_s), created + withIsolates(u"[Northwind]."_s)};
        // A partly refused create gives false but keeps entry 31. Only errors with a detail are
        // shown: "Quiet" and the null are left out, and the two remaining titles share one toast
        // with a blank line between them.
        QTest::newRow("errors with and without detail")
            << 200
            << "{\"data\":[" + entryJson(31, u"2025-03-01T09:00:00"_s)
                   + "],\"errors\":[{\"title\":\"Overlap\",\"detail\":\"d\"},"
                     "null,{\"title\":\"Quiet\"},{\"title\":\"Second\",\"detail\":\"d\"}]}"
            << false << QList<qint64> {31, 1} << QStringList {created + withIsolates(u"[Ward A]."_s), u"Overlap\n\nSecond"_s};
        // The "errors" key alone makes the create a failure. With no title to show, the general
        // text takes its place.
        QTest::newRow("an empty errors list fails, with the create failure text")
            << 200 << "{\"data\":[],\"errors\":[]}"_ba << false << QList<qint64> {1} << QStringList {postFailure};
        QTest::newRow("server failure") << 500 << "{}"_ba << false << QList<qint64> {1} << QStringList {postFailure};
    }

    // Status and result are separate: two rows answer 200 and still give false, and the checks on
    // the events below go by the status.
    void create()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(bool, result);
        QFETCH(QList<qint64>, listed);
        QFETCH(QStringList, toasts);
        m_fixture->api.on("GET", ql::test::kApi + "/staff-substitutions",
                          Reply::json(200, "{\"data\":[" + entryJson(1, u"2025-03-10T09:00:00"_s) + "]}"));
        m_fixture->api.on("POST", ql::test::kApi + "/staff-substitutions", Reply::json(status, answer));
        const auto controller = loadedController();
        // This has to come before the write. The events must already hold a fetched month,
        // otherwise finding none afterwards would prove nothing about the reset.
        auto events = watchEvents();

        QCOMPARE(ql::test::run(controller->createStaffSubstitutions({request(6)})), result);
        QCOMPARE(idsOf(controller->getStaffSubstitutions()), listed);
        const auto sent = m_fixture->requestsTo("POST", u"/api/v2/scheduling/staff-substitutions"_s);
        QCOMPARE(sent.size(), 1);
        // Only the beginning is checked here; createBodyAndReadBack() compares a whole body.
        QVERIFY(sent.first().body.startsWith("{\"data\":[{\"type\":\"staffSubstitution\",\"calendarId\":6,"));
        // Any 200 resets the fetched months, also when the result is false and when nothing was
        // created, as in the row with the empty errors list.
        if (status == 200) {
            QVERIFY(events->state().fetchedDates().empty()); // reset
            QCOMPARE(controller->findStaffSubstitutionById(31).has_value(), listed.contains(31));
            // The answer carries only calendarId 6; the name comes from the loaded calendar list.
            if (listed.contains(31))
                QCOMPARE(controller->findStaffSubstitutionById(31)->calendarName, u"Ward A"_s);
        }
        if (status != 200)
            QVERIFY(!events->state().fetchedDates().empty()); // nothing applied, nothing reset
        controller->displayMessages();
        QCOMPARE(m_fixture->toastTexts(), toasts);
        // With the shown toasts cleared, a second call must add none: outcomes are dropped once
        // they have been displayed.
        m_fixture->toasts.clear();
        controller->displayMessages(); // flushed
        QVERIFY(m_fixture->toasts.isEmpty());
    }

    // An edit: the DELETE ends before the POST and PUT start; those two are in flight together and both are
    // awaited; every answer that arrived is applied; a failure gives false and the update failure toast.
    void editWrites_data()
    {
        QTest::addColumn<int>("postStatus");
        QTest::addColumn<int>("putStatus");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QList<qint64>>("listed");
        QTest::addColumn<QStringList>("toasts");
        const QString updated = u"Your unavailability has been updated for "_s;
        // Entry 5 is gone, and 40 (10 March) sorts before 6 (12 March). Calendars are named before
        // organisations. Northwind appears once, although both the DELETE and the POST answers
        // belong to it.
        QTest::newRow("all accepted") << 200 << 200 << true << QList<qint64> {40, 6}
                                      << QStringList {updated + withIsolates(u"[Ward A]."_s),
                                                      updated + withIsolates(u"[Northwind]."_s)};
        // Northwind is still named because the DELETE answer for entry 5 was applied. The failure
        // comes first, since it is shown during the edit and the others only by displayMessages().
        QTest::newRow("POST fails: the delete and the PUT still apply")
            << 500 << 200 << false << QList<qint64> {6}
            << QStringList {kUpdateFailure, updated + withIsolates(u"[Ward A]."_s), updated + withIsolates(u"[Northwind]."_s)};
        // Entry 6 stays listed as it was loaded, but Ward A is not named because its PUT did not
        // go through.
        QTest::newRow("PUT fails: the delete and the POST still apply")
            << 200 << 500 << false << QList<qint64> {40, 6}
            << QStringList {kUpdateFailure, updated + withIsolates(u"[Northwind]."_s)};
    }

    void editWrites()
    {
        QFETCH(int, postStatus);
        QFETCH(int, putStatus);
        QFETCH(bool, result);
        QFETCH(QList<qint64>, listed);
        QFETCH(QStringList, toasts);
        m_fixture->api.on("GET", ql::test::kApi + "/staff-substitutions",
                          Reply::json(200, "{\"data\":[" + entryJson(5, u"2025-03-10T09:00:00"_s, std::nullopt) + ","
                                               + entryJson(6, u"2025-03-12T09:00:00"_s) + "]}"));
        // All three writes are held, so the test decides when each one ends and can see what is
        // sent before that.
        m_fixture->api.on("DELETE", ql::test::kApi + "/staff-substitutions", Action::hold());
        m_fixture->api.on("POST", ql::test::kApi + "/staff-substitutions", Action::hold());
        m_fixture->api.on("PUT", ql::test::kApi + "/staff-substitutions", Action::hold());
        const auto controller = loadedController();
        // Counted after the load, so that the GETs do not enter into the sums below.
        const int before = m_fixture->api.requests().size();

        // The edit takes the entries to create, the updates keyed by entry id as text, and the ids
        // to delete.
        QMap<QString, StaffSubstitutionRequest> updates {{u"6"_s, request(6)}};
        const auto outcome = observe(controller->updateStaffSubstitutions({request(std::nullopt)}, updates, {5}));
        QVERIFY(m_fixture->api.waitForRequests(before + 1));
        // Once the DELETE has arrived, one more turn of the event loop gives a POST or PUT that
        // was sent too early the chance to be counted.
        QCoreApplication::processEvents();
        QCOMPARE(m_fixture->api.requests().size(), before + 1);
        QCOMPARE(m_fixture->api.requests().last().method, "DELETE"_ba);
        QCOMPARE(m_fixture->api.requests().last().rawQuery, "id=5"_ba);
        m_fixture->api.heldReplies().first()->reply(Reply::json(200, "{\"data\":[{\"id\":5,\"organizationId\":7}]}"));

        QVERIFY(m_fixture->api.waitForRequests(before + 3)); // both sent before either is answered
        auto held = m_fixture->api.heldReplies();
        // The answered DELETE is no longer among the held replies, which leaves the POST and the
        // PUT.
        QCOMPARE(held.size(), 2);
        for (const auto& reply : held) {
            // Which of the two arrives first is not fixed, so each is told apart by its method.
            const bool isPost = reply->request().method == "POST";
            const int status = isPost ? postStatus : putStatus;
            const QByteArray item =
                isPost ? entryJson(40, u"2025-03-10T09:00:00"_s, std::nullopt) : entryJson(6, u"2025-03-12T10:00:00"_s);
            reply->reply(Reply::json(status, status == 200 ? "{\"data\":[" + item + "]}" : "{}"));
        }
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QCOMPARE(*outcome->value, result);
        QCOMPARE(idsOf(controller->getStaffSubstitutions()), listed);
        QVERIFY(!controller->findStaffSubstitutionById(5));
        // The loaded start was 09:00 and request(6) has no recurrence, so 10:00 can only come from
        // the PUT answer.
        if (putStatus == 200)
            QCOMPARE(controller->findStaffSubstitutionById(6)->recurrence->event->value(u"start"_s), u"2025-03-12T10:00:00"_s);
        controller->displayMessages();
        QCOMPARE(m_fixture->toastTexts(), toasts);
    }

    // A failed DELETE stops the edit before anything is created.
    void failedDeleteStopsTheEdit()
    {
        m_fixture->api.on("GET", ql::test::kApi + "/staff-substitutions",
                          Reply::json(200, "{\"data\":[" + entryJson(5, u"2025-03-10T09:00:00"_s, std::nullopt) + "]}"));
        m_fixture->api.on("DELETE", ql::test::kApi + "/staff-substitutions", Reply::json(500, "{}"));
        const auto controller = loadedController();
        // The organisation-wide request is the create that must not be sent. Entry 5 stays in the
        // list because only an accepted answer removes it.
        QVERIFY(!ql::test::run(controller->updateStaffSubstitutions({request(std::nullopt)}, {}, {5})));
        QVERIFY(m_fixture->requestsTo("POST", u"/api/v2/scheduling/staff-substitutions"_s).isEmpty());
        QCOMPARE(idsOf(controller->getStaffSubstitutions()), QList<qint64> {5});
        QCOMPARE(m_fixture->toastTexts(), QStringList {kUpdateFailure});
    }

    // Deletes: the ids named by the answer leave the list and its index; two deletes of one calendar's
    // entries name it once; a calendar or organisation without a known name is named by its id.
    void deletes()
    {
        // Entries 1 and 2 share calendar 6. Calendar 99 and organisation 70 have no name in this
        // fixture.
        m_fixture->api.on("GET", ql::test::kApi + "/staff-substitutions",
                          Reply::json(200, "{\"data\":[" + entryJson(1, u"2025-03-10T09:00:00"_s) + ","
                                               + entryJson(2, u"2025-03-11T09:00:00"_s) + ","
                                               + entryJson(3, u"2025-03-12T09:00:00"_s, 99) + ","
                                               + entryJson(4, u"2025-03-12T09:00:00"_s, std::nullopt, 70) + "]}"));
        // The four replies are used up in order, one for each of the four deletes below.
        m_fixture->api.on(
            "DELETE", ql::test::kApi + "/staff-substitutions",
            {Reply::json(200, "{\"data\":[{\"id\":1,\"calendarId\":6}]}"),
             Reply::json(
                 200,
                 "{\"data\":[{\"id\":2,\"calendarId\":6},{\"id\":3,\"calendarId\":99},{\"id\":4,\"organizationId\":70},null]}"),
             Reply::json(200, "{\"errors\":[{\"title\":\"Gone\",\"detail\":\"d\"}]}"), Reply::json(500, "{}")});
        const auto controller = loadedController();
        ql::test::run(controller->deleteStaffSubstitutionsByIds({1}));
        ql::test::run(controller->deleteStaffSubstitutionsByIds({2, 3, 4}));
        QVERIFY(controller->getStaffSubstitutions().isEmpty());
        QVERIFY(!controller->findStaffSubstitutionById(2));
        QCOMPARE(m_fixture->requestsTo("DELETE", u"/api/v2/scheduling/staff-substitutions"_s).last().rawQuery, "id=2%2C3%2C4"_ba);
        ql::test::run(controller->deleteStaffSubstitutionsByIds({9})); // refused
        ql::test::run(controller->deleteStaffSubstitutionsByIds({9})); // fails
        const QString failure =
            u"Something went wrong. Please try again later. error: Unable to delete staff substitution data"_s;
        // Only the 500 has given a toast by now. The refusal answered with 200 waits for
        // displayMessages(), like the successes.
        QCOMPARE(m_fixture->toastTexts(), QStringList {failure});
        controller->displayMessages();
        // Calendar 6 comes from two separate deletes and is named once, followed by 99. The
        // organisation has a toast of its own, and the refusal's title comes last.
        QCOMPARE(m_fixture->toastTexts(),
                 (QStringList {failure, withIsolates(u"Your unavailability has been deleted for [Ward A], [99]."_s),
                               withIsolates(u"Your unavailability has been deleted for [70]."_s), u"Gone"_s}));
        // Toast 1 reports a success and must not be marked as an error; the refusal at the end
        // must be.
        QVERIFY(m_fixture->toasts.at(1).error == false && m_fixture->toasts.last().error);
    }

    void lookups()
    {
        m_fixture->api.on(
            "GET", ql::test::kApi + "/staff-substitutions",
            Reply::json(200, "{\"data\":["
                                 + entryJson(5, u"2025-03-10T09:00:00"_s, 6, 7,
                                             u",\"staffAssignment\":{\"type\":\"contact\",\"contactIds\":[56,55,57]}"_s)
                                 + "," + entryJson(9, u"2025-03-10T09:00:00"_s, 6) + ","
                                 + entryJson(9, u"2025-03-10T09:00:00"_s, 8) + "," + entryJson(9, u"2025-03-11T09:00:00"_s, 8)
                                 + "," + entryJson(6, u"2025-03-10T09:00:00"_s)
                                 + "],\"included\":[{\"id\":55,\"firstName\":\"Ana\"},{\"id\":56,\"firstName\":\"Ben\"}]}"));
        const auto controller = loadedController();
        QStringList names;
        for (const Contact& contact : controller->findContactsForSubstitute(5))
            names.append(*contact.firstName);
        // The order follows contactIds (56, 55, 57), not the included list. Contact 57 is not
        // known yet and is left out.
        QCOMPARE(names, (QStringList {u"Ben"_s, u"Ana"_s}));
        // Entry 6 is listed but has no staffAssignment; 77 is not listed at all. Both give an
        // empty list.
        QVERIFY(controller->findContactsForSubstitute(6).isEmpty());
        QVERIFY(controller->findContactsForSubstitute(77).isEmpty());
        // Adding a contact never replaces a known one: 55 stays Ana, while the unknown 57 is taken
        // in as Cy.
        controller->addContact(Contact {.id = 55, .type = std::nullopt, .firstName = u"Other"_s, .lastName = std::nullopt});
        controller->addContact(Contact {.id = 57, .type = std::nullopt, .firstName = u"Cy"_s, .lastName = std::nullopt});
        QCOMPARE(controller->findContactById(55)->firstName, u"Ana"_s);
        QCOMPARE(controller->findContactById(57)->firstName, u"Cy"_s);

        // The group: the same id and an equal recurrence, in list order.
        const StaffSubstitution first = controller->getStaffSubstitutions().at(1);
        // Entries 5, 9, 9 and 6 start at the same moment, so finding a 9 at index 1 relies on the
        // sort keeping the answer's order for equal starts.
        QCOMPARE(first.id, 9);
        const auto group = controller->getStaffSubstitutionGroupByStaffSubstitution(first);
        // The third entry 9 starts on 11 March, so its recurrence differs; entry 6 has the same
        // recurrence but another id.
        QCOMPARE(group.size(), 2);
        QCOMPARE(group.at(0).calendarId, 6);
        QCOMPARE(group.at(1).calendarId, 8);
    }

private:
    // Starts both providers and runs the event loop until each has a value. qFatal() is used
    // because QVERIFY leaves with a plain return, which a function with a result cannot do.
    std::shared_ptr<StaffSubstitutionsController> loadedController()
    {
        auto& container = m_fixture->container();
        m_fixture->watch(calendarListProvider);
        m_fixture->watch(staffSubstitutionsControllerProvider);
        if (!spinUntil([&] {
                return container.read(calendarListProvider).hasValue()
                       && container.read(staffSubstitutionsControllerProvider).hasValue();
            }))
            qFatal("the staff substitutions did not load");
        return container.notifier(staffSubstitutionsControllerProvider);
    }

    /// The events by month, watched, with today's month asked for.
    std::shared_ptr<SchedulingEvents> watchEvents()
    {
        auto& container = m_fixture->container();
        // This reply is never given: a month counts as fetched once it has been asked for, which
        // is all create() needs.
        m_fixture->api.on("GET", ql::test::kApi + "/events", Action::hold());
        m_fixture->watch(schedulingEventsProvider);
        // The delay before the request runs on the fixture's clock, so the test passes it without
        // really waiting.
        m_fixture->clock.advance(750ms);
        return container.notifier(schedulingEventsProvider);
    }

    std::shared_ptr<ql::test::CaptureSink> m_logs;
    std::unique_ptr<SchedulingFixture> m_fixture;
};

#include "tst_staff_substitutions.moc"

} // namespace QL_FILE_SCOPE

// No GUI application is needed, since the toasts are read from the fixture and never drawn.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestStaffSubstitutions)
