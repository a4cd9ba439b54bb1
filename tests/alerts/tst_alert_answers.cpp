// An alert's answers against the fake member API: confirming receipt, the inline poll's undo window
// on the fake clock, the reply's validation, bodies and failures, and the list of answers given.

#include "answers_fixture.h"
#include "core/location/ql_location.h"
#include "kit/patience.h"
#include "kit/temp_home.h"
#include "platform/geolocation/fake_geolocation.h"
#include "ui/mobile/alert/forms/confirm_button_state.h"
#include "ui/mobile/alert/forms/inline_poll_state.h"
#include "ui/mobile/alert/forms/reply_form_state.h"
#include "ui/mobile/alert/forms/reply_list_state.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace ql::alerts;
using ql::test::Reply;

namespace {

// The trailing slash lets a test append an id to get a route: adding "m1" gives
// /api/v2/notifications/messages/m1. The poll and reply routes are built the same way.
const QByteArray kMessages = "/api/v2/notifications/messages/";

// `createdAt` is in milliseconds since the epoch and goes in as a bare JSON number.
// `requireConfirm` stays true in both variants, so whether the confirm button shows depends on
// `confirmed` and not on the setting.
QByteArray confirmAlert(qint64 createdAt, bool confirmed = false)
{
    return "{\"id\":\"m1\",\"title\":\"Confirm me\",\"setting\":{\"requireConfirm\":true},\"state\":{\"read\":true,"
           "\"confirmed\":"
           + QByteArray(confirmed ? "true" : "false") + "},\"createdAt\":" + QByteArray::number(createdAt) + "}";
}

// `results` is spliced in as raw JSON, so it must be a complete array. The text ends with the
// closing brace of the alert itself, and the list test relies on that when it cuts off one
// character to add more fields.
QByteArray pollAlert(const QByteArray& results = "[]")
{
    return "{\"id\":\"p1\",\"title\":\"Poll\",\"surveys\":[{\"id\":\"s1\",\"question\":\"Coming?\",\"options\":["
           "{\"id\":\"o1\",\"text\":\"Yes\"},{\"id\":\"o2\",\"text\":\"No\"},{\"id\":\"o3\",\"text\":\"Later\"}]}],"
           "\"surveyResults\":"
           + results + "}";
}

QByteArray replyAlert(bool comment, bool image, bool location)
{
    // Returns a QByteArray and not a char pointer because the + chain below starts with a string
    // literal, and two plain literals cannot be added in C++.
    auto flag = [](bool on) { return QByteArray(on ? "true" : "false"); };
    return "{\"id\":\"r1\",\"title\":\"Reply\",\"setting\":{\"requestComment\":" + flag(comment)
           + ",\"requestImage\":" + flag(image) + ",\"requestLocation\":" + flag(location) + "}}";
}

} // namespace

// Checks the state objects behind an alert's controls without any QML. A typical test scripts the
// server's answers, loads the alert so that it is shared through the fixture, drives a state
// object or the details notifier, and then compares the recorded requests and the toasts. Recorded
// requests are often cleared after loading, so that the load's own GET does not count. Tests that
// expect no request have to give the event loop a short real wait first, because moving the fake
// clock alone does not run network work.
class TestAlertAnswers : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so scripted
    // answers, recorded requests, toasts and clock never carry over from one row to the next.
    void init() { m_run = std::make_unique<ql::test::AnswersFixture>(); }
    // Runs after the test function has returned, also when a check ended it early. State objects
    // local to a test are therefore destroyed before the fixture they work with.
    void cleanup() { m_run.reset(); }

    // --- confirmation ---

    void confirmSendsOnePatchWithoutBody_data()
    {
        QTest::addColumn<bool>("showConfirmedNote");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("detail page: the note at once, no fetch") << true << QStringList {};
        QTest::newRow("emergency window: the alert is fetched again")
            << false << QStringList {u"GET /api/v2/notifications/messages/m1"_s};
    }
    void confirmSendsOnePatchWithoutBody()
    {
        QFETCH(bool, showConfirmedNote);
        QFETCH(QStringList, after);
        auto& server = m_run->server;
        // Counted back from the fixture's clock, not the wall clock, so the alert's age is the
        // same in every run: 24 * 3600 * 1000 = 86,400,000 ms, one day, which still fits an int.
        const qint64 created = m_run->clock.nowMsSinceEpoch() - 24 * 3600 * 1000;
        // Two answers in order: the unconfirmed alert for the load, then the confirmed one for the
        // fetch after the PATCH. The detail page row expects no second GET and leaves the second
        // answer unused.
        server.on("GET", kMessages + "m1",
                  {Reply::json(200, confirmAlert(created)), Reply::json(200, confirmAlert(created, true))});
        server.on("PATCH", kMessages + "m1", Reply::json(200, "{\"id\":\"m1\",\"state\":{\"confirmed\":true}}"));
        QVERIFY(m_run->load(u"m1"_s));
        // Forgets the load's GET, so that the PATCH is the first recorded request below. The
        // scripted answers must survive this call, since the PATCH is still to be answered.
        server.clear();

        ConfirmButtonState button;
        button.setShowConfirmedNote(showConfirmedNote);
        button.setMessageId(u"m1"_s);
        QVERIFY(button.showButton());
        QVERIFY(!button.showNote());
        button.press();
        // The button has to be busy as soon as `press()` returns, before the event loop runs.
        // Without this check, a press that did nothing would pass the wait on the next line at
        // once.
        QVERIFY(button.busy());
        QVERIFY(QTest::qWaitFor([&] { return !button.busy(); }, ql::test::patienceMs()));

        QCOMPARE(server.requests().first().method, QByteArray("PATCH"));
        QCOMPARE(server.requests().first().rawQuery, QByteArray("operation=MARK_AS_CONFIRMED"));
        QVERIFY(server.requests().first().body.isEmpty());
        // Skips the PATCH and compares what followed it: nothing on the detail page, one GET in
        // the emergency window.
        QCOMPARE(m_run->requestLines().mid(1), after);
        QCOMPARE(m_run->toastTexts, QStringList {u"Thanks, your reply was sent!"_s});
        QVERIFY(button.confirmed());
        QCOMPARE(button.showNote(), showConfirmedNote);
        // The shared alert is confirmed in place: no button either way.
        QVERIFY(!button.showButton());
    }

    void confirmFailureShowsTheHandlersToastAndTheRetryText()
    {
        auto& server = m_run->server;
        const qint64 created = m_run->clock.nowMsSinceEpoch() - 3600 * 1000;
        server.on("GET", kMessages + "m1", Reply::json(200, confirmAlert(created)));
        server.on("PATCH", kMessages + "m1", Reply::json(500, "{\"code\":1001}"));
        QVERIFY(m_run->load(u"m1"_s));

        ConfirmButtonState button;
        button.setMessageId(u"m1"_s);
        button.press();
        QVERIFY(QTest::qWaitFor([&] { return !button.busy(); }, ql::test::patienceMs()));
        // The same failure is reported twice: first by the general error handler, then by the
        // button's own retry text, which is the one compared. The reply form differs here, since a
        // failed post with the same error body gives a single toast there.
        QCOMPARE(m_run->toastTexts.size(), 2);
        QCOMPARE(m_run->toastTexts.last(), u"Your reply was unable to be sent. Try again."_s);
        QVERIFY(!button.confirmed());
        QVERIFY(button.showButton()); // still available
    }

    // A confirmation whose answer was lost after the server took it may have been sent: told so (the text says a
    // second press would send it again), not as failed, and sent once.
    void aConfirmationWhoseAnswerWasLostMayHaveBeenSent()
    {
        auto& server = m_run->server;
        const qint64 created = m_run->clock.nowMsSinceEpoch() - 3600 * 1000;
        server.on("GET", kMessages + "m1", Reply::json(200, confirmAlert(created)));
        // The request arrives but gets no answer. Unlike the 500 in the test before, this leaves
        // the outcome unknown, so one cautious toast is expected in place of the two for a plain
        // failure.
        server.on("PATCH", kMessages + "m1", ql::test::Action::close());
        QVERIFY(m_run->load(u"m1"_s));

        ConfirmButtonState button;
        button.setMessageId(u"m1"_s);
        button.press();
        QVERIFY(QTest::qWaitFor([&] { return !button.busy(); }, ql::test::patienceMs()));
        QCOMPARE(m_run->toastTexts,
                 QStringList {u"This may have been sent, but no answer came back. Sending it again may send it twice."_s});
        const auto sent = ql::test::requestsTo(server, u"/api/v2/notifications/messages/m1"_s);
        // The requests were not cleared after loading, and the load's GET has the same path as the
        // confirmation, so the PATCH requests have to be counted by method.
        QCOMPARE(std::count_if(sent.cbegin(), sent.cend(), [](const auto& request) { return request.method == "PATCH"; }), 1);
        QVERIFY(!button.confirmed());
    }

    // Being busy does not block a second press: both presses send a request. The toasts must also
    // not depend on the button, which is destroyed while both answers are still held back.
    void everyPressSendsOneRequestAndAnAnswerAfterTheControlWentStillToasts()
    {
        auto& server = m_run->server;
        const qint64 created = m_run->clock.nowMsSinceEpoch() - 3600 * 1000;
        server.on("GET", kMessages + "m1", Reply::json(200, confirmAlert(created)));
        server.on("PATCH", kMessages + "m1", ql::test::Action::hold());
        QVERIFY(m_run->load(u"m1"_s));
        server.clear();

        auto button = std::make_unique<ConfirmButtonState>();
        button->setMessageId(u"m1"_s);
        button->press();
        button->press();
        // Both requests must have reached the server before the button goes. Otherwise the test
        // would not show that requests already under way outlive it.
        QVERIFY(server.waitForRequests(2));
        button.reset();
        for (const auto& held : server.heldReplies())
            held->reply(Reply::json(200, "{\"id\":\"m1\"}"));
        // Waits for the toasts themselves, because there is no button left whose busy state could
        // be asked.
        QVERIFY(QTest::qWaitFor([&] { return m_run->toastTexts.size() == 2; }, ql::test::patienceMs()));
        QCOMPARE(m_run->toastTexts, QStringList(2, u"Thanks, your reply was sent!"_s));
    }

    void confirmWithoutAnAlertSendsNothing()
    {
        m_run->server.on("GET", kMessages + "gone", Reply::json(404, "{}"));
        // Goes straight to the notifier with an empty message id, so no alert stands behind it.
        // `confirm()` has to report failure by itself, without asking the server.
        auto details = m_run->container().notifier(messageDetailsProvider(QString()));
        QVERIFY(!ql::test::run(details->confirm()));
        QVERIFY(m_run->server.requests().isEmpty());
    }

    // --- poll ---

    void pollAnswerWaitsThreeSecondsThenPostsAndReloads()
    {
        auto& server = m_run->server;
        server.on("GET", kMessages + "p1", Reply::json(200, pollAlert()));
        // The answer is plain text and not JSON. Its body matters as well as its status, as the
        // rows for accepted and empty answers further down show.
        server.on("POST", kMessages + "p1/surveys", Reply {200, "ok"});
        QVERIFY(m_run->load(u"p1"_s));
        server.clear();

        InlinePollState poll;
        poll.setMessageId(u"p1"_s);
        QCOMPARE(poll.options().size(), 3);
        // The index counts from zero, so 1 is the option "No" with id o2. The returned text
        // announces the pending answer, and an empty text means that nothing was started.
        QCOMPARE(poll.choose(1), u"Sending response (No)"_s);
        QVERIFY(poll.sending());
        // A second choice while one is pending starts nothing.
        QVERIFY(poll.choose(0).isEmpty());
        // Stops one millisecond short of the end of the undo window, so a window that is even
        // slightly too short is caught.
        m_run->clock.advance(2999ms);
        QTest::qWait(50); // checks an absence: nothing is sent before the three seconds end
        QVERIFY(server.requests().isEmpty());
        QVERIFY(poll.sending());

        m_run->clock.advance(1ms);
        // 2999 + 1 = 3000 ms, the exact end of the window. The sending state must drop during
        // `advance()` itself, as no event loop runs between the two lines.
        QVERIFY(!poll.sending());
        QVERIFY(server.waitForRequests(2));
        QCOMPARE(m_run->requestLines(),
                 (QStringList {u"POST /api/v2/notifications/messages/p1/surveys"_s, u"GET /api/v2/notifications/messages/p1"_s}));
        // The choice by index has become ids: option 1 of the alert's survey is sent as s1 and o2.
        QCOMPARE(server.requests().first().body, QByteArray("{\"surveyId\":\"s1\",\"surveyOptionId\":\"o2\"}"));
    }

    void undoWithinTheWindowSendsNothing()
    {
        auto& server = m_run->server;
        server.on("GET", kMessages + "p1", Reply::json(200, pollAlert()));
        QVERIFY(m_run->load(u"p1"_s));
        server.clear();

        InlinePollState poll;
        poll.setMessageId(u"p1"_s);
        QVERIFY(!poll.choose(2).isEmpty());
        m_run->clock.advance(1500ms);
        poll.undo();
        QVERIFY(!poll.sending());
        // 1500 + 5000 = 6500 ms, well past the three seconds, so a timer that `undo()` left
        // running would have fired by now.
        m_run->clock.advance(5000ms);
        QTest::qWait(50); // checks an absence: the undone answer is never sent
        QVERIFY(server.requests().isEmpty());
        // A new choice works again.
        QVERIFY(!poll.choose(0).isEmpty());
    }

    // Once chosen, an answer must not depend on the control or on a watching screen. Both go
    // before the three seconds are over, and the POST and the reload after it are still expected.
    void theAnswerGoesOutAfterTheControlAndTheScreensWent()
    {
        auto& server = m_run->server;
        server.on("GET", kMessages + "p1", Reply::json(200, pollAlert()));
        server.on("POST", kMessages + "p1/surveys", Reply {200, "ok"});
        QVERIFY(m_run->load(u"p1"_s));
        server.clear();

        auto poll = std::make_unique<InlinePollState>();
        poll->setMessageId(u"p1"_s);
        QVERIFY(!poll->choose(0).isEmpty());
        poll.reset();
        m_run->keep.clear(); // no screen watches the alert any more
        // Lets the queued work of the screens' leaving run.
        QTest::qWait(20);
        m_run->clock.advance(3000ms);
        QVERIFY(server.waitForRequests(2));
        QCOMPARE(server.requests().first().body, QByteArray("{\"surveyId\":\"s1\",\"surveyOptionId\":\"o1\"}"));
    }

    void anAcceptedAnswerBecomesTheResultAndAFailureKeepsTheOldOne_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("accepted") << 200 << QByteArray("ok") << u"Later"_s;
        // A status of 200 is not enough: an empty body counts as not accepted, so the option does
        // not become the result.
        QTest::newRow("empty answer") << 200 << QByteArray() << QString();
        QTest::newRow("failed") << 500 << QByteArray("{\"code\":1001}") << QString();
    }
    void anAcceptedAnswerBecomesTheResultAndAFailureKeepsTheOldOne()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, chosen);
        m_run->server.on("GET", kMessages + "p1", Reply::json(200, pollAlert()));
        m_run->server.on("POST", kMessages + "p1/surveys", Reply {status, answer});
        // Keeps the loaded alert at hand, because the last check reads this same object again
        // after the answer. The accepted row thus requires that the shared alert is changed in
        // place.
        const auto alert = m_run->load(u"p1"_s);
        QVERIFY(alert);
        // Calls the notifier directly, which skips the poll control and its three-second undo
        // window, so the clock need not be moved.
        auto details = m_run->container().notifier(messageDetailsProvider(u"p1"_s));
        ql::test::run(details->selectPollingResponse(u"p1"_s, u"s1"_s, ql::data::OptionsModel {u"o3"_s, u"Later"_s}));
        // The scripted GET has no survey results in any row, so "Later" can only come from the
        // client applying the accepted answer. A missing option is turned into an empty string to
        // match the other two rows.
        QCOMPARE(ReplyListState::chosenOptionOf(*alert).value_or(QString()), chosen);
    }

    // --- reply ---

    void replyBodies_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<bool>("photo");
        QTest::addColumn<bool>("position");
        QTest::addColumn<QByteArray>("body");
        // Without a comment the body field is still sent, as an empty string, while images and
        // location appear only when attached. The bodies are compared byte by byte, so spacing and
        // the order of the fields count too.
        QTest::newRow("position only") << QString() << false << true
                                       << QByteArray(R"({"body":"","location":{"latitude":52.52,"longitude":13.405}})");
        QTest::newRow("photo only") << QString() << true << false << QByteArray(R"({"body":"","images":[{"id":"img-9"}]})");
        // Three blanks count as input: they pass the check for an empty reply and are sent without
        // trimming.
        QTest::newRow("blanks as typed") << u"   "_s << false << false << QByteArray(R"({"body":"   "})");
        QTest::newRow("everything") << u"On my way"_s << true << true
                                    << QByteArray(R"({"body":"On my way","images":[{"id":"img-9"}],)"
                                                  R"("location":{"latitude":52.52,"longitude":13.405}})");
    }
    void replyBodies()
    {
        QFETCH(QString, comment);
        QFETCH(bool, photo);
        QFETCH(bool, position);
        QFETCH(QByteArray, body);
        auto& server = m_run->server;
        server.on("GET", kMessages + "r1", Reply::json(200, replyAlert(true, true, true)));
        // The id in this answer is what the reply must refer to, so img-9 turns up again in the
        // expected bodies that have a photo.
        server.on("POST", "/api/v2/resources/images", Reply::json(200, "{\"id\":\"img-9\",\"size\":4}"));
        server.on("POST", kMessages + "r1", Reply {200, "sent"});
        QVERIFY(m_run->load(u"r1"_s));
        server.clear();

        ReplyFormState form;
        form.setMessageId(u"r1"_s);
        QSignalSpy done(&form, &ReplyFormState::done);
        form.setComment(comment);
        if (photo)
            form.attachments()->setPhotoPath(writePhoto());
        if (position)
            form.attachments()->setPosition(AttachedPosition {52.52, 13.405});
        form.submit();
        QVERIFY(form.sending());
        // `wait()` needs an emission that happens while it runs. That works because `submit()`
        // returns with the reply still under way, as the check before it shows.
        QVERIFY(done.wait(ql::test::patienceMs()));

        // Looked up by path because a reply with a photo makes two requests, the upload and the
        // reply itself.
        const auto replies = ql::test::requestsTo(server, u"/api/v2/notifications/messages/r1"_s);
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.first().body, body);
        const auto uploads = ql::test::requestsTo(server, u"/api/v2/resources/images"_s);
        QCOMPARE(uploads.size(), photo ? 1 : 0);
        if (photo) {
            QCOMPARE(server.requests().first().path, u"/api/v2/resources/images"_s); // the upload first
            const QByteArray upload = uploads.first().body;
            // On a failure only the first 300 bytes are printed, enough for the part's header
            // without dumping the whole upload into the log.
            QVERIFY2(upload.contains("name=\"image\"; filename=\"photo.png\""), upload.left(300).constData());
            QVERIFY(uploads.first().header("Content-Type").startsWith("multipart/form-data"));
        }
        // Sent: the input is cleared and the member thanked.
        QVERIFY(form.comment().isEmpty());
        QVERIFY(!form.attachments()->hasPhoto());
        QVERIFY(!form.attachments()->hasPosition());
        QCOMPARE(m_run->toastTexts, QStringList {u"Thanks, your reply was sent!"_s});
    }

    void positionTextIsShortestRoundTrip_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << 52.52 << 13.405 << u"52.52,13.405"_s;
        QTest::newRow("whole") << -33.0 << 151.0 << u"-33,151"_s;
        // 0.1 + 0.2 is not exactly 0.3 in binary. The nearest double needs 17 significant digits,
        // and a text cut to fewer would read back as a different number.
        QTest::newRow("long") << 0.1 + 0.2 << -122.4194155 << u"0.30000000000000004,-122.4194155"_s;
    }
    void positionTextIsShortestRoundTrip()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, text);
        // German writes a decimal comma, so a conversion that followed the default locale would
        // give "52,52,13,405", where the comma between the two numbers can no longer be told
        // apart.
        QLocale::setDefault(QLocale(QLocale::German));
        QCOMPARE(MessageDetails::positionText(latitude, longitude), text);
        QLocale::setDefault(QLocale::c());
        const QStringList parts = text.split(u',');
        QCOMPARE(parts[0].toDouble(), latitude);
        QCOMPARE(parts[1].toDouble(), longitude);
    }

    void emptyReplyShowsOneErrorAndSendsNothing_data()
    {
        QTest::addColumn<bool>("comment");
        QTest::addColumn<bool>("image");
        QTest::addColumn<bool>("location");
        QTest::addColumn<bool>("card");
        QTest::newRow("comment asked: the error in the card") << true << false << false << true;
        QTest::newRow("photo asked: no card, so nothing shows") << false << true << false << false;
        QTest::newRow("location asked: no card either") << false << false << true << false;
    }
    // The alert asks for one kind of input per row, yet the error names all three. The error list
    // is filled even in the rows where no card shows it, which is why it is compared whatever
    // `showCard()` says.
    void emptyReplyShowsOneErrorAndSendsNothing()
    {
        QFETCH(bool, comment);
        QFETCH(bool, image);
        QFETCH(bool, location);
        QFETCH(bool, card);
        m_run->server.on("GET", kMessages + "r1", Reply::json(200, replyAlert(comment, image, location)));
        QVERIFY(m_run->load(u"r1"_s));
        m_run->server.clear();

        ReplyFormState form;
        form.setMessageId(u"r1"_s);
        QCOMPARE(form.showCard(), card);
        const QStringList expected {u"The reply message must contain an input for one of Message, Photo or Location"_s};
        form.submit();
        // Read right after `submit()`, without a wait: the check for an empty reply is made at
        // once, before any sending starts.
        QCOMPARE(form.errors(), expected);
        form.submit();
        QCOMPARE(form.errors(), expected); // never doubled
        QVERIFY(!form.sending());
        QTest::qWait(20); // checks an absence: nothing is sent
        QVERIFY(m_run->server.requests().isEmpty());
        // Attaching something brings the card with its error list.
        form.attachments()->setPosition(AttachedPosition {1, 2});
        // In the photo and location rows this turns the card from hidden to shown, so the error
        // from the earlier attempts becomes visible.
        QVERIFY(form.showCard());
    }

    void aFailedReplyKeepsEverythingEntered_data()
    {
        QTest::addColumn<int>("uploadStatus");
        QTest::addColumn<int>("replyStatus");
        QTest::addColumn<bool>("missingPhoto");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<int>("posts");
        const QString retry = u"Your reply was unable to be sent. Try again."_s;
        // The reply's answer is read as text; its error body still reaches the handler as JSON.
        QTest::newRow("post fails") << 200 << 500 << false << QStringList {u"This message is already expired."_s} << 1;
        QTest::newRow("upload fails: nothing posted")
            << 500 << 200 << false << QStringList {u"This message is already expired."_s} << 0;
        // A photo that cannot be read is not a server error, so the form's own retry text appears
        // here and not a text from the error handler.
        QTest::newRow("unreadable photo") << 200 << 200 << true << QStringList {retry} << 0;
        // Status 0 is this table's mark for no answer at all. The test turns it into a closed
        // connection.
        QTest::newRow("answer lost after the server took it: may have been sent, sent once")
            << 200 << 0 << false
            << QStringList {u"This may have been sent, but no answer came back. Sending it again may send it twice."_s} << 1;
    }
    void aFailedReplyKeepsEverythingEntered()
    {
        QFETCH(int, uploadStatus);
        QFETCH(int, replyStatus);
        QFETCH(bool, missingPhoto);
        QFETCH(QStringList, toasts);
        QFETCH(int, posts);
        auto& server = m_run->server;
        server.on("GET", kMessages + "r1", Reply::json(200, replyAlert(true, true, true)));
        server.on("POST", "/api/v2/resources/images",
                  Reply::json(uploadStatus, uploadStatus == 200 ? "{\"id\":\"i\"}" : "{\"code\":1001}"));
        // Both branches must have one type, so the JSON reply is wrapped in an Action explicitly.
        // In the two rows with status 200 the reply is never posted, so the error body sent along
        // with that status does not matter.
        server.on("POST", kMessages + "r1",
                  replyStatus == 0 ? ql::test::Action::close() : ql::test::Action(Reply::json(replyStatus, "{\"code\":1001}")));
        QVERIFY(m_run->load(u"r1"_s));
        server.clear();

        ReplyFormState form;
        form.setMessageId(u"r1"_s);
        QSignalSpy done(&form, &ReplyFormState::done);
        form.setComment(u"On my way"_s);
        // gone.png is never written, so the path is well formed but there is nothing to read.
        const QString photo = missingPhoto ? m_dir.filePath(u"gone.png"_s) : writePhoto();
        form.attachments()->setPhotoPath(photo);
        form.attachments()->setPosition(AttachedPosition {52.52, 13.405});
        form.submit();
        QVERIFY(QTest::qWaitFor([&] { return !form.sending(); }, ql::test::patienceMs()));
        QCOMPARE(done.count(), 0); // the sheet stays open
        QCOMPARE(form.comment(), u"On my way"_s);
        QCOMPARE(form.attachments()->photoPath(), photo);
        QVERIFY(form.attachments()->hasPosition());
        QCOMPARE(m_run->toastTexts, toasts);
        // The handler leaves its mark in the sink for the three rows where a request failed, the
        // lost answer included. The missing file must not pass through it.
        QCOMPARE(m_run->sink->contains(u"API Exception Handler"_s), !missingPhoto);
        QCOMPARE(ql::test::requestsTo(server, u"/api/v2/notifications/messages/r1"_s).size(), posts);
    }

    // An empty answer with status 200 still ends the form, as `done` is emitted, but the member is
    // not thanked. The poll makes a similar distinction between an empty answer and one with text.
    void anEmptyAnswerClosesWithoutThanks()
    {
        m_run->server.on("GET", kMessages + "r1", Reply::json(200, replyAlert(true, false, false)));
        m_run->server.on("POST", kMessages + "r1", Reply {200, ""});
        QVERIFY(m_run->load(u"r1"_s));
        ReplyFormState form;
        form.setMessageId(u"r1"_s);
        QSignalSpy done(&form, &ReplyFormState::done);
        form.setComment(u"x"_s);
        form.submit();
        QVERIFY(done.wait(ql::test::patienceMs()));
        QVERIFY(m_run->toastTexts.isEmpty());
    }

    // --- the position ---

    void attachingTheCurrentPosition_data()
    {
        QTest::addColumn<bool>("position");
        QTest::addColumn<bool>("settingsOpened");
        QTest::newRow("a position") << true << false;
        QTest::newRow("none: the dialog, closed") << false << false;
        QTest::newRow("none: the dialog, settings opened, still none") << false << true;
    }
    void attachingTheCurrentPosition()
    {
        QFETCH(bool, position);
        QFETCH(bool, settingsOpened);
        auto geolocation = std::make_shared<ql::platform::FakeGeolocation>();
        if (position)
            geolocation->setPosition(52.52, 13.405);
        int dialogs = 0;
        // `init()` has already built a fixture without the overrides. It is destroyed first
        // because a plain assignment would build the new one while the old one still lived, and
        // destroy the old one last.
        m_run.reset();
        m_run = std::make_unique<ql::test::AnswersFixture>(std::vector<ql::Override> {
            ql::platform::geolocationPlatformProvider.overrideWithValue(std::shared_ptr<ql::platform::Geolocation>(geolocation)),
            ql::location::locationDialogPresenterProvider.overrideWithValue(
                ql::location::LocationDialogPresenter([&dialogs, settingsOpened]() -> QCoro::Task<bool> {
                    ++dialogs;
                    co_return settingsOpened;
                })),
        });
        FormAttachments attachments;
        attachments.attachCurrentLocation();
        QVERIFY(QTest::qWaitFor([&] { return !attachments.locating(); }, ql::test::patienceMs()));
        QCOMPARE(attachments.hasPosition(), position);
        if (position) {
            QCOMPARE(*attachments.position(), (AttachedPosition {52.52, 13.405}));
            QCOMPARE(dialogs, 0);
            QVERIFY(m_run->toastTexts.isEmpty());
        } else {
            // Opening the settings does not bring the dialog back: the fake still has no position,
            // and both rows end with one dialog and one toast.
            QCOMPARE(dialogs, 1);
            QCOMPARE(m_run->toastTexts, QStringList {u"Unable to fetch current location"_s});
        }
    }

    // The picker opens where a member keeps photos.
    void photoPickerFolder_data()
    {
        QTest::addColumn<bool>("picturesFolder");
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pictures folder") << true << QString() << u"Pictures"_s;
        // An empty expected folder stands for the home folder itself, as the comparison at the end
        // of the test resolves it.
        QTest::newRow("no pictures folder: home") << false << QString() << QString();
        QTest::newRow("a photo: its folder") << true << u"trip/photo.png"_s << u"trip"_s;
    }
    void photoPickerFolder()
    {
        QFETCH(bool, picturesFolder);
        QFETCH(QString, photo);
        QFETCH(QString, expected);
        // Set up before the attachments object exists, so that its folder lookups meet this
        // temporary home and not the real one.
        ql::test::TempHome home;
        const QDir dir(home.path());
        if (picturesFolder)
            QVERIFY(dir.mkpath(u"Pictures"_s));
        FormAttachments attachments;
        // Neither the trip folder nor the photo is created on disk, so the expected folder has to
        // follow from the chosen path alone.
        if (!photo.isEmpty())
            attachments.pickPhoto(QUrl::fromLocalFile(dir.filePath(photo)));
        QCOMPARE(attachments.pickerFolder(), QUrl::fromLocalFile(expected.isEmpty() ? home.path() : dir.filePath(expected)));
    }

    // --- answers given ---

    void theListShowsTheChosenOptionAndTheReplies_data()
    {
        QTest::addColumn<QByteArray>("alert");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("replies");
        QTest::addColumn<bool>("empty");
        // Starts with a comma because it is appended behind the last field of an existing alert
        // object.
        const QByteArray replies = R"(,"replies":[{"body":"a","images":[{"id":"i1"},{"id":"i2"},{"id":"i3"}]},)"
                                   R"({"body":"","location":{"latitude":1.5,"longitude":2}}])";
        QByteArray withResult = pollAlert(R"([{"selectedOption":{"id":"o2"}}])");
        QByteArray unknown = pollAlert(R"([{"selectedOption":{"id":"o9"}}])");
        // Removes the alert's closing brace. The row below then adds the replies and a new brace,
        // so that ...[...]} becomes ...[...],"replies":[...]} and stays valid JSON.
        unknown.chop(1);
        QTest::newRow("chosen option") << withResult << u"No"_s << 0 << false;
        // The result names o9, which is not among the options o1 to o3. It yields no chosen
        // option, but the two replies keep the list from counting as empty.
        QTest::newRow("unknown option: no card, replies kept") << unknown + replies + "}" << QString() << 2 << false;
        QTest::newRow("nothing answered") << pollAlert() << QString() << 0 << true;
    }
    void theListShowsTheChosenOptionAndTheReplies()
    {
        QFETCH(QByteArray, alert);
        QFETCH(QString, chosen);
        QFETCH(int, replies);
        QFETCH(bool, empty);
        m_run->server.on("GET", kMessages + "p1", Reply::json(200, alert));
        QVERIFY(m_run->load(u"p1"_s));
        ReplyListState list;
        list.setMessageId(u"p1"_s);
        QCOMPARE(list.chosenOption(), chosen);
        QCOMPARE(list.hasChosenOption(), !chosen.isEmpty());
        QCOMPARE(list.replies().size(), replies);
        QCOMPARE(list.empty(), empty);
        if (replies == 2) {
            // The first reply has three images, i1 to i3, and the second has an empty body with a
            // location, so the two entries cover both kinds of attachment.
            const QVariantMap first = list.replies().first().toMap();
            QCOMPARE(first.value(u"imageId"_s).toString(), u"i1"_s); // only the first image
            QVERIFY(list.replies().at(1).toMap().value(u"hasLocation"_s).toBool());
        }
    }

private:
    QString writePhoto() { return ql::test::writePhoto(QDir(m_dir.path())); }

    // Belongs to the test object and not to one test, so a written photo stays readable for as
    // long as an upload may need it, and is removed when the whole run ends.
    QTemporaryDir m_dir;
    std::unique_ptr<ql::test::AnswersFixture> m_run;
};

#include "tst_alert_answers.moc"

} // namespace QL_FILE_SCOPE

// Starts a QCoreApplication without a GUI, which is enough because these tests create no window or
// QML item. The class is named with its namespace since this line stands outside it.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestAlertAnswers)
