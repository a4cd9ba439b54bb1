// The inbox as a list model: row-wise changes for every kind of new list (checked by Qt's model tester
// too), and the inbox page's model over the real inbox against the fake member API, where a poll that
// brings one alert inserts one row and marking an alert read changes that row alone.

#include "../session/session_fixture.h"
#include "core/utils/date_util.h"
#include "data/models/mappers/message_mapper.h"
#include "kernel/json/json.h"
#include "kernel/qml_setup.h"
#include "kit/fake_api_server.h"
#include "kit/fake_clock.h"
#include "kit/task_outcome.h"
#include "ui/desktop/pages/alert_card_data.h"
#include "ui/desktop/pages/alert_pages_context.h"
#include "ui/desktop/pages/inbox_list_model.h"
#include "ui/desktop/pages/inbox_page_state.h"
#include "ui/mobile/alert/message_list.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using ql::pages::InboxListModel;
using ql::test::FakeApiServer;
using ql::test::Reply;

namespace {

/// "a" or "a*" (read) per card, "a!" for a changed title.
QList<QVariantMap> cardsOf(const QStringList& specs)
{
    QList<QVariantMap> cards;
    for (const QString& spec : specs) {
        QString id = spec;
        id.remove(u'*').remove(u'!');
        cards.append(QVariantMap {{u"id"_s, id},
                                  {u"title"_s, spec.contains(u'!') ? u"Changed "_s + id : u"Alert "_s + id},
                                  {u"read"_s, spec.contains(u'*')}});
    }
    return cards;
}

QStringList idsIn(const InboxListModel& model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.data(model.index(row), InboxListModel::IdRole).toString();
    return ids;
}

QByteArray inboxAlertJson(const QByteArray& id, qint64 createdAt, bool read)
{
    return "{\"id\":\"" + id + "\",\"title\":\"Alert " + id + "\",\"body\":\"Body\",\"createdAt\":"
        + QByteArray::number(createdAt) + ",\"state\":{\"read\":" + (read ? "true" : "false") + ",\"active\":true}}";
}

constexpr qint64 kInboxModelNow = 1765700000000;

/// The program's clock held a minute after `kInboxModelNow` while it lives.
struct HeldInboxClock {
    HeldInboxClock()
    {
        clock.setNow(QDateTime::fromMSecsSinceEpoch(kInboxModelNow + 60'000));
        ql::DateUtil::setClock(&clock);
    }
    ~HeldInboxClock() { ql::DateUtil::setClock(nullptr); }
    HeldInboxClock(const HeldInboxClock&) = delete;
    HeldInboxClock& operator=(const HeldInboxClock&) = delete;

    ql::test::FakeClock clock;
};

/// A signed-in run against `server` whose providers QML sees while it lives.
struct InboxModelRun {
    explicit InboxModelRun(const FakeApiServer& server)
        : home(server.origin(), server.origin()), run(home.newRun()), session(run->start())
    {
        ql::setQmlProviderContainer(run->container.get());
    }
    ~InboxModelRun() { ql::setQmlProviderContainer(nullptr); }
    InboxModelRun(const InboxModelRun&) = delete;
    InboxModelRun& operator=(const InboxModelRun&) = delete;

    ql::test::SessionHome home;
    std::unique_ptr<ql::test::SessionRun> run;
    std::shared_ptr<ql::session::SessionManager> session;
};

} // namespace

class TestInboxModel : public QObject {
    Q_OBJECT

private slots:
    void newListsChangeRowsOneByOne_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("insertSignals");
        QTest::addColumn<int>("removeSignals");
        QTest::addColumn<int>("moveSignals");
        QTest::addColumn<QStringList>("changedIds");
        QTest::addColumn<bool>("reset");
        QTest::newRow("same list") << QStringList {u"c"_s, u"b"_s, u"a"_s} << QStringList {u"c"_s, u"b"_s, u"a"_s} << 0 << 0 << 0 << QStringList {} << false;
        QTest::newRow("newer alerts in front") << QStringList {u"b"_s, u"a"_s} << QStringList {u"d"_s, u"c"_s, u"b"_s, u"a"_s} << 1 << 0 << 0 << QStringList {} << false;
        QTest::newRow("older alerts at the back") << QStringList {u"b"_s} << QStringList {u"b"_s, u"a"_s, u"z"_s} << 1 << 0 << 0 << QStringList {} << false;
        QTest::newRow("one added in its place") << QStringList {u"c"_s, u"a"_s} << QStringList {u"c"_s, u"b"_s, u"a"_s} << 1 << 0 << 0 << QStringList {} << false;
        QTest::newRow("new in front and at the back") << QStringList {u"b"_s} << QStringList {u"c"_s, u"b"_s, u"a"_s} << 2 << 0 << 0 << QStringList {} << false;
        QTest::newRow("one marked read") << QStringList {u"c"_s, u"b"_s, u"a"_s} << QStringList {u"c"_s, u"b*"_s, u"a"_s} << 0 << 0 << 0 << QStringList {u"b"_s} << false;
        QTest::newRow("two left together") << QStringList {u"d"_s, u"c"_s, u"b"_s, u"a"_s} << QStringList {u"d"_s, u"a"_s} << 0 << 1 << 0 << QStringList {} << false;
        QTest::newRow("two left apart") << QStringList {u"d"_s, u"c"_s, u"b"_s, u"a"_s} << QStringList {u"c"_s, u"a"_s} << 0 << 2 << 0 << QStringList {} << false;
        QTest::newRow("a refresh replacing all") << QStringList {u"b"_s, u"a"_s} << QStringList {u"y"_s, u"x"_s} << 1 << 1 << 0 << QStringList {} << false;
        QTest::newRow("emptied") << QStringList {u"b"_s, u"a"_s} << QStringList {} << 0 << 1 << 0 << QStringList {} << false;
        QTest::newRow("filled") << QStringList {} << QStringList {u"b"_s, u"a"_s} << 1 << 0 << 0 << QStringList {} << false;
        QTest::newRow("moved and changed") << QStringList {u"c"_s, u"b"_s, u"a"_s} << QStringList {u"a!"_s, u"c"_s, u"b"_s} << 0 << 0 << 1 << QStringList {u"a"_s} << false;
        QTest::newRow("reversed") << QStringList {u"c"_s, u"b"_s, u"a"_s} << QStringList {u"a"_s, u"b"_s, u"c"_s} << 0 << 0 << 2 << QStringList {} << false;
        QTest::newRow("everything at once") << QStringList {u"e"_s, u"d"_s, u"c"_s, u"b"_s, u"a"_s} << QStringList {u"f"_s, u"b*"_s, u"e"_s, u"a"_s, u"g"_s} << 2 << 1 << 1 << QStringList {u"b"_s} << false;
        QTest::newRow("repeated ids in the same order") << QStringList {u"b"_s, u"b"_s} << QStringList {u"b*"_s, u"b"_s} << 0 << 0 << 0 << QStringList {u"b"_s} << false;
        QTest::newRow("repeated ids reset") << QStringList {u"b"_s, u"a"_s} << QStringList {u"b"_s, u"b"_s} << 0 << 0 << 0 << QStringList {} << true;
    }

    void newListsChangeRowsOneByOne()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(int, insertSignals);
        QFETCH(int, removeSignals);
        QFETCH(int, moveSignals);
        QFETCH(QStringList, changedIds);
        QFETCH(bool, reset);

        InboxListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setCards(cardsOf(before));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy counts(&model, &InboxListModel::countChanged);

        model.setCards(cardsOf(after));

        QCOMPARE(model.cards(), cardsOf(after));
        QCOMPARE(resets.size(), reset ? 1 : 0);
        QCOMPARE(inserted.size(), insertSignals);
        QCOMPARE(removed.size(), removeSignals);
        QCOMPARE(moved.size(), moveSignals);
        QStringList changedRows;
        for (const QList<QVariant>& signal : changed) {
            const QModelIndex first = signal.at(0).toModelIndex();
            QCOMPARE(signal.at(1).toModelIndex(), first); // one row at a time
            changedRows << model.data(first, InboxListModel::IdRole).toString();
        }
        QCOMPARE(changedRows, changedIds);
        QCOMPARE(counts.size(), before.size() == after.size() ? 0 : 1);
    }

    void rolesNameTheCardsFacts()
    {
        InboxListModel model;
        model.setCards(cardsOf({u"b*"_s, u"a"_s}));
        const QHash<int, QByteArray> names = model.roleNames();
        QCOMPARE(names.value(InboxListModel::IdRole), "id"_ba);
        QCOMPARE(names.value(InboxListModel::ReadRole), "read"_ba);
        QCOMPARE(names.value(InboxListModel::CardRole), "card"_ba);
        QCOMPARE(model.data(model.index(0), InboxListModel::TitleRole).toString(), u"Alert b"_s);
        QCOMPARE(model.data(model.index(0), InboxListModel::ReadRole).toBool(), true);
        QCOMPARE(model.data(model.index(1), InboxListModel::CardRole).toMap(), cardsOf({u"a"_s}).first());
        QCOMPARE(model.get(1).value(u"id"_s).toString(), u"a"_s);
        QVERIFY(model.get(2).isEmpty());
        QVERIFY(!model.data(model.index(2), InboxListModel::IdRole).isValid());
    }

    // A card is given no more of a body than its lines can show: a 10 MB body never reaches text layout.
    void cardBodiesAreBounded_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("shown");
        const QString limit(ql::pages::kCardBodyCharacters, u'a');
        QTest::newRow("short") << u"Leave now"_s << u"Leave now"_s;
        QTest::newRow("exactly the bound") << limit << limit;
        QTest::newRow("one over") << limit + u'b' << limit + u'\u2026';
        QTest::newRow("10 MB") << QString(10'000'000, u'x') << QString(ql::pages::kCardBodyCharacters, u'x') + u'\u2026';
        QTest::newRow("surrogate pair across the bound")
            << limit.left(limit.size() - 1) + u"\U0001F600tail"_s << limit.left(limit.size() - 1) + u'\u2026';
    }

    void cardBodiesAreBounded()
    {
        QFETCH(QString, body);
        QFETCH(QString, shown);
        const auto alert = ql::data::toEntity(ql::data::MessageDetailModel::fromJson(
            ql::json::Json {{"id", "m"}, {"body", body.toStdString()}}));
        QCOMPARE(ql::pages::alertCardData(*alert).value(u"body"_s).toString(), shown);
    }

    // The inbox page's model over the program's own inbox.
    void aPollInsertsOneRowAndMarkingReadChangesOne()
    {
        FakeApiServer server;
        QVERIFY(server.start() != 0);
        HeldInboxClock held; // before the run starts, released after it ends
        InboxModelRun fixture(server);
        ql::test::SessionRun* run = fixture.run.get();

        const QByteArray list = "/api/v2/notifications/messages";
        server.on("GET", list,
                  Reply::json(200, "[" + inboxAlertJson("m2", kInboxModelNow - 1000, false) + ","
                                       + inboxAlertJson("m1", kInboxModelNow - 2000, false) + "]"),
                  FakeApiServer::PathMatch::Decoded, {{u"operation"_s, u"FIND_BY_DEFAULT"_s}});
        server.on("GET", list, Reply::json(200, "[" + inboxAlertJson("m3", kInboxModelNow, false) + "]"),
                  FakeApiServer::PathMatch::Decoded, {{u"operation"_s, u"FIND_NEWER_BY_TIME"_s}});
        server.on("PATCH", list + "/m1", Reply::json(200, R"({"id":"m1"})"));

        ql::pages::InboxPageState page;
        InboxListModel* model = page.messages();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto inbox = run->container->notifier(ql::alerts::messageListProvider);
        ql::test::run(inbox->refreshMessages());
        QCOMPARE(idsIn(*model), (QStringList {u"m2"_s, u"m1"_s}));

        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        ql::test::run(inbox->loadNewMessages());
        QCOMPARE(idsIn(*model), (QStringList {u"m3"_s, u"m2"_s, u"m1"_s}));
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 0);
        QCOMPARE(inserted.at(0).at(2).toInt(), 0);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(resets.size(), 0);

        ql::test::run(inbox->markMessageAsRead(u"m1"_s));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 2);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 2);
        QVERIFY(changed.at(0).at(2).value<QList<int>>().contains(InboxListModel::ReadRole));
        QCOMPARE(model->data(model->index(2), InboxListModel::ReadRole).toBool(), true);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(resets.size(), 0);
    }

    // Cards are built once: a poll that brings one alert to a thousand builds one card and inserts one row,
    // a refresh bringing the same alerts (the loading state included) builds none and leaves the model alone, marking one alert read
    // builds that one; the relative times still follow the clock.
    void aPollBringingOneAlertToAThousandBuildsOneCard()
    {
        FakeApiServer server;
        QVERIFY(server.start() != 0);
        HeldInboxClock held; // before the run starts, released after it ends
        ql::test::FakeClock& clock = held.clock;
        InboxModelRun fixture(server);
        ql::test::SessionRun* run = fixture.run.get();

        QByteArray thousand = "[";
        for (int index = 1000; index >= 1; --index) {
            thousand += inboxAlertJson("m" + QByteArray::number(index), kInboxModelNow - (1001 - index) * 60'000LL, false);
            thousand += index > 1 ? "," : "]";
        }
        const QByteArray list = "/api/v2/notifications/messages";
        server.on("GET", list, Reply::json(200, thousand), FakeApiServer::PathMatch::Decoded,
                  {{u"operation"_s, u"FIND_BY_DEFAULT"_s}});
        server.on("GET", list, Reply::json(200, "[" + inboxAlertJson("m1001", kInboxModelNow, false) + "]"),
                  FakeApiServer::PathMatch::Decoded, {{u"operation"_s, u"FIND_NEWER_BY_TIME"_s}});
        server.on("PATCH", list + "/m500", Reply::json(200, R"({"id":"m500"})"));

        ql::pages::InboxPageState page;
        InboxListModel* model = page.messages();
        const auto inbox = run->container->notifier(ql::alerts::messageListProvider);
        ql::test::run(inbox->refreshMessages());
        QCOMPARE(model->rowCount(), 1000);
        QCOMPARE(page.cardsBuilt(), 1000);

        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        ql::test::run(inbox->loadNewMessages());
        QCOMPARE(model->rowCount(), 1001);
        QCOMPARE(page.cardsBuilt(), 1001);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(model->data(model->index(0), InboxListModel::IdRole).toString(), u"m1001"_s);

        // The default list again (without the polled one), through a loading state: nothing is built. Once
        // more: the model is given no list, neither for the loading state nor for the answer.
        ql::test::run(inbox->refreshMessages());
        QCOMPARE(page.cardsBuilt(), 1001);
        QCOMPARE(model->rowCount(), 1000);
        const int applied = page.cardListsApplied();
        changed.clear();
        ql::test::run(inbox->refreshMessages());
        QCOMPARE(page.cardsBuilt(), 1001);
        QCOMPARE(page.cardListsApplied(), applied);
        QCOMPARE(changed.size(), 0);

        // Two minutes on, the same alerts again: no card is built, the relative times move on.
        const int row = int(idsIn(*model).indexOf(u"m1000"_s));
        const QString earlier = model->data(model->index(row), InboxListModel::TimeTextRole).toString();
        clock.setNow(clock.now().addSecs(120));
        ql::test::run(inbox->refreshMessages());
        QCOMPARE(page.cardsBuilt(), 1001);
        QCOMPARE(earlier, u"2 minutes ago"_s);
        QCOMPARE(model->data(model->index(row), InboxListModel::TimeTextRole).toString(), u"4 minutes ago"_s);
        QCOMPARE(page.cardListsApplied(), applied + 1); // the loading state's reading moved the times already
        QCOMPARE(resets.size(), 0);

        // Marking one read builds that one.
        changed.clear();
        ql::test::run(inbox->markMessageAsRead(u"m500"_s));
        QCOMPARE(page.cardsBuilt(), 1002);
        QCOMPARE(changed.size(), 1);
    }

    // The communications tab builds its page anew at each visit: the new page builds no card of the alerts
    // already shown (50,000 alerts cost almost a second at each visit). A sign-out empties what is kept, so
    // the next member's page builds its own.
    void aPageBuiltAgainBuildsNoCard()
    {
        FakeApiServer server;
        QVERIFY(server.start() != 0);
        InboxModelRun fixture(server);
        ql::test::SessionRun* run = fixture.run.get();
        server.on("GET", "/api/v2/notifications/messages",
                  Reply::json(200, "[" + inboxAlertJson("m3", kInboxModelNow, false) + ","
                                       + inboxAlertJson("m2", kInboxModelNow - 1000, true) + ","
                                       + inboxAlertJson("m1", kInboxModelNow - 2000, false) + "]"));
        const auto inbox = run->container->notifier(ql::alerts::messageListProvider);
        const QStringList ids {u"m3"_s, u"m2"_s, u"m1"_s};
        {
            ql::pages::InboxPageState first;
            ql::test::run(inbox->refreshMessages());
            QCOMPARE(first.cardsBuilt(), 3);
            QCOMPARE(idsIn(*first.messages()), ids);
        }
        {
            ql::pages::InboxPageState again;
            QCOMPARE(again.cardsBuilt(), 0);
            QCOMPARE(idsIn(*again.messages()), ids);
            QCOMPARE(again.messages()->data(again.messages()->index(1), InboxListModel::ReadRole).toBool(), true);
            ql::test::run(inbox->refreshMessages());
            QCOMPARE(again.cardsBuilt(), 0);
        }
        inbox->logout();
        ql::pages::InboxPageState afterSignOut;
        QCOMPARE(afterSignOut.messages()->rowCount(), 0);
        ql::test::run(inbox->refreshMessages());
        QCOMPARE(afterSignOut.cardsBuilt(), 3);
        QCOMPARE(idsIn(*afterSignOut.messages()), ids);
    }
};

QTEST_MAIN(TestInboxModel)
#include "tst_inbox_model.moc"
