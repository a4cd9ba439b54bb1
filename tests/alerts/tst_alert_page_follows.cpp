// The alert page follows its alert, in a real QML engine against the fake member API through the program's
// own opener: each control of the page shows the state of the alert it shows after the page changed alert
// (a click in the list, wide and narrow; an alert that opened by itself; the way back from one); what the
// member typed (a reply draft, a custom form) is there again after an alert opened by itself over it.

#include "opening_world.h"
#include "ql_localization/localization.h"
#include "ui/mobile/alert/components/message_details.h"
#include "ui/mobile/safety/custom_form_model.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <functional>

void qml_register_types_Quillorane_Safety();

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::json::Json;
using ql::test::OpeningWorld;
using ql::test::Reply;

namespace {

const QString kFirst = u"f1"_s;
const QString kSecond = u"s1"_s;

QByteArray followsPng()
{
    QImage image(QSize(48, 32), QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// The bytes of a short sound (only its player looks at them: a fake output).
const QByteArray kSound = "RIFF sound";

/// One control of the page: what the first and the second alert carry, what the member does on the first,
/// and what the page must show for the second.
struct ControlCase {
    Json first = Json::object();
    Json second = Json::object();
    std::function<void(OpeningWorld&)> onFirst = [](OpeningWorld&) {};
    std::function<void(OpeningWorld&)> checkSecond = [](OpeningWorld&) {};
};

void setting(Json& alert, Json values)
{
    for (auto& [key, value] : values.items())
        alert["setting"][key] = value;
}

QQuickItem* onPage(OpeningWorld& world, const QString& name)
{
    return world.shownIn(u"AlertDetailPage"_s, name);
}

QList<QQuickItem*> allOnPage(OpeningWorld& world, const QString& name)
{
    QList<QQuickItem*> found;
    if (QQuickItem* page = world.shown(u"AlertDetailPage"_s))
        ql::test::collectNamed(page, name, found);
    return found;
}

Json poll(const QString& id, const QStringList& options)
{
    Json choices = Json::array();
    for (qsizetype i = 0; i < options.size(); ++i)
        choices.push_back({{"id", (id + u"-o"_s + QString::number(i)).toStdString()}, {"text", options.at(i).toStdString()}});
    return Json::array({{{"id", (id + u"-poll"_s).toStdString()}, {"question", "How are you?"}, {"options", choices}}});
}

ControlCase controlCase(const QString& control, OpeningWorld& world)
{
    ControlCase made;
    if (control == u"confirm"_s) {
        setting(made.first, {{"requireConfirm", true}});
        setting(made.second, {{"requireConfirm", true}});
        made.onFirst = [](OpeningWorld& world) {
            QL_TRY_VERIFY(onPage(world, u"confirmButton"_s));
            world.click(onPage(world, u"confirmButton"_s));
            QL_TRY_COMPARE(world.confirmations(kFirst), 1);
            QL_TRY_VERIFY(onPage(world, u"confirmedNote"_s));
        };
        made.checkSecond = [](OpeningWorld& world) {
            QL_TRY_VERIFY(onPage(world, u"confirmButton"_s));
            QVERIFY(!onPage(world, u"confirmedNote"_s));
            world.click(onPage(world, u"confirmButton"_s));
            QL_TRY_COMPARE(world.confirmations(kSecond), 1);
            QL_TRY_VERIFY(onPage(world, u"confirmedNote"_s));
            QCOMPARE(world.confirmations(kFirst), 1);
        };
    } else if (control == u"confirmation received"_s) {
        setting(made.first, {{"requireConfirm", true}});
        setting(made.second, {{"requireConfirm", true}});
        made.second["state"]["confirmed"] = true;
        made.onFirst = [](OpeningWorld& world) { QL_TRY_VERIFY(onPage(world, u"confirmButton"_s)); };
        made.checkSecond = [](OpeningWorld& world) {
            QL_TRY_VERIFY(onPage(world, u"confirmedNote"_s));
            QVERIFY(!onPage(world, u"confirmButton"_s));
        };
    } else if (control == u"reply"_s) {
        setting(made.first, {{"requestComment", true}});
        setting(made.second, {{"requestComment", true}});
        made.onFirst = [](OpeningWorld& world) {
            QL_TRY_VERIFY(world.slotItem(u"replyButtonSlot"_s));
            world.click(world.slotItem(u"replyButtonSlot"_s));
            QL_TRY_VERIFY(world.shown(u"replyComment"_s));
            QL_TRY_VERIFY(world.shown(u"replyComment"_s)->property("editor").value<QQuickItem*>()->hasActiveFocus());
            ql::test::typeText(world.window.get(), u"Draft for the first"_s);
            QTest::keyClick(world.window.get(), Qt::Key_Escape);
            QL_TRY_COMPARE(world.sheetsShown(), 0);
        };
        made.checkSecond = [](OpeningWorld& world) {
            QL_TRY_VERIFY(world.slotItem(u"replyButtonSlot"_s));
            world.click(world.slotItem(u"replyButtonSlot"_s));
            QL_TRY_VERIFY(world.shown(u"replyComment"_s));
            QCOMPARE(world.shown(u"replyComment"_s)->property("text").toString(), QString());
            QL_TRY_VERIFY(world.shown(u"replyComment"_s)->property("editor").value<QQuickItem*>()->hasActiveFocus());
            ql::test::typeText(world.window.get(), u"Safe"_s);
            world.click(world.shown(u"Auto_Button_send-message"_s));
            QL_TRY_COMPARE(world.replies(kSecond), 1);
            QCOMPARE(world.replyBody(kSecond), QByteArray(R"({"body":"Safe"})"));
            QCOMPARE(world.replies(kFirst), 0);
        };
    } else if (control == u"poll answer"_s) {
        made.first["surveys"] = poll(kFirst, {u"I am safe"_s, u"I need help"_s});
        made.second["surveys"] = poll(kSecond, {u"On site"_s, u"Away"_s});
        made.onFirst = [](OpeningWorld& world) {
            QL_TRY_VERIFY(onPage(world, u"pollOption"_s));
            world.click(onPage(world, u"pollOption"_s));
            QL_TRY_COMPARE(world.undoBarsShown(), 1);
            QVERIFY(!onPage(world, u"pollOption"_s)->isEnabled());
        };
        made.checkSecond = [](OpeningWorld& world) {
            // The first alert's notice went with its page; the second alert's options take a tap.
            QCOMPARE(world.undoBarsShown(), 0);
            if (!world.emergencyShown().isEmpty())
                return;
            QL_TRY_VERIFY(onPage(world, u"pollOption"_s)
                          && onPage(world, u"pollOption"_s)->property("text").toString() == u"On site"_s);
            for (QQuickItem* option : allOnPage(world, u"pollOption"_s))
                QVERIFY(option->isEnabled());
            // The answer chosen for the first alert still goes, to it alone, and the alert is read again.
            int readings = 0;
            const ql::Subscription first = world.container().listen(ql::alerts::messageDetailsProvider(kFirst),
                                                                    [&readings](const auto&, const auto&) { ++readings; });
            world.run->clock().advance(std::chrono::seconds(3));
            QL_TRY_COMPARE(world.pollAnswers(kFirst), 1);
            QCOMPARE(world.pollAnswers(kSecond), 0);
            QL_TRY_VERIFY(readings > 0);
        };
    } else if (control == u"audio"_s) {
        made.first["audios"] = Json::array({{{"id", "au-f"}, {"name", "first.m4a"}}});
        made.first["attachments"] = Json::array({{{"id", "at-f"}, {"name", "first.wav"}}});
        made.second["audios"] = Json::array({{{"id", "au-s"}, {"name", "second.m4a"}}});
        made.second["attachments"] = Json::array({{{"id", "at-s"}, {"name", "second.wav"}}});
        for (const char* path : {"/api/v2/resources/audios/au-f", "/api/v2/resources/audios/au-s",
                                 "/api/v2/resources/attachments/at-f", "/api/v2/resources/attachments/at-s"})
            world.run->server->on("GET", path, Reply {200, kSound});
        made.onFirst = [](OpeningWorld& world) {
            // The clip takes a click once its sound has come (a reading of the alert makes its chip anew).
            QVERIFY(QTest::qWaitFor(
                [&world] {
                    QQuickItem* tap = onPage(world, u"audioTap"_s);
                    if (tap && tap->isEnabled() && !world.clipsPlayer->isPlaying())
                        world.click(tap);
                    return world.clipsPlayer->isPlaying();
                },
                ql::test::patienceMs()));
            QL_TRY_VERIFY(onPage(world, u"attachment-download-at-f"_s));
            world.click(onPage(world, u"attachment-download-at-f"_s));
            QL_TRY_VERIFY(world.attachmentsPlayer->isPlaying());
            QL_TRY_VERIFY(onPage(world, u"attachment-download-at-f"_s)->property("text").toString().startsWith(u"\u25a0"_s));
        };
        made.checkSecond = [](OpeningWorld& world) {
            QL_TRY_VERIFY(onPage(world, u"attachment-download-at-s"_s));
            QL_TRY_VERIFY(onPage(world, u"audio-au-s"_s));
            QVERIFY(onPage(world, u"attachment-download-at-s"_s)->property("text").toString().startsWith(u"\u2b07"_s));
            QL_TRY_COMPARE(ql::test::namedText(onPage(world, u"audio-au-s"_s), u"audioLabel"_s),
                           ql::Localization::current().playAudio());
            // Nothing of the first alert plays on with no control left to stop it.
            QVERIFY(!world.clipsPlayer->isPlaying());
            QVERIFY(!world.attachmentsPlayer->isPlaying());
        };
    } else if (control == u"images"_s) {
        made.first["images"] = Json::array({{{"id", "img-f1"}, {"name", "a.png"}},
                                            {{"id", "img-f2"}, {"name", "b.png"}},
                                            {{"id", "img-f3"}, {"name", "c.png"}}});
        // As many images as the first: the banner keeps its pages, only their images change.
        made.second["images"] = Json::array({{{"id", "img-s1"}, {"name", "d.png"}},
                                             {{"id", "img-s2"}, {"name", "e.png"}},
                                             {{"id", "img-s3"}, {"name", "f.png"}}});
        for (const char* path :
             {"/api/v2/resources/images/img-f1", "/api/v2/resources/images/img-f2", "/api/v2/resources/images/img-f3",
              "/api/v2/resources/images/img-s1", "/api/v2/resources/images/img-s2", "/api/v2/resources/images/img-s3"})
            world.run->server->on("GET", path, Reply {200, followsPng(), {{"Content-Type", "image/png"}}});
        made.onFirst = [](OpeningWorld& world) {
            QL_TRY_VERIFY(onPage(world, u"bannerDot1"_s));
            world.click(onPage(world, u"bannerDot1"_s));
            QL_TRY_COMPARE(onPage(world, u"bannerView"_s)->property("currentIndex").toInt() % 3, 1);
        };
        made.checkSecond = [](OpeningWorld& world) {
            QL_TRY_VERIFY(onPage(world, u"bannerView"_s));
            QQuickItem* view = onPage(world, u"bannerView"_s);
            // The page in view is the second alert's first image.
            QL_TRY_VERIFY(view->property("currentItem").value<QQuickItem*>()
                          && view->property("currentItem").value<QQuickItem*>()->property("item").value<QQuickItem*>());
            auto* image = view->property("currentItem").value<QQuickItem*>()->property("item").value<QQuickItem*>();
            QL_TRY_COMPARE(image->property("imageId").toString(), u"img-s1"_s);
            QCOMPARE(view->property("currentIndex").toInt() % 3, 0);
        };
    } else if (control == u"incident"_s) {
        made.first["incidentId"] = 7;
        made.first["incidentName"] = "Flood";
        made.onFirst = [](OpeningWorld& world) { QL_TRY_VERIFY(onPage(world, u"incidentHeader"_s)); };
        made.checkSecond = [](OpeningWorld& world) {
            QL_TRY_VERIFY(onPage(world, u"alertTitle"_s));
            QVERIFY(!onPage(world, u"incidentHeader"_s));
        };
    } else if (control == u"read mark"_s) {
        made.second["state"]["read"] = false;
        made.checkSecond = [](OpeningWorld& world) {
            QL_TRY_COMPARE(world.readMarks(kSecond), 1);
            QCOMPARE(world.readMarks(kFirst), 0);
        };
    }
    return made;
}

/// The alert page shows `id`, loaded.
bool pageShowsLoaded(OpeningWorld& world, const QString& id)
{
    QQuickItem* title = onPage(world, u"alertTitle"_s);
    return world.alertPageShows() == id && title && title->property("text").toString() == u"Title "_s + id;
}

} // namespace

class TestAlertPageFollows : public QObject {
    Q_OBJECT

    ql::test::QmlTestTheme m_theme {false};

private slots:
    void initTestCase() { qml_register_types_Quillorane_Safety(); }

    /// Each control of the alert page shows the first alert in one state, then the page shows the second
    /// alert in the other: by a click in the list (wide, the same page; narrow, through the list), by the
    /// second opening by itself over the first, by the way back from the first that opened by itself over
    /// the second, or by a threat opening over the page. The page shows the second alert's state.
    void controlsShowTheAlertShown_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("road");
        const QStringList roads {u"list, wide"_s, u"list, narrow"_s, u"opened by itself, wide"_s, u"way back, narrow"_s};
        for (const QString& control : {u"confirm"_s, u"confirmation received"_s, u"reply"_s, u"poll answer"_s, u"audio"_s,
                                       u"images"_s, u"incident"_s, u"read mark"_s}) {
            for (const QString& road : roads) {
                // Shown first, the second alert was read before the way back.
                if (control == u"read mark"_s && road == u"way back, narrow"_s)
                    continue;
                QTest::newRow(qPrintable(control + u", "_s + road)) << control << road;
            }
        }
        QTest::newRow("poll answer, a threat opens") << u"poll answer"_s << u"threat opens, wide"_s;
    }
    void controlsShowTheAlertShown()
    {
        QFETCH(QString, control);
        QFETCH(QString, road);
        OpeningWorld world;
        ControlCase made = controlCase(control, world);
        const bool narrow = road.endsWith(u"narrow"_s);
        // The alert that opens by itself is the newest, unread and urgent.
        const bool firstOpens = road.startsWith(u"way back"_s);
        const bool secondOpens = road.startsWith(u"opened by itself"_s) || road.startsWith(u"threat"_s);
        Json first = ql::test::openingAlert(kFirst, firstOpens ? 2000 : 1000, false, firstOpens, !firstOpens);
        Json second =
            ql::test::openingAlert(kSecond, firstOpens ? 1000 : 2000, road.startsWith(u"threat"_s), secondOpens, !secondOpens);
        first.update(made.first, true);
        second.update(made.second, true);
        if (secondOpens)
            second["state"]["read"] = false;
        world.serve(firstOpens    ? QList<Json> {second}
                    : secondOpens ? QList<Json> {first}
                                  : QList<Json> {second, first},
                    {first, second});
        QVERIFY(world.showInbox(narrow ? 440 : 1200));
        const QString shownFirst = firstOpens ? kSecond : kFirst;
        QL_TRY_VERIFY(world.shown(u"card-"_s + shownFirst));
        world.clickCard(shownFirst);
        QL_TRY_VERIFY(pageShowsLoaded(world, shownFirst));
        if (firstOpens) {
            world.serveNewer({first});
            world.poll();
            QL_TRY_VERIFY(pageShowsLoaded(world, kFirst));
        }

        made.onFirst(world);
        if (QTest::currentTestFailed())
            return;

        if (road.startsWith(u"list"_s)) {
            if (narrow) {
                world.click(world.shown(u"appBarBack"_s));
                QL_TRY_VERIFY(world.shown(u"card-"_s + kSecond));
            }
            world.clickCard(kSecond);
        } else if (firstOpens) {
            world.click(world.shown(u"appBarBack"_s));
        } else {
            world.serveNewer({second});
            world.poll();
        }
        if (road.startsWith(u"threat"_s))
            QL_TRY_COMPARE(world.emergencyShown(), kSecond);
        else
            QL_TRY_VERIFY(pageShowsLoaded(world, kSecond));
        made.checkSecond(world);
    }

    /// The priority tone plays for each alert that opens as high priority, also when the page showed
    /// another alert opened so before.
    void priorityToneForEachAlertOpenedAsHighPriority()
    {
        ql::data::NotificationSettingEntity sounds;
        sounds.prioritySound = u"default"_s;
        sounds.nonPrioritySound = u"None"_s;
        sounds.criticalSound = u"None"_s;
        OpeningWorld world(sounds);
        const Json first = ql::test::openingAlert(kFirst, 1000, false, true, false);
        const Json second = ql::test::openingAlert(kSecond, 2000, false, true, false);
        world.serve({}, {first, second});
        QVERIFY(world.showInbox());
        world.serveNewer({first});
        world.poll();
        QL_TRY_VERIFY(pageShowsLoaded(world, kFirst));
        QL_TRY_COMPARE(world.attachmentsOutput->plays, 1);
        world.serveNewer({second});
        world.poll();
        QL_TRY_VERIFY(pageShowsLoaded(world, kSecond));
        QL_TRY_COMPARE(world.attachmentsOutput->plays, 2);
        // Once per opening: a reload of the same alert plays nothing more.
        QCOMPARE(world.attachmentsOutput->sources.size(), 2);
    }

    /// The inbox's refresh after an alert opened by itself is still on its way when the member clicks another
    /// card: the list takes the click (the refresh is the opener's, not the member's: no loading cover), the
    /// page shows the alert clicked, and the refresh's answer keeps it.
    void aCardClickedWhileTheOpenersRefreshLoadsOpens_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1200;
        QTest::newRow("narrow, back to the list") << 440;
    }
    void aCardClickedWhileTheOpenersRefreshLoadsOpens()
    {
        QFETCH(int, width);
        OpeningWorld world;
        const Json listed = ql::test::openingAlert(u"a1"_s, 1000, false, false, true);
        const Json opens = ql::test::openingAlert(u"b1"_s, 2000, false, true, false);
        world.serve({listed}, {listed, opens});
        QVERIFY(world.showInbox(width));
        // From now on the inbox's refreshes wait for the test.
        world.run->server->on("GET", "/api/v2/notifications/messages", ql::test::Action::hold(),
                              ql::test::FakeApiServer::PathMatch::Decoded, {{u"operation"_s, u"FIND_BY_DEFAULT"_s}});
        world.serveNewer({opens});
        world.poll();
        QL_TRY_VERIFY(pageShowsLoaded(world, u"b1"_s));
        QL_TRY_COMPARE(world.run->server->heldReplies().size(), 1);
        if (width < 1200) {
            world.click(world.shown(u"appBarBack"_s));
            QL_TRY_VERIFY(world.shown(u"card-a1"_s));
        }
        world.clickCard(u"a1"_s);
        QL_TRY_VERIFY(pageShowsLoaded(world, u"a1"_s));
        QVERIFY(world.run->server->heldReplies().first()->reply(Reply::json(200, ql::test::alertsJson({opens, listed}))));
        QL_TRY_VERIFY(!world.container().read(ql::alerts::messageListProvider).isLoading());
        QCOMPARE(world.alertPageShows(), u"a1"_s);
        QVERIFY(pageShowsLoaded(world, u"a1"_s));
    }

    /// What the member typed is there again after an alert opened by itself over it: the reply draft of
    /// an alert when its reply opens again (then sent to it), a custom form on the page it was on with its
    /// answers (by the way back from a high-priority alert, or opened again after a threat's window).
    void whatWasTypedIsKeptAcrossAnAlertThatOpensByItself_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("threat");
        QTest::newRow("reply draft, a threat opens") << u"reply"_s << true;
        QTest::newRow("reply draft, a high-priority alert opens") << u"reply"_s << false;
        QTest::newRow("custom form, a threat opens") << u"form"_s << true;
        QTest::newRow("custom form, a high-priority alert opens") << u"form"_s << false;
    }
    void whatWasTypedIsKeptAcrossAnAlertThatOpensByItself()
    {
        QFETCH(QString, typed);
        QFETCH(bool, threat);
        OpeningWorld world;
        const Json asks = ql::test::openingAlert(u"a1"_s, 1000, false, false, true, {{"requestComment", true}});
        const Json opens = ql::test::openingAlert(u"b1"_s, 2000, threat, !threat, false);
        world.serve({asks}, {asks, opens});
        const bool form = typed == u"form"_s;
        QVERIFY(world.showInbox(form ? 440 : 1200));
        const QString draft = QString(u"Smoke on the third floor, east stairs blocked. "_s).repeated(3).left(100);

        const ql::rest::QLCustomButton button = reportButton();
        if (form) {
            QVariantMap extra {{u"button"_s, QVariant::fromValue(button)}};
            ql::test::run(world.run->router->push(u"/safety/customForm"_s, extra));
            QL_TRY_VERIFY(world.settled() && world.topPage() && world.topPage()->objectName() == u"CustomFormPage"_s);
            auto* model = formOf(world.topPage());
            QVERIFY(model);
            QCOMPARE(model->setText(0, draft), draft);
            model->choose(1, u"Yes"_s);
            QL_TRY_VERIFY(world.shown(u"customFormButton"_s) && world.shown(u"customFormButton"_s)->isEnabled());
            ql::test::callPressAction(world.shown(u"customFormButton"_s));
            QL_TRY_COMPARE(model->counter(), u"2/3"_s);
        } else {
            world.clickCard(u"a1"_s);
            QL_TRY_VERIFY(world.slotItem(u"replyButtonSlot"_s));
            world.click(world.slotItem(u"replyButtonSlot"_s));
            QL_TRY_VERIFY(world.shown(u"replyComment"_s)
                          && world.shown(u"replyComment"_s)->property("editor").value<QQuickItem*>()->hasActiveFocus());
            ql::test::typeText(world.window.get(), draft);
            QCOMPARE(world.shown(u"replyComment"_s)->property("text").toString(), draft);
        }

        world.serveNewer({opens});
        world.poll();
        if (threat) {
            QL_TRY_COMPARE(world.emergencyShown(), u"b1"_s);
            QL_TRY_VERIFY(world.settled() && world.shown(u"emergencyBack"_s));
            world.click(world.shown(u"emergencyBack"_s));
            QL_TRY_COMPARE(world.run->router->location(), u"/home"_s);
        } else {
            QL_TRY_VERIFY(pageShowsLoaded(world, u"b1"_s));
        }
        QCOMPARE(world.sheetsShown(), 0);

        if (form) {
            if (threat) {
                // Back from the threat lands home: the member opens the form again.
                QVariantMap extra {{u"button"_s, QVariant::fromValue(button)}};
                ql::test::run(world.run->router->push(u"/safety/customForm"_s, extra));
            } else {
                // The way back from the alert brings the form's page back.
                QL_TRY_VERIFY(world.settled());
                world.click(world.shown(u"appBarBack"_s));
            }
            QL_TRY_VERIFY(world.settled() && world.topPage() && world.topPage()->objectName() == u"CustomFormPage"_s);
            auto* model = formOf(world.topPage());
            QVERIFY(model);
            QCOMPARE(model->counter(), u"2/3"_s);
            QL_TRY_COMPARE(world.topPage()->property("swipe").value<QObject*>()->property("currentIndex").toInt(), 1);
            QCOMPARE(model->data(model->index(0), ql::safety::CustomFormModel::FirstValueRole).toString(), draft);
            QCOMPARE(model->data(model->index(1), ql::safety::CustomFormModel::FirstValueRole).toString(), u"Yes"_s);
            return;
        }
        world.clickCard(u"a1"_s);
        QL_TRY_VERIFY(pageShowsLoaded(world, u"a1"_s));
        QL_TRY_VERIFY(world.slotItem(u"replyButtonSlot"_s));
        world.click(world.slotItem(u"replyButtonSlot"_s));
        QL_TRY_VERIFY(world.shown(u"replyComment"_s));
        QCOMPARE(world.shown(u"replyComment"_s)->property("text").toString(), draft);
        // Typing goes on after it.
        QL_TRY_VERIFY(world.shown(u"replyComment"_s)->property("editor").value<QQuickItem*>()->hasActiveFocus());
        ql::test::typeText(world.window.get(), u" Out."_s);
        world.click(world.shown(u"Auto_Button_send-message"_s));
        QL_TRY_COMPARE(world.replies(u"a1"_s), 1);
        QCOMPARE(world.replyBody(u"a1"_s), (u"{\"body\":\""_s + draft + u" Out.\"}"_s).toUtf8());
        QCOMPARE(world.replies(u"b1"_s), 0);
        // Sent: the draft goes.
        QL_TRY_COMPARE(world.sheetsShown(), 0);
        world.click(world.slotItem(u"replyButtonSlot"_s));
        QL_TRY_VERIFY(world.shown(u"replyComment"_s));
        QCOMPARE(world.shown(u"replyComment"_s)->property("text").toString(), QString());
    }

private:
    /// A report button whose form asks for a text, a choice and a date.
    static ql::rest::QLCustomButton reportButton()
    {
        ql::rest::QLCustomButton button;
        button.id = 12;
        button.name = u"Incident report"_s;
        button.type = u"CustomForm"_s;
        ql::rest::QLAction trigger;
        trigger.name = u"triggerIncident"_s;
        ql::rest::QLIncidentTemplate incident;
        incident.id = 345;
        const auto item = [](qint64 id, const QString& name, const QString& type, QStringList options = {}) {
            ql::rest::QLFormItem made;
            made.id = id;
            made.name = name;
            made.type = type;
            made.isRequired = true;
            for (const QString& text : options) {
                ql::rest::QLVariableOption option;
                option.text = text;
                made.variableOptions.append(option);
            }
            return made;
        };
        incident.formItems = {item(1, u"What happened?"_s, u"Textarea"_s),
                              item(2, u"Anyone hurt?"_s, u"Single"_s, {u"Yes"_s, u"No"_s}), item(3, u"When?"_s, u"Date"_s)};
        trigger.incidentTemplate = incident;
        button.actions.append(trigger);
        return button;
    }
    static ql::safety::CustomFormModel* formOf(QQuickItem* page)
    {
        return qobject_cast<ql::safety::CustomFormModel*>(page->property("form").value<QObject*>());
    }
};

#include "tst_alert_page_follows.moc"

} // namespace QL_FILE_SCOPE

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QL_FILE_SCOPE::TestAlertPageFollows test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
