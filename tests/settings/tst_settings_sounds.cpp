// The alert sounds against the fake member API over a real session: managed values over the server's,
// the rows' labels, the dialog's entries, and saving one sound with its exact PATCH body.

#include "settings_fixture.h"

#include "kit/patience.h"
#include "ui/mobile/settings/notification_settings.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;
using ql::settings::NotificationSettingsState;
using ql::test::Action;
using ql::test::Reply;

namespace {

// The tests put a NotificationSettingsState on a signed-in SettingsWorld and script the fake
// server's GET and PATCH replies for this path. Loading and saving are asynchronous, so they poll
// loaded(), updating() and failed(), then look at the sounds shown and the requests recorded.
// Managed values are handed to the world on construction. A successful save is a PATCH followed by
// a second GET, and updating() stays true until that GET is answered.
const QByteArray kPreferences = "/api/v2/contacts/preferences";

// Reduces the dialog's entries to their value member, in order, so the labels play no part in the
// comparison.
QStringList values(const QVariantList& choices)
{
    QStringList list;
    for (const QVariant& choice : choices)
        list.append(choice.toMap().value(u"value"_s).toString());
    return list;
}

} // namespace

class TestSettingsSounds : public QObject {
    Q_OBJECT

    static QList<test::RecordedRequest> requests(const test::SettingsWorld& world, const QByteArray& method)
    {
        // Matching the path as well keeps other requests of the session out of the counts.
        QList<test::RecordedRequest> found;
        for (const test::RecordedRequest& request : world.server.requests())
            if (request.method == method && request.rawPath == kPreferences)
                found.append(request);
        return found;
    }

private slots:
    void soundsShown_data()
    {
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<QByteArray>("managed");
        QTest::addColumn<QString>("priority");
        QTest::addColumn<QString>("priorityLabel");
        QTest::addColumn<QString>("critical");
        QTest::addColumn<QString>("criticalLabel");
        QTest::addColumn<QString>("nonPriority");
        QTest::newRow("nothing on the server") << QByteArray("{}") << QByteArray("{}") << u"default"_s << u"defaultRing"_s
                                               << u"default"_s << u"defaultRing"_s << u"<none>"_s;
        QTest::newRow("server's sounds") << QByteArray(
            R"({"prioritySound":"Chord.wav","criticalSound":"None","nonPrioritySound":"Memo.wav","code":200})")
                                         << QByteArray("{}") << u"Chord.wav"_s << u"chordRing"_s << u"None"_s << u"none"_s
                                         << u"Memo.wav"_s;
        // Both sources name both sounds, so the row shows that the managed value wins for each of
        // them.
        QTest::newRow("managed wins") << QByteArray(R"({"prioritySound":"Chord.wav","criticalSound":"Alarm.wav"})")
                                      << QByteArray(R"({"prioritySound":"Memo.wav","criticalSound":"Keyboard.wav"})")
                                      << u"Memo.wav"_s << u"memo"_s << u"Keyboard.wav"_s << u"keyboardRing"_s << u"<none>"_s;
        // Bell.wav is not among the dialog's choices: the value is kept as it is, and just its
        // label falls back to defaultRing.
        QTest::newRow("unknown value shows Default")
            << QByteArray(R"({"prioritySound":"Bell.wav","criticalSound":"Ethereal Bells.wav"})") << QByteArray("{}")
            << u"Bell.wav"_s << u"defaultRing"_s << u"Ethereal Bells.wav"_s << u"etherealRing"_s << u"<none>"_s;
    }

    void soundsShown()
    {
        QFETCH(QByteArray, server);
        QFETCH(QByteArray, managed);
        QFETCH(QString, priority);
        QFETCH(QString, priorityLabel);
        QFETCH(QString, critical);
        QFETCH(QString, criticalLabel);
        QFETCH(QString, nonPriority);
        test::SettingsWorld world({}, json::parse(managed));
        world.signIn({u"acc-1"_s});
        // Scripted before the page state is created, because loading then starts without a further
        // call.
        world.server.on("GET", kPreferences, Reply::json(200, server));
        NotificationSettingsState page(world.container());
        QL_TRY_VERIFY(page.loaded());
        QCOMPARE(page.prioritySound(), priority);
        QCOMPARE(page.labelKey(page.prioritySound()), priorityLabel);
        QCOMPARE(page.criticalSound(), critical);
        QCOMPARE(page.labelKey(page.criticalSound()), criticalLabel);
        // The non-priority sound is read from the provider itself. The single GET counted below
        // shows that the page and this read share one fetch.
        const auto entity = world.container().read(settings::getNotificationSettingsProvider);
        QCOMPARE(entity.valueOrNull()->nonPrioritySound.value_or(u"<none>"_s), nonPriority);
        QCOMPARE(requests(world, "GET").size(), 1);
        QCOMPARE(requests(world, "GET").first().header("Authorization"), world.tokenOf(u"acc-1"_s));
    }

    void dialogEntries()
    {
        const QStringList all {u"Alarm.wav"_s,
                               u"Bulletin.wav"_s,
                               u"Chord.wav"_s,
                               u"Electronic Alarm.wav"_s,
                               u"Ethereal Bells.wav"_s,
                               u"Keyboard.wav"_s,
                               u"Memo.wav"_s,
                               u"default"_s,
                               u"None"_s};
        NotificationSettingsState page; // no container: the entries need none
        QCOMPARE(values(page.choices(u"priority"_s)), all);
        // None is the last of the nine entries, so first(8) is the same list without it: the
        // dialog doesn't offer silence for critical alerts.
        QCOMPARE(values(page.choices(u"critical"_s)), all.first(8));
    }

    void choosingSavesOneMemberThenFetchesAgain()
    {
        test::SettingsWorld world({}, json::parse(R"({"prioritySound":"Memo.wav"})"));
        world.signIn({u"acc-1"_s});
        // The replies are used in turn: the first GET is answered at once and the second is held
        // open, so that the state between saving and reloading can be examined.
        world.server.on("GET", kPreferences,
                        QList<Action> {Reply::json(200, R"({"prioritySound":"Alarm.wav"})"), Action::hold()});
        world.server.on("PATCH", kPreferences, Reply::json(200, R"({"prioritySound":"Chord.wav"})"));
        NotificationSettingsState page(world.container());
        QL_TRY_VERIFY(page.loaded());
        QCOMPARE(page.prioritySound(), u"Memo.wav"_s);

        page.choose(u"priority"_s, u"Chord.wav"_s);
        // Checked without polling: updating() must be true as soon as choose() returns.
        QVERIFY(page.updating());
        QL_TRY_COMPARE(requests(world, "GET").size(), 2);
        const auto patches = requests(world, "PATCH");
        QCOMPARE(patches.size(), 1);
        // The exact body matters: it names the changed sound and no other.
        QCOMPARE(patches.first().body, QByteArray(R"({"prioritySound":"Chord.wav"})"));
        // The overlay stays until the sounds are fetched again.
        QVERIFY(page.updating());
        // Answering the held GET is what lets the reload end, and with it the updating state.
        const auto held = world.server.heldReplies();
        QCOMPARE(held.size(), 1);
        QVERIFY(held.first()->reply(Reply::json(200, R"({"prioritySound":"Chord.wav"})")));
        QL_TRY_VERIFY(!page.updating());
        // The managed sound still wins.
        QCOMPARE(page.prioritySound(), u"Memo.wav"_s);
    }

    void failedSaveKeepsTheSounds()
    {
        test::SettingsWorld world;
        world.signIn({u"acc-1"_s});
        world.server.on("GET", kPreferences, Reply::json(200, R"({"criticalSound":"Alarm.wav"})"));
        world.server.on("PATCH", kPreferences, Reply::json(500, R"({"error":{"code":1,"message":"no"}})"));
        NotificationSettingsState page(world.container());
        QL_TRY_VERIFY(page.loaded());

        page.choose(u"critical"_s, u"Bulletin.wav"_s);
        // Waiting for the PATCH first makes sure that updating() is looked at after the request
        // has gone out.
        QL_TRY_COMPARE(requests(world, "PATCH").size(), 1);
        QCOMPARE(requests(world, "PATCH").first().body, QByteArray(R"({"criticalSound":"Bulletin.wav"})"));
        // The updating state must end after a failed save too, or the overlay would stay.
        QL_TRY_VERIFY(!page.updating());
        // A failed save brings no second GET, and the page still shows Alarm.wav instead of the
        // chosen Bulletin.wav.
        QCOMPARE(requests(world, "GET").size(), 1);
        QCOMPARE(page.criticalSound(), u"Alarm.wav"_s);
    }

    void failedFirstLoad()
    {
        test::SettingsWorld world;
        world.signIn({u"acc-1"_s});
        world.server.on("GET", kPreferences, Reply::json(500, R"({"error":{"code":1,"message":"no"}})"));
        NotificationSettingsState page(world.container());
        // Failure of the first load is a state of its own: the page is neither loaded nor
        // updating, so it doesn't look busy for ever.
        QL_TRY_VERIFY(page.failed());
        QVERIFY(!page.loaded());
        QVERIFY(!page.updating());
    }
};

#include "tst_settings_sounds.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestSettingsSounds)
