// The inbox as a list model: row-wise changes for every kind of new list (checked by Qt's model tester
// too), texts made when a row is read, and the inbox page's model over the real inbox against the fake
// member API, where a poll that brings one alert inserts one row, marking an alert read changes that row
// alone and a first load of thousands comes in slices that end as one load would.

#include "../session/session_fixture.h"
#include "core/utils/date_util.h"
#include "data/models/mappers/message_mapper.h"
#include "kernel/json/json.h"
#include "kernel/qml_setup.h"
#include "kit/fake_api_server.h"
#include "kit/fake_clock.h"
#include "kit/patience.h"
#include "kit/task_outcome.h"
#include "ui/desktop/pages/alert_card_data.h"
#include "ui/desktop/pages/alert_pages_context.h"
#include "ui/desktop/pages/inbox_list_model.h"
#include "ui/desktop/pages/inbox_page_state.h"
#include "ui/mobile/alert/message_list.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::pages::AlertCardFacts;
using ql::pages::InboxCardPtr;
using ql::pages::InboxListModel;
using ql::test::FakeApiServer;
using ql::test::Reply;

namespace {

/// "a" or "a*" (read) per card, "a!" for a changed title.
QList<InboxCardPtr> cardsOf(const QStringList& specs)
{
    QList<InboxCardPtr> cards;
    for (const QString& spec : specs) {
        AlertCardFacts facts;
        facts.id = spec;
        facts.id.remove(u'*').remove(u'!');
        facts.title = spec.contains(u'!') ? u"Changed "_s + facts.id : u"Alert "_s + facts.id;
        facts.read = spec.contains(u'*');
        cards.append(std::make_shared<const AlertCardFacts>(facts));
    }
    return cards;
}

/// "<id> <title> read|unread" per card.
QStringList describe(const QList<InboxCardPtr>& cards)
{
    QStringList lines;
    for (const InboxCardPtr& card : cards)
        lines << card->id + u' ' + card->title + (card->read ? u" read"_s : u" unread"_s);
    return lines;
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
        QTest::newRow("same list") << QStringList {u"c"_s, u"b"_s, u"a"_s} << QStringList {u"c"_s, u"b"_s, u"a"_s} << 0 << 0 << 0
                                   << QStringList {} << false;
        QTest::newRow("newer alerts in front") << QStringList {u"b"_s, u"a"_s} << QStringList {u"d"_s, u"c"_s, u"b"_s, u"a"_s}
                                               << 1 << 0 << 0 << QStringList {} << false;
        QTest::newRow("older alerts at the back")
            << QStringList {u"b"_s} << QStringList {u"b"_s, u"a"_s, u"z"_s} << 1 << 0 << 0 << QStringList {} << false;
        QTest::newRow("one added in its place")
            << QStringList {u"c"_s, u"a"_s} << QStringList {u"c"_s, u"b"_s, u"a"_s} << 1 << 0 << 0 << QStringList {} << false;
        QTest::newRow("new in front and at the back")
            << QStringList {u"b"_s} << QStringList {u"c"_s, u"b"_s, u"a"_s} << 2 << 0 << 0 << QStringList {} << false;
        QTest::newRow("one marked read") << QStringList {u"c"_s, u"b"_s, u"a"_s} << QStringList {u"c"_s, u"b*"_s, u"a"_s} << 0
                                         << 0 << 0 << QStringList {u"b"_s} << false;
        QTest::newRow("two left together") << QStringList {u"d"_s, u"c"_s, u"b"_s, u"a"_s} << QStringList {u"d"_s, u"a"_s} << 0
                                           << 1 << 0 << QStringList {} << false;
        QTest::newRow("two left apart") << QStringList {u"d"_s, u"c"_s, u"b"_s, u"a"_s} << QStringList {u"c"_s, u"a"_s} << 0 << 2
                                        << 0 << QStringList {} << false;
        QTest::newRow("a refresh replacing all")
            << QStringList {u"b"_s, u"a"_s} << QStringList {u"y"_s, u"x"_s} << 1 << 1 << 0 << QStringList {} << false;
        QTest::newRow("emptied") << QStringList {u"b"_s, u"a"_s} << QStringList {} << 0 << 1 << 0 << QStringList {} << false;
        QTest::newRow("filled") << QStringList {} << QStringList {u"b"_s, u"a"_s} << 1 << 0 << 0 << QStringList {} << false;
        QTest::newRow("moved and changed") << QStringList {u"c"_s, u"b"_s, u"a"_s} << QStringList {u"a!"_s, u"c"_s, u"b"_s} << 0
                                           << 0 << 1 << QStringList {u"a"_s} << false;
        QTest::newRow("reversed") << QStringList {u"c"_s, u"b"_s, u"a"_s} << QStringList {u"a"_s, u"b"_s, u"c"_s} << 0 << 0 << 2
                                  << QStringList {} << false;
        QTest::newRow("everything at once") << QStringList {u"e"_s, u"d"_s, u"c"_s, u"b"_s, u"a"_s}
                                            << QStringList {u"f"_s, u"b*"_s, u"e"_s, u"a"_s, u"g"_s} << 2 << 1 << 1
                                            << QStringList {u"b"_s} << false;
        QTest::newRow("repeated ids in the same order")
            << QStringList {u"b"_s, u"b"_s} << QStringList {u"b*"_s, u"b"_s} << 0 << 0 << 0 << QStringList {u"b"_s} << false;
        QTest::newRow("repeated ids reset") << QStringList {u"b"_s, u"a"_s} << QStringList {u"b"_s, u"b"_s} << 0 << 0 << 0
                                            << QStringList {} << true;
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

        QCOMPARE(describe(model.cards()), describe(cardsOf(after)));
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
        QCOMPARE(model.data(model.index(1), InboxListModel::CardRole).toMap(),
                 ql::pages::alertCardData(*cardsOf({u"a"_s}).first(), ql::DateUtil::nowMSecsSinceEpoch()));
        QCOMPARE(model.get(1).value(u"id"_s).toString(), u"a"_s);
        QVERIFY(model.get(2).isEmpty());
        QVERIFY(!model.data(model.index(2), InboxListModel::IdRole).isValid());
    }

    // A row's texts are made when a text of it is first read, once, and made again only when its alert
    // changed; the facts (id, title, read, …) need none.
    void textsAreMadeWhenARowIsRead()
    {
        InboxListModel model;
        model.setCards(cardsOf({u"c"_s, u"b"_s, u"a"_s}));
        for (int row = 0; row < 3; ++row) {
            for (const int role : {InboxListModel::IdRole, InboxListModel::TitleRole, InboxListModel::ReadRole,
                                   InboxListModel::ImageIdRole, InboxListModel::HighPriorityRole})
                QVERIFY(model.data(model.index(row), role).isValid());
        }
        QCOMPARE(model.textsMade(), 0);

        QCOMPARE(model.data(model.index(1), InboxListModel::CardRole).toMap().value(u"title"_s).toString(), u"Alert b"_s);
        QCOMPARE(model.textsMade(), 1);
        QVERIFY(!model.data(model.index(1), InboxListModel::TimeTextRole).toString().isEmpty());
        QVERIFY(!model.data(model.index(1), InboxListModel::FullTimeRole).toString().isEmpty());
        model.data(model.index(1), InboxListModel::BodyRole);
        QCOMPARE(model.textsMade(), 1);
        model.data(model.index(2), InboxListModel::TimeTextRole);
        QCOMPARE(model.textsMade(), 2);

        // The same alerts again (new card objects, equal facts) keep their texts; a changed one is made anew
        // when read, and its map says what changed.
        model.setCards(cardsOf({u"c"_s, u"b*"_s, u"a"_s}));
        model.data(model.index(2), InboxListModel::CardRole);
        QCOMPARE(model.textsMade(), 2);
        QCOMPARE(model.data(model.index(1), InboxListModel::CardRole).toMap().value(u"read"_s).toBool(), true);
        QCOMPARE(model.textsMade(), 3);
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
        const auto alert = ql::data::toEntity(
            ql::data::MessageDetailModel::fromJson(ql::json::Json {{"id", "m"}, {"body", body.toStdString()}}));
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
    // a refresh bringing the same alerts (the loading state included) builds none and leaves the model alone, marking one alert
    // read builds that one; the relative times still follow the clock.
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
        QL_TRY_COMPARE(model->rowCount(), 1000);
        QCOMPARE(page.cardsBuilt(), 1000);
        QCOMPARE(model->textsMade(), 0); // no row shown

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

        // Two minutes on, the same alerts again: no card is built, the relative time of the row shown moves on
        // (that row alone changes, its time and card), the model is given no list.
        const int row = int(idsIn(*model).indexOf(u"m1000"_s));
        const QString earlier = model->data(model->index(row), InboxListModel::TimeTextRole).toString();
        clock.setNow(clock.now().addSecs(120));
        ql::test::run(inbox->refreshMessages());
        QCOMPARE(page.cardsBuilt(), 1001);
        QCOMPARE(earlier, u"2 minutes ago"_s);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), row);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), row);
        QVERIFY(changed.at(0).at(2).value<QList<int>>().contains(InboxListModel::TimeTextRole));
        QCOMPARE(model->data(model->index(row), InboxListModel::TimeTextRole).toString(), u"4 minutes ago"_s);
        QCOMPARE(model->get(row).value(u"timeText"_s).toString(), u"4 minutes ago"_s);
        QCOMPARE(page.cardListsApplied(), applied);
        QCOMPARE(resets.size(), 0);

        // Marking one read builds that one.
        changed.clear();
        ql::test::run(inbox->markMessageAsRead(u"m500"_s));
        QCOMPARE(page.cardsBuilt(), 1002);
        QCOMPARE(changed.size(), 1);
    }

    // New lists given while slices arrive: the next step starts from the rows held and ends with the last list.
    void newListsWhileSlicesArrive()
    {
        QStringList first;
        for (int index = 1000; index >= 1; --index)
            first << u"a%1"_s.arg(index);
        InboxListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        model.setCards(cardsOf(first));
        QCOMPARE(model.rowCount(), InboxListModel::kRowsPerSlice);
        QVERIFY(model.slicing());

        // A poll before the next slice: one new alert in front, one held alert marked read, one not yet shown too.
        QStringList second = QStringList {u"new"_s} + first;
        second[10] += u'*';
        second[900] += u'*';
        model.setCards(cardsOf(second));
        QCOMPARE(model.rowCount(), 2 * InboxListModel::kRowsPerSlice);
        QCOMPARE(model.data(model.index(10), InboxListModel::ReadRole).toBool(), true);
        QL_TRY_VERIFY(!model.slicing());
        QCOMPARE(describe(model.cards()), describe(cardsOf(second)));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(removed.size(), 0);

        // Emptied while slices arrive (a sign-out): empty at once, nothing comes later.
        model.setCards(cardsOf(first.mid(0, 10)));
        model.setCards(cardsOf(first));
        QVERIFY(model.slicing());
        model.setCards({});
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.slicing());
        QTest::qWait(20); // checks an absence: no slice comes later
        QCOMPARE(model.rowCount(), 0);
    }

    // A first load of thousands comes in slices, front first, one per event-loop turn: every step holds the
    // alerts in the answer's order with their unread marks, the selection stands throughout, a poll puts its
    // alert in front, and the last step holds what one load would.
    void aFirstLoadOfThousandsComesInSlices()
    {
        FakeApiServer server;
        QVERIFY(server.start() != 0);
        HeldInboxClock held;
        InboxModelRun fixture(server);
        ql::test::SessionRun* run = fixture.run.get();

        constexpr int kCount = 2500;
        QByteArray answer = "[";
        QStringList expected;
        QHash<QString, bool> readById;
        for (int index = kCount; index >= 1; --index) {
            const QByteArray id = "m" + QByteArray::number(index);
            const bool read = index % 3 == 0;
            answer += inboxAlertJson(id, kInboxModelNow - (kCount + 1 - index) * 60'000LL, read);
            answer += index > 1 ? "," : "]";
            expected << QString::fromLatin1(id);
            readById.insert(QString::fromLatin1(id), read);
        }
        const QByteArray list = "/api/v2/notifications/messages";
        server.on("GET", list, Reply::json(200, answer), FakeApiServer::PathMatch::Decoded,
                  {{u"operation"_s, u"FIND_BY_DEFAULT"_s}});
        server.on("GET", list, Reply::json(200, "[" + inboxAlertJson("m9999", kInboxModelNow, false) + "]"),
                  FakeApiServer::PathMatch::Decoded, {{u"operation"_s, u"FIND_NEWER_BY_TIME"_s}});
        server.on("GET", list + "/m7", Reply::json(200, inboxAlertJson("m7", kInboxModelNow - 2494 * 60'000LL, false)));

        ql::pages::InboxPageState page;
        InboxListModel* model = page.messages();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        page.select(u"m7"_s); // an alert of the last slice
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QStringList problems;
        QList<int> counts;
        connect(model, &QAbstractItemModel::rowsInserted, this, [&] {
            counts << model->rowCount();
            const QStringList ids = idsIn(*model);
            // In the answer's order (the polled alert in front once it came).
            qsizetype at = 0;
            for (const QString& id : ids) {
                if (id == u"m9999"_s)
                    continue;
                at = expected.indexOf(id, at);
                if (at < 0)
                    problems << u"out of order: "_s + id;
            }
            for (int row = 0; row < model->rowCount(); ++row) {
                const QString id = ids.at(row);
                if (model->data(model->index(row), InboxListModel::ReadRole).toBool() != readById.value(id, false))
                    problems << u"wrong unread mark: "_s + id;
            }
            if (page.selectedId() != u"m7"_s || !page.hasSelection())
                problems << u"selection lost at "_s + QString::number(model->rowCount());
        });

        const auto inbox = run->container->notifier(ql::alerts::messageListProvider);
        ql::test::run(inbox->refreshMessages());
        // The first slice with the answer, the rest in later turns.
        QCOMPARE(counts.value(0), InboxListModel::kRowsPerSlice);
        QCOMPARE(page.showLoadingOverlay(), false);
        QCOMPARE(page.showEmpty(), false);

        QL_TRY_VERIFY(model->rowCount() > InboxListModel::kRowsPerSlice);
        ql::test::run(inbox->loadNewMessages()); // a poll, perhaps between two slices
        QL_TRY_VERIFY(!model->slicing());

        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"; "_s)));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(removed.size(), 0);
        // Slices of at most kRowsPerSlice new rows (the polled alert may come with one).
        for (int step = 0; step < counts.size(); ++step)
            QVERIFY(counts.at(step) - (step ? counts.at(step - 1) : 0) <= InboxListModel::kRowsPerSlice);
        QVERIFY(counts.size() >= (kCount + InboxListModel::kRowsPerSlice - 1) / InboxListModel::kRowsPerSlice);
        QCOMPARE(inserted.size(), counts.size());
        QCOMPARE(idsIn(*model), QStringList {u"m9999"_s} + expected);
        QCOMPARE(model->cards(), model->wanted());
        QCOMPARE(page.selectedId(), u"m7"_s);

        // One load of the same alerts into a page built now: the same rows in the same order with the same cards.
        ql::pages::InboxPageState again;
        QL_TRY_VERIFY(!again.messages()->slicing());
        QCOMPARE(describe(again.messages()->cards()), describe(model->cards()));
        QCOMPARE(again.messages()->data(again.messages()->index(kCount), InboxListModel::CardRole).toMap(),
                 model->data(model->index(kCount), InboxListModel::CardRole).toMap());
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

#include "tst_inbox_model.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestInboxModel)
